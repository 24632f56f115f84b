#include "online/download_job.h"

#include <cwchar>

#include "online/down_wrapper.h"
#include "online/image_store.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "safe_file_name.h"

namespace {

// A text field of an engine record, up to its first NUL or its end.
template <size_t N>
std::wstring FieldText(const wchar_t (&field)[N]) {
    return std::wstring(field, wcsnlen(field, N));
}

std::wstring InFolder(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path + GetText(lit::kPathSeparator) + name;
}

}  // namespace

void PostingDownloadSink::OnStep(DownloadStep step, int code) {
    PostMessageW(target_, kRunMessage, static_cast<WPARAM>(step), static_cast<LPARAM>(code));
}

DownloadJob::DownloadJob(DownloadSink& sink) : sink_(sink) {
    PrepareTaskParams(params_);
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    digest_.cancel = &cancelled_;
}

DownloadJob::~DownloadJob() {
    Cancel();
    if (wake_) CloseHandle(wake_);
}

bool DownloadJob::Start(DownloadEngine* engine, const DownloadSettings& settings, std::vector<DownloadItem> queue) {
    if (IsBusy() || !wake_ || OnWorkerThread()) return false;
    Join();
    // A wake-up left by the last job's end must not stop this one.
    ResetEvent(wake_);
    engine_ = engine;
    settings_ = settings;
    if (settings_.maxPollFailures <= 0) settings_.maxPollFailures = 20;
    queue_ = std::move(queue);
    cancelled_ = false;
    current_ = -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        state_ = DownloadState::kRunning;
        task_ = 0;
        polling_ = false;
        resumeFailed_ = false;
    }
    if (worker_.Start([this] { Run(); })) return true;
    std::lock_guard<std::mutex> guard(lock_);
    state_ = DownloadState::kIdle;
    return false;
}

bool DownloadJob::Pause() {
    std::lock_guard<std::mutex> guard(lock_);
    if (state_ != DownloadState::kRunning || !polling_ || !task_) return false;
    state_ = DownloadState::kPaused;
    engine_->StopTask(task_);
    SetEvent(wake_);
    return true;
}

bool DownloadJob::Resume() {
    std::lock_guard<std::mutex> guard(lock_);
    if (state_ != DownloadState::kPaused) return false;
    state_ = DownloadState::kRunning;
    ++generation_;
    if (!engine_->StartTask(task_)) resumeFailed_ = true;
    SetEvent(wake_);
    return true;
}

void DownloadJob::Cancel() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        cancelled_ = true;
        state_ = DownloadState::kIdle;
        // Stopped here so the transfer ends at once; the worker deletes it.
        if (task_) engine_->StopTask(task_);
    }
    if (wake_) SetEvent(wake_);
    if (!OnWorkerThread()) Join();
}

void DownloadJob::Join() { worker_.Join(); }

DownloadState DownloadJob::State() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

COnlinefileinfo* DownloadJob::RecordAt(int index) const {
    return index >= 0 && index < static_cast<int>(queue_.size()) ? queue_[index].record : nullptr;
}

void DownloadJob::Run() {
    for (int index = 0; index < static_cast<int>(queue_.size()); ++index) {
        current_ = index;
        sink_.OnStep(kStepStarting, index);
        const Result result = RunItem(index);
        if (result.outcome == Outcome::kCancelled || cancelled_) return;
        if (result.outcome == Outcome::kDone) {
            sink_.OnStep(kStepFileDone, index);
        } else if (queue_[index].required || result.code == kFailEngineMissing) {
            EndJob(kStepFailed, result.code);
            return;
        } else {
            sink_.OnStep(kStepSkipped, index);
        }
    }
    EndJob(kStepAllDone, 0);
}

void DownloadJob::EndJob(DownloadStep step, int code) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (cancelled_) return;
        // Idle before anyone hears of the end: a close that follows must not
        // ask to stop a download that is over.
        state_ = DownloadState::kIdle;
    }
    sink_.OnStep(step, code);
}

