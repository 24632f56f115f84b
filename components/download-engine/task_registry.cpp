/*
 * Holds every task in one process-wide map behind a single mutex, handing out handles that only
 * count upward. Tasks are shared pointers, so a call that found a task keeps using it outside the
 * lock even if another thread deletes it meanwhile. The transfer library's global setup runs on
 * first need and is torn down only after all tasks are retired. Each start copies the current
 * settings under the lock and passes that copy to the task.
 */
#include "task_registry.h"

#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "download_task.h"

namespace down {

namespace {

using TaskPtr = std::shared_ptr<DownloadTask>;

struct Registry {
    std::mutex lock;
    std::map<uint32_t, TaskPtr> tasks;
    // Starting at 1 keeps 0 free as the failure result of CreateTask.
    uint32_t nextHandle = 1;
    bool initialized = false;
    EngineSettings settings{"VevoreDown/1.0", ""};
};

Registry& Engine() {
    static Registry registry;
    return registry;
}

// Called with the lock held.
bool InitializeLocked(Registry& r) {
    // A failed setup leaves the flag false, so the next call tries again.
    if (!r.initialized) r.initialized = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return r.initialized;
}

TaskPtr Find(uint32_t handle) {
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.tasks.find(handle);
    return it == r.tasks.end() ? nullptr : it->second;
}

// Empties the map under the lock and returns the tasks, so callers can stop them without holding
// it.
std::vector<TaskPtr> TakeAll() {
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<TaskPtr> all;
    for (auto& entry : r.tasks) all.push_back(entry.second);
    r.tasks.clear();
    return all;
}

std::vector<TaskPtr> All() {
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<TaskPtr> all;
    for (auto& entry : r.tasks) all.push_back(entry.second);
    return all;
}

// Stopping joins a worker thread, so it happens outside the registry lock.
void Retire(const TaskPtr& task) {
    task->Stop();
    task->DiscardPartialFile();
}

}  // namespace

bool Initialize() {
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    return InitializeLocked(r);
}

// Tasks are retired before the library's global cleanup, so no worker still uses the library when
// it is torn down.
void Uninitialize() {
    for (const TaskPtr& task : TakeAll()) Retire(task);
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.initialized) curl_global_cleanup();
    r.initialized = false;
}

bool IsInitialized() {
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.initialized;
}

uint32_t CreateTask(const DownTaskParams* params) {
    if (!params) return 0;
    // The task is built and checked before the lock is taken; bad parameters give 0 and leave no
    // entry.
    auto task = std::make_shared<DownloadTask>(*params);
    if (!task->Valid()) return 0;
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    // A caller may keep using the engine after a shut-down call; the
    // transfer library is then made ready again.
    if (!InitializeLocked(r)) return 0;
    uint32_t handle = r.nextHandle++;
    r.tasks[handle] = task;
    return handle;
}

void DeleteTask(uint32_t handle) {
    TaskPtr task;
    {
        Registry& r = Engine();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.tasks.find(handle);
        if (it == r.tasks.end()) return;
        task = it->second;
        // The task leaves the map under the lock but is stopped after it, since stopping joins its
        // worker.
        r.tasks.erase(it);
    }
    Retire(task);
}

void DeleteAllTasks() {
    for (const TaskPtr& task : TakeAll()) Retire(task);
}

int StartTask(uint32_t handle) {
    TaskPtr task = Find(handle);
    if (!task) return 0;
    EngineSettings settings;
    {
        Registry& r = Engine();
        std::lock_guard<std::mutex> guard(r.lock);
        // A copy, so a later SetUserAgent or SetTrustFile changes only tasks started after it.
        settings = r.settings;
    }
    return task->Start(settings);
}

int StartAllTasks() {
    int started = 0;
    for (const TaskPtr& task : All()) {
        int32_t status = task->Status();
        // Only stopped or failed tasks are started again; the result sums what each Start
        // returned.
        if (status == kDownStopped || status == kDownFailed) {
            EngineSettings settings;
            {
                Registry& r = Engine();
                std::lock_guard<std::mutex> guard(r.lock);
                settings = r.settings;
            }
            started += task->Start(settings);
        }
    }
    return started;
}

void StopTask(uint32_t handle) {
    if (TaskPtr task = Find(handle)) task->Stop();
}

void StopAllTasks() {
    for (const TaskPtr& task : All()) task->Stop();
}

int QueryTask(uint32_t handle, DownTaskInfo* info) {
    TaskPtr task = Find(handle);
    if (!task || !info) return 0;
    task->Query(*info);
    return 1;
}

int TaskCount() {
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    return static_cast<int>(r.tasks.size());
}

int SetTaskSpeedLimit(uint32_t handle, uint32_t bytesPerSecond) {
    TaskPtr task = Find(handle);
    if (!task) return 0;
    task->SetSpeedLimit(bytesPerSecond);
    return 1;
}

int TaskUrl(uint32_t handle, wchar_t* buffer, uint32_t capacity) {
    TaskPtr task = Find(handle);
    if (!task || !buffer || capacity == 0) return 0;
    const std::wstring& url = task->Url();
    // The URL and its terminator must fit: a 10-character URL needs a capacity of 11, else 0 is
    // returned and nothing is written.
    if (url.size() >= capacity) return 0;
    url.copy(buffer, url.size());
    buffer[url.size()] = L'\0';
    return static_cast<int>(url.size());
}

int TaskError(uint32_t handle, char* buffer, uint32_t capacity) {
    TaskPtr task = Find(handle);
    if (!task || !buffer || capacity == 0) return 0;
    std::string text = task->ErrorText();
    // The text is cut to fit: with capacity 5, "timeout" becomes "time" plus the terminator and 4
    // is returned.
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// A null or empty path clears the extra trust file. Otherwise the path is converted to UTF-8, and
// n counts the terminator, so the string holds n - 1 characters. A path that does not exist leaves
// the setting unchanged and returns 0.
int SetTrustFile(const wchar_t* path) {
    std::string utf8;
    if (path && *path) {
        int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
        if (n <= 1) return 0;
        utf8.resize(n - 1);
        WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8.data(), n, nullptr, nullptr);
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 0;
    }
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    r.settings.trustFile = utf8;
    return 1;
}

int SetUserAgent(const char* agent) {
    // An empty agent is refused and the old one stays.
    if (!agent || !*agent) return 0;
    Registry& r = Engine();
    std::lock_guard<std::mutex> guard(r.lock);
    r.settings.userAgent = agent;
    return 1;
}

}  // namespace down
