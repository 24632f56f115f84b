/*
 * Prepares the restart into the pre-boot environment. RunInstallPreparation checks the chosen
 * file, arms the boot through BootTask, and writes the task unless the run is a direct download.
 * On any outcome but kArmed it disarms before returning. RestartRun runs it on its own worker,
 * reads Cancel() through the job's cancelled callback, and reports to the sink: status texts
 * first, then the end, then the restart.
 */
#include "backup/restart_run.h"

#include "base/file_utils.h"
#include "base/text_store.h"

// Whatever ends the run before the restart takes back everything this run
// armed: entries, the one-time start, task, markers, temporary letters.
RestartOutcome RunInstallPreparation(const RestartJob& job, const std::function<void(const wchar_t*)>& status) {
    status(GetText(lit::kRestartPreparing));
    // The choice may have changed after the download page checked the file.
    if (!job.preBootVerified || !FileExists(job.preBootPath)) return RestartOutcome::kNoPreBootFile;
    BootTask task(*job.disks, job.boot, job.runner, job.system);
    if (job.boot.iniBootMenu && !task.IniMenuLoaderPresent()) return RestartOutcome::kIniMenuUnsupported;
    // The choice is recorded before anything is armed, and nothing below takes it back, so it
    // stays recorded whatever the outcome.
    if (job.recordChoice) job.recordChoice();
    // A job without a cancelled callback counts as never cancelled.
    auto cancelled = [&job] { return job.cancelled && job.cancelled(); };
    task.SetCancel(cancelled);
    task.SplitImagePath(job.preBootPath);
    // An earlier task must not meet this run's entries, whatever happens next.
    task.RemoveTaskFile();
    // The count of entries placed; zero means no boot partition took one, which becomes
    // kNoBootEntry.
    const int armed = task.PrepareVevOreBoot();
    RestartOutcome outcome = RestartOutcome::kArmed;
    if (cancelled()) outcome = RestartOutcome::kCancelled;
    else if (armed == 0) outcome = RestartOutcome::kNoBootEntry;
    else if (!job.directDownload) {
        const bool install = job.task.variant == TaskRequest::kInstall;
        status(GetText(install ? lit::kRestartWritingTask : lit::kImagingWritingTask));
        if (!task.WriteTaskFile(job.task)) outcome = RestartOutcome::kTaskNotWritten;
    }
    // Commit is asked only when everything else succeeded and a callback is set. A stop seen here
    // still takes it all back.
    if (outcome == RestartOutcome::kArmed && (cancelled() || (job.commit && !job.commit())))
        outcome = RestartOutcome::kCancelled;
    if (outcome != RestartOutcome::kArmed) {
        task.Disarm();
        return outcome;
    }
    status(GetText(lit::kRestartReady));
    return RestartOutcome::kArmed;
}

// kArmed has no message and yields the empty string.
std::wstring RestartOutcomeText(RestartOutcome outcome, bool install) {
    switch (outcome) {
    case RestartOutcome::kNoPreBootFile: return GetText(install ? lit::kRestartNoPreBoot : lit::kImagingNoPreBoot);
    case RestartOutcome::kNoBootEntry: return GetText(install ? lit::kRestartNoBootEntry : lit::kImagingNoBootEntry);
    case RestartOutcome::kTaskNotWritten: return GetText(lit::kRestartTaskNotWritten);
    case RestartOutcome::kIniMenuUnsupported: return GetText(lit::kRestartIniMenu);
    case RestartOutcome::kCancelled: return GetText(lit::kRestartCancelled);
    case RestartOutcome::kNotStarted: return GetText(lit::kRestartNotStarted);
    case RestartOutcome::kArmed: break;
    }
    return std::wstring();
}

bool RestartRun::Start(const RestartJob& job) {
    // One run at a time: while the worker has a thread, Start refuses without touching job_.
    if (worker_.HasThread()) return false;
    job_ = job;
    cancel_ = false;
    // Replaces any cancelled callback the caller set with one reading cancel_, which was just
    // reset, so an earlier Cancel does not carry over.
    job_.cancelled = [this] { return cancel_.load(); };
    return worker_.Start([this] { Run(); });
}

void RestartRun::Run() {
    const RestartOutcome outcome = RunInstallPreparation(job_, [this](const wchar_t* text) { sink_.OnStatus(text); });
    // The outcome is stored before OnEnded, so End() called from the sink finds it.
    worker_.PutEnd(outcome);
    sink_.OnEnded();
    if (outcome == RestartOutcome::kArmed) sink_.OnRestart();
}
