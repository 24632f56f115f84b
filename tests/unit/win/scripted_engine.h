// A download engine that answers polls from a script, for the download
// runner and the pages that use it. Each address has its script; a task
// walks its script one poll at a time (the last answer repeats) and stands
// still while stopped, answering "stopped" then. A "finished" answer writes
// the file; a started task keeps a partial file that deleting removes unless
// the task was made to keep it, as the real engine does.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "online/download_engine.h"
#include "test_folder.h"

struct ScriptedPoll {
    int32_t status = kDownRunning;
    int32_t code = 0;
    uint32_t speed = 1000;
    bool answered = true;  // false: the query itself fails
};

struct LinkScript {
    std::vector<ScriptedPoll> polls{{kDownFinished}};
    uint64_t fileBytes = 6u << 20;  // written at the finished answer
    char fill = 'x';
    bool createFails = false;
};

class ScriptedEngine : public DownloadEngine {
public:
    std::map<std::wstring, LinkScript> scripts;
    // Runs after an answer was chosen and before it is returned, with the
    // number of that query (1 = the first of the task).
    std::function<void(int)> duringQuery;

    uint32_t CreateTask(const DownTaskParams& params) override {
        std::lock_guard<std::mutex> guard(lock_);
        Task task;
        task.url = params.url;
        task.path = std::wstring(params.folder) + L"\\" + params.fileName;
        task.name = params.fileName;
        task.keepPartial = params.keepPartialOnDelete != 0;
        Log(L"create " + task.url);
        auto script = scripts.find(task.url);
        if (script == scripts.end() || script->second.createFails) return 0;
        task.script = script->second;
        tasks_[++lastId_] = task;
        return lastId_;
    }
    bool StartTask(uint32_t id) override {
        std::lock_guard<std::mutex> guard(lock_);
        Log(L"start " + std::to_wstring(id));
        auto task = tasks_.find(id);
        if (task == tasks_.end()) return false;
        task->second.stopped = false;
        TestFolder::Write(task->second.path + kDownPartialSuffix, "partial");
        return true;
    }
    void StopTask(uint32_t id) override {
        std::lock_guard<std::mutex> guard(lock_);
        Log(L"stop " + std::to_wstring(id));
        auto task = tasks_.find(id);
        if (task != tasks_.end()) task->second.stopped = true;
    }
    void DeleteTask(uint32_t id) override {
        std::lock_guard<std::mutex> guard(lock_);
        Log(L"delete " + std::to_wstring(id));
        auto task = tasks_.find(id);
        if (task == tasks_.end()) return;
        if (!task->second.keepPartial) DeleteFileW((task->second.path + kDownPartialSuffix).c_str());
        tasks_.erase(task);
    }
    bool QueryTask(uint32_t id, DownTaskInfo& info) override {
        ScriptedPoll answer;
        int number = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++queries_;
            auto found = tasks_.find(id);
            if (found == tasks_.end()) return false;
            Task& task = found->second;
            number = ++task.queries;
            answer = Answer(task);
            if (answer.answered) Fill(task, answer, info);
        }
        if (duringQuery) duringQuery(number);
        return answer.answered;
    }

    std::vector<std::wstring> Calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    int Queries() const {
        std::lock_guard<std::mutex> guard(lock_);
        return queries_;
    }
    size_t LiveTasks() const {
        std::lock_guard<std::mutex> guard(lock_);
        return tasks_.size();
    }

private:
    struct Task {
        std::wstring url, path, name;
        LinkScript script;
        size_t next = 0;
        int queries = 0;
        bool stopped = true;
        bool written = false;
        bool keepPartial = false;
    };
    void Log(const std::wstring& call) { calls_.push_back(call); }
    static ScriptedPoll Answer(Task& task) {
        if (task.stopped) return {kDownStopped, 0, 0};
        const std::vector<ScriptedPoll>& polls = task.script.polls;
        ScriptedPoll answer = polls[task.next < polls.size() ? task.next : polls.size() - 1];
        if (task.next < polls.size()) ++task.next;
        return answer;
    }
    static void Fill(Task& task, const ScriptedPoll& answer, DownTaskInfo& info) {
        info.status = answer.status;
        info.code = answer.code;
        info.speed = answer.speed;
        info.totalBytes = task.script.fileBytes;
        info.fraction = 0.5f;
        info.doneBytes = task.script.fileBytes / 2;
        if (answer.status != kDownFinished) return;
        if (!task.written) {
            TestFolder::Write(task.path, std::string(task.script.fileBytes, task.script.fill));
            DeleteFileW((task.path + kDownPartialSuffix).c_str());
            task.written = true;
        }
        task.name.copy(info.savedName, task.name.size());
        info.fraction = 1.0f;
        info.doneBytes = task.script.fileBytes;
    }

    mutable std::mutex lock_;
    std::map<uint32_t, Task> tasks_;
    std::vector<std::wstring> calls_;
    uint32_t lastId_ = 0;
    int queries_ = 0;
};
