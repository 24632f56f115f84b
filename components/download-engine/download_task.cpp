/*
 * Wraps one download for callers on any thread. The constructor copies the fixed-size
 * wide-character fields of the params into strings and derives the final, partial and ranges paths
 * from them. Start builds a RunSetup and starts Run on a worker thread; Run drives a DownloadRun
 * and turns its RunEnd into status, code and error text. Stop sets the stop flag and joins the
 * worker. controlLock_ keeps Start, Stop and DiscardPartialFile from overlapping, stateLock_
 * guards only the error text, and Query reads the atomics without a lock.
 */
#include "download_task.h"

#include "safe_file_name.h"

namespace down {

namespace {

constexpr const wchar_t* kPartialSuffix = kDownPartialSuffix;
constexpr const wchar_t* kRangesSuffix = kDownRangesSuffix;

std::wstring TextOf(const wchar_t* field, size_t capacity) {
    // Stops at the first zero or at capacity, so a field filled to the end without a terminator
    // still yields all of it.
    size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::wstring(field, n);
}

void CopyText(const std::wstring& text, wchar_t* field, size_t capacity) {
    // One slot is kept for the terminator; for example, 10 characters into a capacity of 8 copies
    // 7 and writes the zero at index 7.
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(field, n);
    field[n] = L'\0';
}

// UTF-8 with spaces and bytes above 0x7F percent-encoded, as curl expects.
std::string UrlForCurl(const std::wstring& url) {
    // With no buffer the call returns the byte count needed; 0 for an empty address or on failure,
    // which leaves bytes empty.
    int n = WideCharToMultiByte(CP_UTF8, 0, url.c_str(), static_cast<int>(url.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, url.c_str(), static_cast<int>(url.size()), bytes.data(), n,
                            nullptr, nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // For example, é becomes the UTF-8 bytes C3 A9 and then "%C3%A9", and a space becomes
        // "%20"; other ASCII characters, '%' included, pass through unchanged.
        if (c > 0x7F || c == ' ') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

DownloadTask::DownloadTask(const DownTaskParams& p)
    : url_(TextOf(p.url, std::size(p.url))),
      fileName_(TextOf(p.fileName, std::size(p.fileName))),
      connectTimeout_(p.connectTimeout),
      reconnects_(p.reconnects),
      keepPartialOnDelete_(p.keepPartialOnDelete != 0),
      resumeAllowed_(p.resumeAllowed != 0),
      speedLimit_(p.speedLimit) {
    std::wstring folder = TextOf(p.folder, std::size(p.folder));
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    finalPath_ = folder + L"\\" + fileName_;
    partialPath_ = finalPath_ + kPartialSuffix;
    rangesPath_ = partialPath_ + kRangesSuffix;
}

DownloadTask::~DownloadTask() { Stop(); }

bool DownloadTask::Valid() const {
    // The length check fails when the trimmed folder was empty, because the path is then only a
    // backslash and the name.
    return !url_.empty() && filenames::IsSafeLocalFileName(fileName_) && finalPath_.size() > fileName_.size() + 1;
}

int DownloadTask::Start(const EngineSettings& engine) {
    std::lock_guard<std::mutex> control(controlLock_);
    int32_t status = status_;
    // A worker that has already ended is joined here before a new one starts; a running or waiting
    // one makes Start return 1 without a second thread.
    if (worker_.joinable()) {
        if (status == kDownRunning || status == kDownWaiting) return 1;
        worker_.join();
    }
    if (status == kDownFinished) return 0;
    RunSetup setup;
    setup.partialPath = partialPath_;
    setup.finalPath = finalPath_;
    setup.rangesPath = rangesPath_;
    setup.transfer.url = UrlForCurl(url_);
    setup.transfer.connectTimeout = connectTimeout_;
    setup.transfer.userAgent = engine.userAgent;
    setup.transfer.trustFile = engine.trustFile;
    setup.reconnects = reconnects_;
    setup.resumeAllowed = resumeAllowed_;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        errorText_.clear();
    }
    stop_ = false;
    code_ = kDownOk;
    progress_.speed = 0;
    elapsedMs_ = 0;
    startTick_ = GetTickCount64();
    // Set before the thread starts, so a Start that comes right after returns 1 and does not wait
    // on the join; the run turns it to running once a good response is read.
    status_ = kDownWaiting;
    worker_ = std::thread(&DownloadTask::Run, this, std::move(setup));
    return 1;
}

void DownloadTask::Stop() {
    std::lock_guard<std::mutex> control(controlLock_);
    if (!worker_.joinable()) return;
    stop_ = true;
    // Blocks until the run's loop sees stop_ and returns.
    worker_.join();
    stop_ = false;
}

void DownloadTask::DiscardPartialFile() {
    std::lock_guard<std::mutex> control(controlLock_);
    // Nothing is deleted while a worker thread is still joinable, even one that has ended but has
    // not been joined.
    if (keepPartialOnDelete_ || worker_.joinable()) return;
    DeleteFileW(partialPath_.c_str());
    DeleteFileW(rangesPath_.c_str());
}

void DownloadTask::SetSpeedLimit(uint32_t bytesPerSecond) { speedLimit_ = bytesPerSecond; }

std::string DownloadTask::ErrorText() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return errorText_;
}

void DownloadTask::Query(DownTaskInfo& info) const {
    int32_t status = status_;
    info.status = status;
    info.code = code_;
    CopyText(fileName_, info.savedName, std::size(info.savedName));
    CopyText(fileName_ + kPartialSuffix, info.partialName, std::size(info.partialName));
    uint64_t total = progress_.total;
    uint64_t done = progress_.done;
    info.totalBytes = total;
    info.doneBytes = done;
    // For example, 50 bytes done of 200 gives 0.25; an unknown total of 0 gives 0, and done beyond
    // total is capped at 1.
    float fraction = total ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
    if (status == kDownFinished) fraction = 1.0f;
    info.fraction = fraction > 1.0f ? 1.0f : fraction;
    bool active = status == kDownRunning || status == kDownWaiting;
    uint64_t elapsed = active ? GetTickCount64() - startTick_ : elapsedMs_.load();
    info.elapsedSeconds = static_cast<uint32_t>(elapsed / 1000);
    info.connections = status == kDownRunning ? progress_.connections.load() : 0;
    info.sources = 1;
    info.httpStatus = progress_.httpStatus;
    info.reconnectsUsed = progress_.reconnectsUsed;
    info.speed = active ? progress_.speed.load() : 0;
}

void DownloadTask::Run(RunSetup setup) {
    DownloadRun run(setup, progress_, status_, stop_, speedLimit_);
    RunEnd end = run.Execute();
    // Stored before the status changes, so a Query that sees the end status reads the final time.
    elapsedMs_ = GetTickCount64() - startTick_;
    progress_.speed = 0;
    switch (end.kind) {
    case RunEnd::kFinished:
        code_ = kDownOk;
        status_ = kDownFinished;
        break;
    case RunEnd::kFailed:
        Fail(end.code, end.text);
        break;
    case RunEnd::kStopped:
        status_ = kDownStopped;
        break;
    }
}

void DownloadTask::Fail(int32_t code, const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        errorText_ = text;
    }
    progress_.speed = 0;
    code_ = code;
    status_ = kDownFailed;
}

}  // namespace down
