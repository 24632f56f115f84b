#include "backup/restart_run.h"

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

bool RestartRun::Start(const RestartJob& job) {
    if (worker_.HasThread()) return false;
    job_ = job;
    return worker_.Start([this] { Run(); });
}

void RestartRun::Run() {
    const RestartOutcome outcome = RunInstallPreparation(job_, [this](const wchar_t* text) { sink_.OnStatus(text); });
    worker_.PutEnd(outcome);
    sink_.OnEnded();
    if (outcome == RestartOutcome::kArmed) sink_.OnRestart();
}
