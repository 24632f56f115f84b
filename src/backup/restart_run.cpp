#include "backup/restart_run.h"

#include "base/thread.h"
#include "base/file_utils.h"
#include "base/text_store.h"

RestartOutcome RunInstallPreparation(const RestartJob& job, const std::function<void(const wchar_t*)>& status) {
    status(GetText(lit::kRestartPreparing));
    // The choice may have changed after the download page checked the file.
    if (!job.preBootVerified || !FileExists(job.preBootPath)) return RestartOutcome::kNoPreBootFile;
    if (job.recordChoice) job.recordChoice();
    BootTask task(*job.disks, job.boot, job.runner, job.system);
    task.SplitImagePath(job.preBootPath);
    if (task.PrepareVevOreBoot() == 0) return RestartOutcome::kNoBootEntry;
    auto cancelled = [&job] { return job.cancelled && job.cancelled(); };
    if (cancelled()) return RestartOutcome::kCancelled;
    if (job.directDownload) {
        task.RemoveTaskFile();
    } else {
        const bool install = job.task.variant == TaskRequest::kInstall;
        status(GetText(install ? lit::kRestartWritingTask : lit::kImagingWritingTask));
        task.WriteTaskFile(job.task);
        if (cancelled()) {
            task.RemoveTaskFile();
            return RestartOutcome::kCancelled;
        }
    }
    status(GetText(lit::kRestartReady));
    return RestartOutcome::kArmed;
}

bool RestartRun::Start(const RestartJob& job, HWND statusControl, HWND page, UINT doneMessage, HWND mainWindow,
                       UINT restartMessage) {
    if (thread_ != nullptr) return false;
    job_ = job;
    status_ = statusControl;
    page_ = page;
    doneMessage_ = doneMessage;
    main_ = mainWindow;
    restartMessage_ = restartMessage;
    thread_ = StartThread(&RestartRun::Main, this);
    return thread_ != nullptr;
}

unsigned __stdcall RestartRun::Main(void* self) {
    auto* run = static_cast<RestartRun*>(self);
    RestartOutcome outcome =
        RunInstallPreparation(run->job_, [run](const wchar_t* text) { SetWindowTextW(run->status_, text); });
    PostMessageW(run->page_, run->doneMessage_, static_cast<WPARAM>(outcome), 0);
    if (outcome == RestartOutcome::kArmed) SendMessageW(run->main_, run->restartMessage_, 0, 0);
    return 0;
}

void RestartRun::Join() {
    if (thread_ == nullptr) return;
    JoinServingSentMessages(thread_);
    CloseHandle(thread_);
    thread_ = nullptr;
}
