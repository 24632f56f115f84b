/*
 * Runs the USB maker's work for one order at a time. Start either begins the job at once or starts
 * the component fetch, whose steps come back through OnFetchStep and start the job on a Worker
 * thread when the image begins (make) or when everything is fetched. RunJob picks one of five
 * procedures by the order's kind and stores the end, which the Worker's second callback passes to
 * the sink. The atomic cancelled_ is shared by the page thread, the job thread and the copy's
 * progress callback, and every long step checks it. Release must join the old job before a new
 * order replaces order_.
 */
#include "usb/stick_work.h"

#include "base/child_process.h"
#include "base/file_utils.h"
#include "base/process_runner.h"
#include "base/system_command.h"
#include "base/text_store.h"
#include "core/stick_sizes.h"
#include "online/download_texts.h"
#include "online/image_store.h"
#include "usb/stick_commands.h"
#include "usb/stick_ladder.h"

namespace {

// Each line gets a newline in front of it, so the result is meant to follow a heading: {"a","b"}
// gives "\na\nb". An empty list gives an empty string.
std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines) text += L"\n" + line;
    return text;
}

// refresh defaults to true, which sends the page back to the stick page with a rescan. Ends about
// the volume's file system pass false.
StickWorkEnd Ended(StickWorkEnd::Kind kind, std::wstring text, bool refresh = true) {
    StickWorkEnd end;
    end.kind = kind;
    end.text = std::move(text);
    end.refresh = refresh;
    return end;
}

StickWorkEnd SelfClosing(StickWorkEnd end) {
    end.selfClosing = true;
    return end;
}

StickWorkEnd NoStick() { return SelfClosing(Ended(StickWorkEnd::kFailed, GetText(lit::kUsbNoStick))); }

}  // namespace

StickWork::StickWork(StickWorkSink& sink) : sink_(sink), fetch_(sink) {}

StickWork::~StickWork() { Cancel(); }

// Release runs before order_ is overwritten because a finished worker's lambdas still read this
// object. Removing the boot entry, restoring and converting need no download and start their job
// directly.
bool StickWork::Start(StickWorkOrder order) {
    if (Busy()) return false;
    Release();
    order_ = std::move(order);
    cancelled_ = false;
    jobStarted_ = false;
    skipped_.clear();
    const bool fetchFirst = order_.kind == StickJobKind::kMake || order_.kind == StickJobKind::kBuildImage ||
                            (order_.kind == StickJobKind::kBootEntry && !order_.entryInstalled);
    if (!fetchFirst) return StartJob();
    order_.fetch.jobKind = static_cast<int>(order_.kind);
    return fetch_.Start(order_.fetch);
}

// code is the item's index for the starting and skipped steps, and a failure code for kStepFailed.
void StickWork::OnFetchStep(DownloadStep step, int code) {
    switch (step) {
    case kStepStarting: {
        // The stick is made while its system image downloads.
        const DownloadItem* item = fetch_.ItemAt(code);
        // Only the make job starts early. Component items are fetched before the image, so the
        // stick is made once the first non-component item begins. jobStarted_ keeps a second item
        // from starting the job again.
        if (item && item->kind != kFetchComponent && !jobStarted_ && order_.kind == StickJobKind::kMake) StartJob();
        break;
    }
    case kStepSkipped:
        skipped_.push_back(fetch_.NameOf(code));
        if (const DownloadItem* item = fetch_.ItemAt(code); item && item->kind != kFetchComponent)
            Status(2, FillPattern(lit::kUsbFetchSkippedPattern, fetch_.NameOf(code)));
        break;
    case kStepAllDone:
        // Here the job starts for build image, installing the boot entry, and a make whose fetch
        // had no image item to start it earlier.
        if (!jobStarted_) StartJob();
        else Status(2, GetText(lit::kUsbFetchAllDone));
        break;
    case kStepFailed:
        // A job that already runs waits for the image: the fetch's end
        // releases it and it reports the missing image itself.
        if (!jobStarted_) EndFetchFailed(code);
        break;
    default:
        break;
    }
}

// A missing engine shows only its own text and closes by itself. Any other failure names the item
// at the fetch's current index. Neither triggers a rescan.
void StickWork::EndFetchFailed(int code) {
    const std::wstring name = fetch_.NameOf(fetch_.CurrentIndex());
    std::wstring text = code == kFailEngineMissing ? DownloadFailureText(kFailEngineMissing)
                                                   : FillPattern(lit::kUsbFetchFailedPattern, name) + DownloadFailureText(code);
    StickWorkEnd end = Ended(StickWorkEnd::kFailed, text, false);
    end.selfClosing = code == kFailEngineMissing;
    Report(end);
}

