#include "backup/user_files_run.h"

#include "base/thread.h"

namespace {

BOOL CALLBACK CancelWindow(HWND window, LPARAM) {
    if (IsWindowVisible(window)) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

bool UserFilesRun::Start(const UserFilesJob& job, HWND statusControl, HWND page, UINT doneMessage, WPARAM doneCode,
                         std::function<void()> finish) {
    if (running_) return false;
    Release();
    job_ = job;
    job_.cancel = &cancel_;
    status_ = statusControl;
    page_ = page;
    doneMessage_ = doneMessage;
    doneCode_ = doneCode;
    finish_ = std::move(finish);
    cancel_ = false;
    running_ = true;
    thread_ = StartThread(&UserFilesRun::Main, this);
    if (thread_ == nullptr) running_ = false;
    return thread_ != nullptr;
}

unsigned __stdcall UserFilesRun::Main(void* self) {
    auto* run = static_cast<UserFilesRun*>(self);
    RunUserFilesJob(run->job_, [run](const std::wstring& text) { SetWindowTextW(run->status_, text.c_str()); });
    if (!run->cancel_ && run->finish_) run->finish_();
    run->running_ = false;
    PostMessageW(run->page_, run->doneMessage_, run->doneCode_, 0);
    return 0;
}

void UserFilesRun::Stop() {
    if (thread_ == nullptr) return;
    cancel_ = true;
    DWORD workerId = GetThreadId(thread_);
    // A completion box already up would wait for a click that never comes.
    JoinServingSentMessages(thread_, [workerId] { EnumThreadWindows(workerId, &CancelWindow, 0); });
    Release();
}

void UserFilesRun::Release() {
    if (thread_ == nullptr || running_) return;
    WaitForSingleObject(thread_, INFINITE);  // at most the last few instructions
    CloseHandle(thread_);
    thread_ = nullptr;
}
