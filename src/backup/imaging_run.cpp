/*
 * Checks the page's imaging request, turns run ends into user text, and drives one run. Start
 * hands the queue to the download job, whose steps return through Steps on the runner's worker.
 * After the last file, StartFinish starts the finish worker, which arms the boot through
 * RunInstallPreparation and reports the end. The race between a stop and the finish is settled by
 * cancelled_ under lock_: Cancel sets the flag under the lock, and StartFinish and the finish's
 * commit check it under the same lock. checking_ holds the file being checked and drops to -1 on
 * every other step.
 */
#include "backup/imaging_run.h"

#include "base/file_utils.h"
#include "base/text_store.h"
#include "core/imaging_paths.h"
#include "online/download_texts.h"
#include "online/image_store.h"

ImagingRefusal CheckImagingRequest(const ImagingRequest& request) {
    // Only runMode 2 is a restore; any other value is checked as a backup.
    const bool restore = request.runMode == 2;
    const std::wstring& path = restore ? request.restoreImagePath : request.backupImagePath;
    if (path.empty()) return restore ? ImagingRefusal::kNoRestorePath : ImagingRefusal::kNoBackupPath;
    // An image of the system partition cannot be written into it, nor can
    // the partition be overwritten from a file that lies on it.
    if (core::IsOnSystemDrive(path, request.systemDrive))
        return restore ? ImagingRefusal::kRestoreOnSystemDrive : ImagingRefusal::kBackupOnSystemDrive;
    // The choice must index the pre-boot list, so -1 or a value equal to preBootCount is refused.
    // The checks run in order, so a missing path is reported before a bad choice.
    if (request.preBootChoice < 0 || static_cast<size_t>(request.preBootChoice) >= request.preBootCount)
        return ImagingRefusal::kNoPreBootChoice;
    return ImagingRefusal::kNone;
}

std::wstring ImagingRefusalText(ImagingRefusal refusal) {
    // kNone, and any value the switch does not list, give empty text.
    switch (refusal) {
    case ImagingRefusal::kNoBackupPath: return GetText(lit::kImagingNoBackupPath);
    case ImagingRefusal::kNoRestorePath: return GetText(lit::kImagingNoRestorePath);
    case ImagingRefusal::kBackupOnSystemDrive: return GetText(lit::kImagingBackupOnSystemDrive);
    case ImagingRefusal::kRestoreOnSystemDrive: return GetText(lit::kImagingRestoreOnSystemDrive);
    case ImagingRefusal::kNoPreBootChoice: return GetText(lit::kImagingNoPreBootChoice);
    case ImagingRefusal::kNone: break;
    }
    return std::wstring();
}

std::wstring ImagingEndText(const ImagingEnd& end) {
    switch (end.outcome) {
    case ImagingOutcome::kDownloadFailed:
        // The failed item's name fills the pattern, and the text for the runner's failure code
        // follows it.
        return FillPattern(lit::kImagingDownloadFailedPattern, end.itemName) + DownloadFailureText(end.code);
    case ImagingOutcome::kEngineMissing: return DownloadFailureText(kFailEngineMissing);
    case ImagingOutcome::kNoPreBootFile: return GetText(lit::kImagingNoPreBoot);
    case ImagingOutcome::kNoBootEntry: return GetText(lit::kImagingNoBootEntry);
    case ImagingOutcome::kNotArmed: return RestartOutcomeText(end.finish, false);
    // An armed run shows no message, since the restart follows.
    case ImagingOutcome::kArmed: break;
    }
    return std::wstring();
}

void ImagingRun::Steps::OnProgress(const DownloadProgress& progress) {
    // Progress means a download is under way, so no file is being checked.
    run_.checking_ = -1;
    std::wstring text = FillPattern(lit::kImagingDownloadingPattern, run_.NameOf(progress.index));
    run_.sink_.OnStatus(text + FillPattern(lit::kImagingPercentPattern, progress.percent));
}

ImagingRun::ImagingRun(ImagingSink& sink) : sink_(sink) {}

// Cancelling here joins every worker, so no worker runs on a destroyed run.
ImagingRun::~ImagingRun() { Cancel(); }

bool ImagingRun::Start(ImagingJob job) {
    if (running_) return false;
    // Threads left from an ended run are joined before job_ is replaced.
    Release();
    job_ = std::move(job);
    cancelled_ = false;
    checking_ = -1;
    running_ = true;
    sink_.OnStatus(GetText(lit::kImagingPreparing));
    std::vector<DownloadItem> queue = job_.queue;
    // If the download job does not start, running_ goes back to false and no end is reported.
    if (download_.Start(job_.engine, job_.settings, std::move(queue))) return true;
    running_ = false;
    return false;
}