DownloadJob::Result DownloadJob::RunItem(int index) {
    DownloadItem& item = queue_[index];
    if (!item.record) return {Outcome::kFailed, kFailNoLink};
    if (item.checkFirst) {
        sink_.OnChecking(index);
        const bool needed = item.checkFolder.empty() ? CheckLocalFile(*item.record, digest_)
                                                     : CheckFileInFolder(*item.record, item.checkFolder, digest_);
        if (cancelled_) return {Outcome::kCancelled, 0};
        if (!needed) return {Outcome::kDone, 0};
    }
    if (!engine_ || !engine_->Ready(wake_))
        return {cancelled_ ? Outcome::kCancelled : Outcome::kFailed, kFailEngineMissing};
    return RunLinks(index);
}

DownloadJob::Result DownloadJob::RunLinks(int index) {
    int code = kFailNoLink;
    for (const std::wstring& url : queue_[index].links) {
        if (url.empty()) continue;  // a link the catalogue could not name
        const Result result = RunLink(index, url);
        if (result.outcome != Outcome::kFailed) return result;
        code = result.code;
        if (code == kFailLocalFile) break;  // the folder is the problem, not the link
    }
    return {Outcome::kFailed, code};
}

DownloadJob::Result DownloadJob::RunLink(int index, const std::wstring& url) {
    COnlinefileinfo& record = *queue_[index].record;
    if (!SetTaskTexts(params_, url, record.fileName, settings_.folder)) return {Outcome::kFailed, kFailNoLink};
    record.state = kFileToDownload;
    if (!StartTask(params_)) return {cancelled_ ? Outcome::kCancelled : Outcome::kFailed, kFailNoLink};
    const Result result = PollTask(index, task_);
    EndTask();
    if (result.outcome == Outcome::kCancelled) DiscardPartialFile(record.fileName);
    return result;
}

bool DownloadJob::StartTask(const DownTaskParams& params) {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) return false;
    const uint32_t task = engine_->CreateTask(params);
    if (!task) return false;
    if (!engine_->StartTask(task)) {
        engine_->DeleteTask(task);
        return false;
    }
    task_ = task;
    ++generation_;
    polling_ = true;
    resumeFailed_ = false;
    return true;
}

// What a stopped download had saved: the bytes and the list of parts still
// missing, which the engine keeps after its task is deleted.
void DownloadJob::DiscardPartialFile(const std::wstring& fileName) const {
    const std::wstring partial = InFolder(settings_.folder, fileName) + kDownPartialSuffix;
    DeleteFileForced(partial.c_str());
    DeleteFileForced((partial + kDownRangesSuffix).c_str());
}

void DownloadJob::EndTask() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!task_) return;
    // Deleted before anything else starts: one engine task at a time. Its
    // partial file stays for the next attempt at the same file.
    engine_->StopTask(task_);
    engine_->DeleteTask(task_);
    task_ = 0;
    polling_ = false;
}

DownloadJob::Result DownloadJob::PollTask(int index, uint32_t task) {
    PollCounters counters;
    for (;;) {
        if (!WaitWhilePaused()) return {Outcome::kCancelled, 0};
        // A task that would not start again fails the link, unless it had
        // finished just before the pause (the engine does not restart those).
        const bool resumeFailed = TakeResumeFailure();
        unsigned generation;
        {
            std::lock_guard<std::mutex> guard(lock_);
            generation = generation_;
        }
        DownTaskInfo info;
        PrepareTaskInfo(info);
        const bool answered = engine_->QueryTask(task, info);
        if (resumeFailed && !(answered && info.status == kDownFinished)) return {Outcome::kFailed, kFailNoLink};
        Result result{Outcome::kFailed, 0};
        // An answer given across a pause or a resume belongs to the task as
        // it was: dropped, and asked again.
        const bool finished = answered && info.status == kDownFinished;
        if (PollStillCurrent(generation, finished) && Judge(index, answered, info, counters, result)) return result;
        if (cancelled_) return {Outcome::kCancelled, 0};
        WaitBetweenPolls(counters.nextWait ? counters.nextWait : settings_.pollMilliseconds);
        counters.nextWait = 0;
    }
}

// A finished answer that still counts ends pausing in the same step: a pause
// that came later would find a task that is over.
bool DownloadJob::PollStillCurrent(unsigned generation, bool finished) {
    std::lock_guard<std::mutex> guard(lock_);
    const bool current = !cancelled_ && state_ == DownloadState::kRunning && generation_ == generation;
    if (current && finished) polling_ = false;
    return current;
}

bool DownloadJob::TakeResumeFailure() {
    std::lock_guard<std::mutex> guard(lock_);
    const bool failed = resumeFailed_;
    resumeFailed_ = false;
    return failed;
}