// PutEnd keeps the end so that End() can hand it to the page later.
void StickWork::Report(const StickWorkEnd& end) {
    job_.PutEnd(end);
    sink_.OnEnded(end);
}

void StickWork::StopFetch() { fetch_.Stop(); }

// stopped is read before Release joins the worker, so it reports whether a job was still running
// when Cancel was called.
bool StickWork::Cancel() {
    cancelled_ = true;
    fetch_.Stop();  // also releases a job waiting for the system image
    const bool stopped = job_.Running();
    Release();
    return stopped;
}

// A fetch that is still active while no job has started is left running, because it is still
// fetching for the job it will start.
void StickWork::Release() {
    job_.Join();
    // A job that ended early (no stick, a failed procedure) leaves no
    // download behind.
    if (fetch_.Active() && !job_.Running() && jobStarted_) fetch_.Stop();
    else if (!fetch_.Active()) fetch_.Join();
}

// jobStarted_ is set before the worker starts so that a later fetch step cannot start a second
// job.
bool StickWork::StartJob() {
    jobStarted_ = true;
    return job_.Start([this] { job_.PutEnd(RunJob()); }, [this] { sink_.OnEnded(job_.TakeEnd()); });
}

StickWorkEnd StickWork::RunJob() {
    StickWorkEnd end;
    switch (order_.kind) {
    case StickJobKind::kMake: end = MakeStick(); break;
    case StickJobKind::kBootEntry: end = BootEntry(); break;
    case StickJobKind::kBuildImage: end = BuildImage(); break;
    case StickJobKind::kRestore: end = Restore(); break;
    case StickJobKind::kFileSystem: end = ConvertFileSystem(); break;
    }
    // Once the user has cancelled, any failure is reported as a stop, including a copy that
    // CopyProgress aborted.
    if (cancelled_ && end.kind == StickWorkEnd::kFailed) end.kind = StickWorkEnd::kStopped;
    return end;
}

StickWorkEnd StickWork::MakeStick() {
    if (ConversionRunning()) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbConvertStillRunning));
    // A missing gate is treated the same as a stick that is gone.
    if (!order_.checkStick || !order_.checkStick()) return NoStick();
    if (!order_.calls.make) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbMakeFailed));
    // Refresh mode calls make a single time with kRefresh. It climbs no ladder and copies no
    // system image.
    if (order_.updateMode) {
        const StickResult outcome = order_.calls.make(StickMode::kRefresh);
        return Finished(outcome, lit::kUsbRefreshDone, {});
    }
    return RunProcedures();
}

// The mode's ladder; the first rung that succeeds makes the stick, and a
// failed stick names every rung's reason.
StickWorkEnd StickWork::RunProcedures() {
    // A program closing before the first rung starts none.
    if (cancelled_) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbMakeFailed));
    // The climb stops between rungs on either the program's cancel or the procedures' own stop.
    const auto stopped = [this] { return cancelled_ || (order_.calls.stopped && order_.calls.stopped()); };
    const StickClimb climb = ClimbStickLadder(StickRungs(order_.mode), order_.calls.make, stopped);
    if (!climb.result.Succeeded())
        return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbMakeFailed) + Joined(climb.reasons));
    std::vector<std::wstring> notes = climb.result.warnings;
    if (order_.fetch.withSystemImage && order_.fetch.systemImage) {
        StickWorkEnd copied = CopySystemImage(notes);
        // A failed or stopped copy replaces the ladder's success. A missing optional part 2 adds
        // its note to notes, which then reaches Finished.
        if (copied.kind != StickWorkEnd::kDone) return copied;
    }
    return Finished(climb.result, lit::kUsbMakeDone, notes);
}