std::wstring ImagingRun::NameOf(int index) const {
    const COnlinefileinfo* record = download_.RecordAt(index);
    if (!record) return std::wstring();
    // The display name is preferred. An index with no record gives an empty name.
    return record->displayName.empty() ? record->fileName : record->displayName;
}

void ImagingRun::OnChecking(int index, bool verifying) {
    checking_ = index;
    const char* pattern = verifying ? lit::kImagingVerifyingPattern : lit::kImagingCheckingPattern;
    sink_.OnStatus(FillPattern(pattern, NameOf(index)));
}

void ImagingRun::OnDownloadStep(DownloadStep step, int code) {
    sink_.OnStep(step, code);
    switch (step) {
    case kStepFileDone:
        checking_ = -1;
        // For this step the code is the index of the finished file.
        sink_.OnStatus(FillPattern(lit::kImagingFileReadyPattern, NameOf(code)));
        break;
    case kStepAllDone:
        checking_ = -1;
        StartFinish();
        break;
    case kStepFailed: {
        checking_ = -1;
        ImagingEnd end;
        // The failing item is the one the job is on now, not code, which is the failure code.
        end.outcome = code == kFailEngineMissing ? ImagingOutcome::kEngineMissing : ImagingOutcome::kDownloadFailed;
        end.code = code;
        end.itemName = NameOf(download_.CurrentIndex());
        Ended(end);
        break;
    }
    default:
        break;
    }
}

// Called on the runner's worker, which ends right after.
void ImagingRun::StartFinish() {
    // Holding lock_ keeps Cancel from slipping between the check and the worker start. A run
    // cancelled by then starts no finish and reports nothing.
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) return;
    // If the finish worker cannot start, the run ends as not armed.
    if (!finish_.Start([this] { Finish(); })) {
        ImagingEnd end;
        end.outcome = ImagingOutcome::kNotArmed;
        end.finish = RestartOutcome::kNotStarted;
        Ended(end);
    }
}

void ImagingRun::Finish() {
    RestartJob finish = job_.finish;
    if (job_.preBoot) {
        // The pre-boot path and state are read only now, after the downloads. The file counts as
        // verified only when it was present or downloaded.
        finish.preBootPath = LocalPath(*job_.preBoot);
        finish.preBootVerified = job_.preBoot->state == kFilePresent || job_.preBoot->state == kFileDownloaded;
    }
    finish.directDownload = false;
    // Steps read the flag without the lock; only commit needs the lock's ordering against Cancel.
    finish.cancelled = [this] { return cancelled_.load(); };
    // Decided under the lock Cancel takes: stopped and disarmed, or past
    // the point where a stop could still take it back.
    finish.commit = [this] {
        std::lock_guard<std::mutex> guard(lock_);
        return !cancelled_.load();
    };
    const RestartOutcome outcome =
        RunInstallPreparation(finish, [this](const wchar_t* text) { sink_.OnStatus(text); });
    // A cancelled finish reports nothing, neither an end nor a restart, as Cancel promises.
    if (outcome == RestartOutcome::kCancelled) {
        running_ = false;
        return;
    }
    ImagingEnd end;
    end.finish = outcome;
    switch (outcome) {
    case RestartOutcome::kArmed: end.outcome = ImagingOutcome::kArmed; break;
    case RestartOutcome::kNoPreBootFile: end.outcome = ImagingOutcome::kNoPreBootFile; break;
    case RestartOutcome::kNoBootEntry: end.outcome = ImagingOutcome::kNoBootEntry; break;
    // Any other outcome becomes kNotArmed, and end.finish keeps the exact outcome for the message.
    default: end.outcome = ImagingOutcome::kNotArmed; break;
    }
    Ended(end);
    // The restart is asked for only after OnEnded, and only for an armed run.
    if (end.outcome == ImagingOutcome::kArmed) sink_.OnRestart();
}

void ImagingRun::Ended(const ImagingEnd& end) {
    // The end is stored before running_ clears and before the sink hears it, so End() already
    // answers inside OnEnded.
    finish_.PutEnd(end);
    running_ = false;
    sink_.OnEnded(end);
}

void ImagingRun::Cancel() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        cancelled_ = true;
    }
    // The task is stopped and deleted with its partial file before this
    // returns; the runner's worker, which starts the finish, has ended.
    download_.Cancel();
    // Joining here also waits for a finish that passed its commit, so after return nothing runs.
    finish_.Join();
    running_ = false;
    checking_ = -1;
}

void ImagingRun::Release() {
    // Nothing is joined while the run is still going.
    if (running_) return;
    download_.Join();
    finish_.Join();
}