// True when the poll decided the link's outcome (in `result`).
bool DownloadJob::Judge(int index, bool answered, const DownTaskInfo& info, PollCounters& counters,
                        Result& result) {
    result = {Outcome::kFailed, kFailStalled};
    if (!answered) return Stalled(counters);  // an engine that does not answer makes no progress
    switch (info.status) {
        case kDownFailed:
        case kDownStopped:  // stopped by no one here: the next link
            result = {Outcome::kFailed, info.code};
            return true;
        case kDownRunning:
            if (info.speed != 0) {
                ReportProgress(index, info);
                counters.stalled = 0;
                counters.nextWait = WaitBefore(info);
                return false;
            }
            if (Stalled(counters)) return true;
            ReportProgress(index, info);
            return false;
        case kDownFinished:
            result = FinishFile(index, info);
            return true;
        case kDownWaiting:
            if (!counters.sawWaiting) {
                counters.sawWaiting = true;
                counters.stalled = 0;
                return false;
            }
            return ++counters.stalled >= settings_.maxPollFailures;
        default:
            return false;
    }
}

// One more round without progress; true once the limit was already reached
// (the round after the limit ends the link).
bool DownloadJob::Stalled(PollCounters& counters) const {
    if (counters.stalled >= settings_.maxPollFailures) return true;
    ++counters.stalled;
    return false;
}

void DownloadJob::ReportProgress(int index, const DownTaskInfo& info) {
    DownloadProgress progress;
    progress.index = index;
    progress.totalBytes = info.totalBytes;
    progress.doneBytes = info.doneBytes;
    progress.speed = info.speed;
    const float fraction = info.fraction < 0 ? 0.0f : (info.fraction > 1 ? 1.0f : info.fraction);
    progress.percent = static_cast<int>(fraction * 100);
    if (info.speed && info.totalBytes >= info.doneBytes)
        progress.secondsLeft = static_cast<int64_t>((info.totalBytes - info.doneBytes) / info.speed);
    progress.connections = info.connections;
    progress.sources = info.sources;
    sink_.OnProgress(progress);
}

DownloadJob::Result DownloadJob::FinishFile(int index, const DownTaskInfo& info) {
    COnlinefileinfo& record = *queue_[index].record;
    const std::wstring name = FieldText(info.savedName);
    if (!filenames::IsSafeLocalFileName(name)) return {Outcome::kFailed, kFailBadFile};
    const std::wstring saved = InFolder(settings_.folder, name);
    const std::wstring target = LocalPath(record);
    if (_wcsicmp(saved.c_str(), target.c_str()) != 0) MoveFileTo(saved, target);
    if (!FileExists(target) || IsFolder(target)) return {Outcome::kFailed, kFailBadFile};
    if (!CatalogGivesDigest(record) && GetFileSize64(target) < kMinimumDownloadBytes) {
        DeleteFileForced(target.c_str());
        return {Outcome::kFailed, kFailBadFile};
    }
    sink_.OnVerifying(index);
    const bool verified = VerifyDownloaded(record, digest_);
    if (cancelled_) return {Outcome::kCancelled, 0};
    return {verified ? Outcome::kDone : Outcome::kFailed, verified ? info.code : kFailBadFile};
}

bool DownloadJob::WaitWhilePaused() {
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (cancelled_) return false;
            if (state_ != DownloadState::kPaused) return true;
        }
        // Waiting for the user; Resume and Cancel both wake the worker.
        WaitForSingleObject(wake_, INFINITE);
    }
}

// A transfer that will end before the next poll is asked again soon after
// its expected end, not a whole interval later. Only a poll that saw
// progress shortens the wait, so rounds without progress keep their length.
unsigned DownloadJob::WaitBefore(const DownTaskInfo& info) const {
    const unsigned interval = settings_.pollMilliseconds;
    if (!info.speed || !info.totalBytes || info.doneBytes >= info.totalBytes) return interval;
    const uint64_t expected = (info.totalBytes - info.doneBytes) * 1000 / info.speed + 20;
    return expected < interval ? static_cast<unsigned>(expected < 50 ? 50 : expected) : interval;
}

void DownloadJob::WaitBetweenPolls(unsigned milliseconds) {
    if (settings_.pollWait) settings_.pollWait(milliseconds);
    else WaitForSingleObject(wake_, milliseconds);
}