// A split image is copied only when both parts are there: part 1 alone
// cannot be used, so a missing required part 2 leaves no part on the stick.
StickWorkEnd StickWork::CopySystemImage(std::vector<std::wstring>& notes) {
    const COnlinefileinfo* image = order_.fetch.systemImage;
    Status(1, GetText(lit::kUsbWaitingForImage));
    // The wait blocks the job thread until the fetch either delivers the image or ends without it.
    if (!fetch_.WaitForImage(kFetchSystemImage) || !image)
        return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbImageMissing));
    bool withPart2 = false;
    if (fetch_.HasSecondPart()) {
        const StickRecord& part = order_.fetch.settings->secondPart;
        withPart2 = fetch_.WaitForImage(kFetchSecondPart);
        if (!withPart2 && part.required) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbImagePart2Missing));
        if (!withPart2) notes.push_back(FillPattern(lit::kUsbOptionalMissingPattern, part.record.displayName));
    }
    // Cancel is checked after the waits, which can be long, and before anything is written to the
    // stick.
    if (cancelled_) return Ended(StickWorkEnd::kStopped, GetText(lit::kUsbStopped));
    // Part 2 is copied only after part 1 has succeeded, because the || stops at the first failure.
    if (!CopyToStick(*image) || (withPart2 && !CopyToStick(order_.fetch.settings->secondPart.record)))
        return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbImageCopyFailed));
    Status(2, L"");
    return Ended(StickWorkEnd::kDone, L"");
}

// The letter is read again at copy time, since it can change after the procedures ran.
// COPY_FILE_FAIL_IF_EXISTS makes the copy fail if the stick already holds a file of that name.
bool StickWork::CopyToStick(const COnlinefileinfo& record) {
    const std::wstring source = LocalPath(record);
    const std::wstring letter = order_.stickLetter ? order_.stickLetter() : std::wstring();
    if (letter.empty() || !FileExists(source)) return false;
    const std::wstring folder = letter + L"\\" + order_.stickFolderName;
    if (!IsFolder(folder)) CreateFolderTree(folder);
    if (!IsFolder(folder)) return false;
    // copyTitle_ is set before the copy starts because CopyProgress reads it on every progress
    // call.
    copyTitle_ = record.displayName.empty() ? record.fileName : record.displayName;
    Status(2, FillPattern(lit::kUsbCopyingPattern, copyTitle_));
    const std::wstring target = folder + L"\\" + record.fileName;
    return CopyFileExW(source.c_str(), target.c_str(), &StickWork::CopyProgress, this, nullptr,
                       COPY_FILE_FAIL_IF_EXISTS) != FALSE;
}

// Runs on the job thread inside CopyFileExW. For example, 1.5 GB done of 6 GB shows 25. A zero
// total skips the status update. PROGRESS_CANCEL makes CopyFileExW fail, so CopyToStick returns
// false.
DWORD CALLBACK StickWork::CopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                       DWORD, HANDLE, HANDLE, void* self) {
    StickWork& work = *static_cast<StickWork*>(self);
    if (total.QuadPart > 0) {
        const int percent = static_cast<int>(done.QuadPart * 100 / total.QuadPart);
        work.Status(1, FillPattern(lit::kUsbCopyingPattern, work.copyTitle_) +
                           FillPattern(lit::kUsbFetchPercentPattern, percent));
    }
    return work.cancelled_ ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

// Warnings of the procedure and the optional downloads that failed are
// named: a stick without them is never reported as a plain success.
StickWorkEnd StickWork::Finished(const StickResult& outcome, const char* success, std::vector<std::wstring> notes) {
    // A failure passes the procedure's own reason through with no heading.
    if (!outcome.Succeeded()) return Ended(StickWorkEnd::kFailed, outcome.reason);
    // The names of skipped downloads are added after the procedure's warnings, so any skip turns
    // the success into a success with notes.
    for (const std::wstring& name : skipped_) notes.push_back(FillPattern(lit::kUsbOptionalMissingPattern, name));
    std::wstring text = GetText(success);
    if (!notes.empty()) text += GetText(lit::kUsbDoneWithNotes) + Joined(notes);
    return Ended(StickWorkEnd::kDone, text);
}

StickWorkEnd StickWork::BootEntry() {
    // entryInstalled means the entry is already there, so this job removes it.
    const bool install = !order_.entryInstalled;
    Status(1, GetText(install ? lit::kUsbEntryInstalling : lit::kUsbEntryRemoving));
    if (!order_.calls.bootEntry || !order_.calls.bootEntry(install))
        return Ended(StickWorkEnd::kFailed, GetText(install ? lit::kUsbEntryInstallFailed : lit::kUsbEntryRemoveFailed));
    return Ended(StickWorkEnd::kDone, GetText(install ? lit::kUsbEntryInstalled : lit::kUsbEntryRemoved));
}

StickWorkEnd StickWork::BuildImage() {
    const std::wstring& path = order_.imagePath;
    // The old image file is deleted first, with its attributes cleared so that a read-only file
    // can go too. A folder at that path is left alone.
    if (FileExists(path) && !IsFolder(path)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    Status(1, GetText(lit::kUsbBuildingImage));
    const StickResult outcome = order_.calls.buildImage ? order_.calls.buildImage(path)
                                                        : StickResult::Failure(GetText(lit::kUsbImageBuildFailed));
    if (!outcome.Succeeded()) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbImageBuildFailed) + Joined({outcome.reason}));
    return Ended(StickWorkEnd::kDone, GetText(lit::kUsbImageBuilt) + path);
}

