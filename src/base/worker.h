// The one worker thread helper of the program. A run class owns a Worker
// and hands it the work; the worker starts the thread, keeps the cancel
// flag the work polls, says whether the work still runs, joins the thread
// while serving the messages other threads send to the joining one (the
// work may be inside a SendMessage to it), and carries the end record: what
// the run produced, put by whichever thread ended the run and taken by the
// owner on its own thread.
//
// The owner (a page) hears of the run through kRunMessage, its mailbox: the
// word parameter says what happened (a step of the download runner, or
// kRunEnded once the run is over), the long parameter carries a code.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>

constexpr UINT kRunMessage = WM_USER + 200;
// The word parameter of kRunMessage that ends a run; the values below it are
// the download runner's steps.
constexpr WPARAM kRunEnded = 100;

class WorkerThread {
public:
    WorkerThread() = default;
    // Joins a thread that still runs: the owner cancels first where the
    // work may be stopped.
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `work` on a new thread with the cancel flag lowered, then
    // `ended` (optional) once Running() has turned false: where the owner is
    // told. A thread of an earlier start is joined first (it may still be
    // finishing); false on the worker itself or when no thread could be
    // started.
    bool Start(std::function<void()> work, std::function<void()> ended = {});
    // Raises the cancel flag; the work ends at its next look.
    void Cancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_; }
    // The flag itself, for what polls it by address (a transfer, a digest).
    std::atomic<bool>& CancelFlag() { return cancel_; }
    // From Start until the work has returned.
    bool Running() const { return running_; }
    // A thread was started and not joined yet.
    bool HasThread() const { return thread_ != nullptr; }
    bool OnWorkerThread() const { return thread_ && GetCurrentThreadId() == threadId_; }
    DWORD ThreadId() const { return threadId_; }
    // Waits for the thread to end and closes it, serving the messages sent
    // to this thread meanwhile; `eachRound` runs every 100 ms of the wait.
    // Does nothing on the worker itself or without a thread.
    void Join(const std::function<void()>& eachRound = {});

private:
    static unsigned __stdcall Main(void* self);

    std::function<void()> work_;
    std::function<void()> ended_;
    HANDLE thread_ = nullptr;
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
};

// A worker whose run ends with a record of type End.
template <class End>
class Worker : public WorkerThread {
public:
    // Called by the thread that ends the run, before the owner is told.
    void PutEnd(End end) {
        std::lock_guard<std::mutex> guard(lock_);
        end_ = std::move(end);
    }
    // The record last put (a default one before the first).
    End TakeEnd() const {
        std::lock_guard<std::mutex> guard(lock_);
        return end_;
    }

private:
    mutable std::mutex lock_;
    End end_{};
};
