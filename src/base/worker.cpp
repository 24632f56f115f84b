/*
 * Start raises running_ before the thread exists. Main lowers it after the work returns but before
 * ended_ runs, so ended_ already sees Running() false. Join closes the handle and forgets the
 * thread id.
 */
#include "base/worker.h"

#include "base/thread.h"

bool WorkerThread::Start(std::function<void()> work, std::function<void()> ended) {
    // Join does nothing on the worker thread, so a restart from there is refused.
    if (OnWorkerThread()) return false;
    Join();
    work_ = std::move(work);
    ended_ = std::move(ended);
    cancel_ = false;
    running_ = true;
    thread_ = StartThread(&WorkerThread::Main, this);
    if (thread_ == nullptr) {
        running_ = false;
        return false;
    }
    threadId_ = GetThreadId(thread_);
    return true;
}

unsigned __stdcall WorkerThread::Main(void* self) {
    auto* worker = static_cast<WorkerThread*>(self);
    worker->work_();
    worker->running_ = false;
    if (worker->ended_) worker->ended_();
    return 0;
}

void WorkerThread::Join(const std::function<void()>& eachRound) {
    if (thread_ == nullptr || OnWorkerThread()) return;
    JoinServingSentMessages(thread_, eachRound);
    CloseHandle(thread_);
    thread_ = nullptr;
    threadId_ = 0;
}
