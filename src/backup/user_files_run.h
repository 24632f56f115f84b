// A user-file run on a worker thread of its own, for the pages that start
// one. The status texts go straight to a static control of the page; when
// the run has ended the page receives its progress message. Stop (also run
// when the object goes) asks the run to end after the current file and
// waits for it, serving what the worker sends to this thread meanwhile.
#pragma once
#include "backup/user_files.h"

#include <windows.h>

#include <atomic>
#include <functional>

class UserFilesRun {
public:
    UserFilesRun() = default;
    ~UserFilesRun() { Stop(); }
    UserFilesRun(const UserFilesRun&) = delete;
    UserFilesRun& operator=(const UserFilesRun&) = delete;

    // `finish` runs on the worker after the copying unless the run was
    // stopped; then `page` is posted `doneMessage` with `doneCode`.
    bool Start(const UserFilesJob& job, HWND statusControl, HWND page, UINT doneMessage, WPARAM doneCode,
               std::function<void()> finish);
    bool Running() const { return running_; }
    void Stop();
    // The page got the done message: the thread has ended or is ending.
    void Release();

private:
    static unsigned __stdcall Main(void* self);

    UserFilesJob job_;
    HWND status_ = nullptr;
    HWND page_ = nullptr;
    UINT doneMessage_ = 0;
    WPARAM doneCode_ = 0;
    std::function<void()> finish_;
    HANDLE thread_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
};