StickWorkEnd StickWork::Restore() {
    if (ConversionRunning()) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbConvertStillRunning));
    if (!order_.checkStick || !order_.checkStick()) return NoStick();
    Status(1, GetText(lit::kUsbRestoring));
    const std::wstring tool = order_.workFolder + L"\\" + GetText(lit::kUsbRestoreTool);
    // There are at most two runs, and the gate is checked again before each one. A nonzero exit or
    // a timeout leads to the second run, and a cancel or a gone stick ends the loop early.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cancelled_ || !order_.checkStick()) break;
        if (RunAndWait(tool, order_.restoreArguments, order_.toolTimeoutMs) == 0)
            return SelfClosing(Ended(StickWorkEnd::kDone, GetText(lit::kUsbRestored)));
    }
    return SelfClosing(Ended(StickWorkEnd::kFailed, GetText(lit::kUsbRestoreFailed)));
}

bool StickWork::ConversionRunning() const {
    // A conversion that was never kept counts as not running. Wait(0) returns kRunTimedOut only
    // while the kept process is still alive.
    return conversion_.Started() && conversion_.Wait(0) == kRunTimedOut;
}

// Windows' conversion program, by its full path, asks for the volume's
// current label on standard input before it converts; it gets it there. A
// volume cut off half converted is lost: the program is never ended, and
// its limit grows with the volume's size.
StickWorkEnd StickWork::ConvertFileSystem() {
    if (ConversionRunning()) return Ended(StickWorkEnd::kFailed, GetText(lit::kUsbConvertStillRunning));
    if (!order_.checkStick || !order_.checkStick()) return NoStick();
    Status(1, GetText(lit::kUsbReadingFileSystem));
    const std::wstring letter = order_.stickLetter ? order_.stickLetter() : std::wstring();
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t system[MAX_PATH + 1] = {};
    const std::wstring root = letter + L"\\";
    ULARGE_INTEGER volumeBytes = {};
    if (letter.empty() ||
        !GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        return SelfClosing(Ended(StickWorkEnd::kFailed, GetText(lit::kUsbConvertFailed)));
    // An NTFS volume needs nothing, and exFAT cannot be converted. Both end as done without a
    // rescan, since the volume did not change.
    if (wcscmp(system, GetText(lit::kUsbFileSystemNtfs)) == 0)
        return SelfClosing(Ended(StickWorkEnd::kDone, GetText(lit::kUsbAlreadyNtfs), false));
    if (wcscmp(system, GetText(lit::kUsbFileSystemExFat)) == 0)
        return SelfClosing(Ended(StickWorkEnd::kDone, GetText(lit::kUsbCannotConvertExFat), false));
    Status(1, GetText(lit::kUsbConverting));
    // The third argument receives the volume's total size, which sets the time limit. If the call
    // fails, the size stays 0.
    GetDiskFreeSpaceExW(root.c_str(), nullptr, &volumeBytes, nullptr);
    const std::wstring program =
        order_.convertProgram.empty() ? SystemCommandPath(GetText(lit::kUsbConvertProgram)) : order_.convertProgram;
    const std::wstring pattern =
        order_.convertArguments.empty() ? GetText(lit::kUsbConvertArguments) : order_.convertArguments;
    // The label read above is passed on standard input, followed by CRLF as a typed answer would
    // be.
    ChildProcess child = StartProcess(program, StickFormat(pattern.c_str(), letter.c_str()), std::wstring(label) + L"\r\n");
    const int code = child.Started() ? child.Wait(core::stick::WriteTimeLimitMs(order_.toolTimeoutMs, volumeBytes.QuadPart))
                                     : kRunNotStarted;
    if (code == kRunTimedOut) {
        // The still-running process is kept in conversion_ and is not ended. ConversionRunning
        // then refuses make, restore and convert until it exits.
        conversion_ = std::move(child);
        return SelfClosing(Ended(StickWorkEnd::kFailed, GetText(lit::kUsbConvertStillRunning)));
    }
    return code == 0 ? SelfClosing(Ended(StickWorkEnd::kDone, GetText(lit::kUsbConverted)))
                     : SelfClosing(Ended(StickWorkEnd::kFailed, GetText(lit::kUsbConvertFailed)));
}
