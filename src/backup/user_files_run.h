// A user-file run on a worker thread of its own, for the pages that start
// one. The status texts, the finish and the end go to a UserFilesSink. Stop
// (also run when the object goes) asks the run to end after the current
// file and waits for it, serving what the worker sends to this thread
// meanwhile.
#pragma once
#include "backup/user_files.h"
#include "base/worker.h"

#include <string>

// What the run tells its page; called on the worker.
class UserFilesSink {
public:
    virtual ~UserFilesSink() = default;
    virtual void OnStatus(const std::wstring& text) = 0;
    // After the copying, unless the run was stopped.
    virtual void OnFinished(const UserFilesReport& /*report*/) {}
    // The run is over (also when it was stopped), the worker's last act.
    virtual void OnEnded() = 0;
};

class UserFilesRun {
public:
    explicit UserFilesRun(UserFilesSink& sink) : sink_(sink) {}
    ~UserFilesRun() { Stop(); }
    UserFilesRun(const UserFilesRun&) = delete;
    UserFilesRun& operator=(const UserFilesRun&) = delete;

    bool Start(const UserFilesJob& job);
    bool Running() const { return worker_.Running(); }
    // What the last run could not do (read after its end).
    const UserFilesReport& Report() const { return report_; }
    void Stop();
    // The sink heard OnEnded: the thread has ended or is ending.
    void Release();

private:
    void Run();

    UserFilesSink& sink_;
    UserFilesJob job_;
    WorkerThread worker_;
    UserFilesReport report_;
};
