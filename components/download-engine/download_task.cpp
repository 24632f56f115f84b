#include "download_task.h"

#include "core/catalog_text.h"
#include "speed_meter.h"

#include <curl/curl.h>

namespace down {

namespace {

constexpr wchar_t kPartialSuffix[] = L".vdpart";
constexpr int kMaxRestarts = 2;

std::wstring TextOf(const wchar_t* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::wstring(field, n);
}

void CopyText(const std::wstring& text, wchar_t* field, size_t capacity) {
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(field, n);
    field[n] = L'\0';
}

// UTF-8 with spaces and bytes above 0x7F percent-encoded, as curl expects.
std::string UrlForCurl(const std::wstring& url) {
    int n = WideCharToMultiByte(CP_UTF8, 0, url.c_str(), static_cast<int>(url.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, url.c_str(), static_cast<int>(url.size()), bytes.data(), n,
                            nullptr, nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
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
}

DownloadTask::~DownloadTask() { Stop(); }

bool DownloadTask::Valid() const {
    return !url_.empty() && core::IsSafeLocalFileName(fileName_) && finalPath_.size() > fileName_.size() + 1;
}

int DownloadTask::Start(const EngineSettings& engine) {
    std::lock_guard<std::mutex> control(controlLock_);
    int32_t status = status_;
    if (worker_.joinable()) {
        if (status == kDownRunning || status == kDownWaiting) return 1;
        worker_.join();
    }
    if (status == kDownFinished) return 0;
    TransferSettings settings;
    settings.url = UrlForCurl(url_);
    settings.connectTimeout = connectTimeout_;
    settings.userAgent = engine.userAgent;
    settings.trustFile = engine.trustFile;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        errorText_.clear();
    }
    stop_ = false;
    code_ = kDownOk;
    speed_ = 0;
    elapsedMs_ = 0;
    startTick_ = GetTickCount64();
    status_ = kDownWaiting;
    worker_ = std::thread(&DownloadTask::Run, this, std::move(settings));
    return 1;
}

void DownloadTask::Stop() {
    std::lock_guard<std::mutex> control(controlLock_);
    if (!worker_.joinable()) return;
    stop_ = true;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        if (current_) current_->Wake();
    }
    worker_.join();
    stop_ = false;
}

void DownloadTask::DiscardPartialFile() {
    std::lock_guard<std::mutex> control(controlLock_);
    if (!keepPartialOnDelete_ && !worker_.joinable()) DeleteFileW(partialPath_.c_str());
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
    uint64_t total = counters_.total;
    uint64_t done = counters_.done;
    info.totalBytes = total;
    info.doneBytes = done;
    float fraction = total ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
    if (status == kDownFinished) fraction = 1.0f;
    info.fraction = fraction > 1.0f ? 1.0f : fraction;
    bool active = status == kDownRunning || status == kDownWaiting;
    uint64_t elapsed = active ? GetTickCount64() - startTick_ : elapsedMs_.load();
    info.elapsedSeconds = static_cast<uint32_t>(elapsed / 1000);
    info.connections = status == kDownRunning ? 1 : 0;
    info.sources = 1;
    info.httpStatus = counters_.httpStatus;
    info.reconnectsUsed = reconnectsUsed_;
    info.speed = active ? speed_.load() : 0;
}

void DownloadTask::Run(TransferSettings settings) {
    PartialFile file;
    bool resume = resumeAllowed_ && FileSizeOf(partialPath_) > 0;
    if (!file.Open(partialPath_, resume)) {
        Fail(kDownLocalFileError, "the partial file cannot be opened");
        return;
    }
    counters_.done = file.Size();
    if (!resume) counters_.total = 0;
    reconnectsUsed_ = 0;
    bool ended = TransferLoop(file, settings);
    elapsedMs_ = GetTickCount64() - startTick_;
    if (!ended) {
        file.Close();
        speed_ = 0;
        status_ = kDownStopped;
    }
}

// Runs requests until the task ended (true) or was stopped (false).
bool DownloadTask::TransferLoop(PartialFile& file, TransferSettings& settings) {
    SpeedMeter meter;
    int restarts = 0;
    auto tick = [this, &meter] {
        if (counters_.receiving) status_ = kDownRunning;
        meter.Sample(GetTickCount64(), counters_.done);
        speed_ = meter.BytesPerSecond();
    };
    for (;;) {
        settings.offset = file.Size();
        settings.speedLimit = speedLimit_;
        HttpTransfer transfer(file, counters_);
        {
            std::lock_guard<std::mutex> guard(stateLock_);
            current_ = &transfer;
        }
        TransferResult r = transfer.Run(settings, stop_, tick);
        {
            std::lock_guard<std::mutex> guard(stateLock_);
            current_ = nullptr;
        }
        switch (r.end) {
        case TransferEnd::kStopped:
            return false;
        case TransferEnd::kFinished:
            return Complete(file);
        case TransferEnd::kLocalError:
            file.Close();
            Fail(kDownLocalFileError, "the file cannot be written");
            return true;
        case TransferEnd::kHttpError:
            file.Close();
            Fail(r.httpStatus, "HTTP " + std::to_string(r.httpStatus));
            return true;
        case TransferEnd::kRestartFromZero:
            if (++restarts > kMaxRestarts || !file.Truncate()) {
                file.Close();
                Fail(kDownTransportBase + static_cast<int32_t>(CURLE_RANGE_ERROR), "the server does not continue a partial file");
                return true;
            }
            counters_.done = 0;
            meter.Reset();
            continue;
        case TransferEnd::kTransportError:
            if (r.gotBody && reconnectsUsed_ < static_cast<int32_t>(reconnects_)) {
                ++reconnectsUsed_;
                if (!PauseBeforeReconnect()) return false;
                continue;
            }
            file.Close();
            Fail(kDownTransportBase + r.transportCode, r.errorText);
            return true;
        }
    }
}

// One second between a broken connection and the next request; the speed
// reads 0 meanwhile. False when a stop request came.
bool DownloadTask::PauseBeforeReconnect() {
    for (int i = 0; i < 10; ++i) {
        if (stop_) return false;
        Sleep(100);
        speed_ = 0;
    }
    return !stop_;
}

bool DownloadTask::Complete(PartialFile& file) {
    uint64_t size = file.Size();
    if (!file.Close() ||
        !MoveFileExW(partialPath_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        Fail(kDownLocalFileError, "the finished file cannot be renamed");
        return true;
    }
    counters_.done = size;
    counters_.total = size;
    speed_ = 0;
    code_ = kDownOk;
    status_ = kDownFinished;
    return true;
}

void DownloadTask::Fail(int32_t code, const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        errorText_ = text;
    }
    speed_ = 0;
    code_ = code;
    status_ = kDownFailed;
}

}  // namespace down
