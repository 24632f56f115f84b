#include "backup/user_files_run.h"

namespace {

BOOL CALLBACK CancelWindow(HWND window, LPARAM) {
    if (IsWindowVisible(window)) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

bool UserFilesRun::Start(const UserFilesJob& job) {
    if (worker_.Running()) return false;
    job_ = job;
    report_ = UserFilesReport();
    job_.cancel = &worker_.CancelFlag();
    return worker_.Start([this] { Run(); }, [this] { sink_.OnEnded(); });
}

void UserFilesRun::Run() {
    report_ = RunUserFilesJob(job_, [this](const std::wstring& text) { sink_.OnStatus(text); });
    if (!worker_.CancelRequested()) sink_.OnFinished(report_);
}

void UserFilesRun::Stop() {
    if (!worker_.HasThread()) return;
    worker_.Cancel();
    const DWORD workerId = worker_.ThreadId();
    // A completion box already up would wait for a click that never comes.
    worker_.Join([workerId] { EnumThreadWindows(workerId, &CancelWindow, 0); });
}

void UserFilesRun::Release() {
    if (!worker_.Running()) worker_.Join();  // at most the last few instructions
}
