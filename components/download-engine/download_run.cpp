#include "download_run.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "download_records.h"
#include "trust_store.h"

namespace down {

namespace {

constexpr int kMaxRestarts = 2;
// A file of at least kSegmentedFrom is fetched in segments when one
// connection brings less than kOneConnectionEnough after the first
// kJudgeAfterMs, and enough is left for the other connections. More
// connections help where each one is held back (by the server or a long
// way); where one is fast, more only cost processor time (measured on
// 127.0.0.1: four connections 30% slower than one).
constexpr uint64_t kSegmentedFrom = 64ull << 20;
constexpr uint64_t kWorthSplitting = 16ull << 20;
constexpr uint32_t kOneConnectionEnough = 32u << 20;
constexpr uint64_t kJudgeAfterMs = 1000;
constexpr int kSegmentConnections = 4;
// Connections take the missing parts front to back in pieces of this size,
// so all of them write close to the end of what is already written: on
// NTFS a write past that end first fills the gap with zeros. At the end a
// running piece is halved for a free connection while both halves stay at
// least kSmallestPiece long.
constexpr uint64_t kPieceBytes = 16ull << 20;
constexpr uint64_t kSmallestPiece = 4ull << 20;
constexpr uint32_t kWaitMs = 50;
constexpr uint64_t kTickMs = 50;
constexpr uint64_t kSaveEveryMs = 1000;
constexpr uint64_t kReconnectPauseMs = 1000;

}  // namespace

DownloadRun::DownloadRun(const RunSetup& setup, TaskProgress& progress, std::atomic<int32_t>& status,
                         const std::atomic<bool>& stop, const std::atomic<uint32_t>& speedLimit)
    : setup_(setup), progress_(progress), status_(status), stop_(stop), speedLimit_(speedLimit) {}

DownloadRun::~DownloadRun() {
    EndAllTransfers();
    if (trustWarmUp_.joinable()) trustWarmUp_.join();
}

// Over TLS the trusted certificates are read while the partial file is
// opened and the connection made; the first handshake takes them from there.
void DownloadRun::WarmUpTrustStore() {
    if (_strnicmp(setup_.transfer.url.c_str(), "https:", 6) != 0) return;
    trustWarmUp_ = std::thread([trustFile = setup_.transfer.trustFile] { X509_STORE_free(SharedTrustStore(trustFile)); });
}

RunEnd DownloadRun::Execute() {
    if (!loop_.Ready()) return Failed(kDownTransportBase + static_cast<int32_t>(CURLE_OUT_OF_MEMORY), "out of memory");
    WarmUpTrustStore();
    if (!Open()) return Failed(kDownLocalFileError, "the partial file cannot be opened");
    progress_.reconnectsUsed = 0;
    RunEnd end;
    for (;;) {
        if (stop_) return Stopped();
        if (AllComplete()) return Finished();
        Schedule();
        if (Running() == 0 && std::none_of(segments_.begin(), segments_.end(), [](const auto& s) {
                return !s->Complete() && s->retryAt > 0;
            }))
            return Failed(kDownTransportBase + static_cast<int32_t>(CURLE_OUT_OF_MEMORY),
                          "the transfer library cannot start a request");
        for (auto [transfer, code] : loop_.Serve(kWaitMs))
            if (!Handle(*transfer, code, end)) return end;
        Tick();
        if (WantSegments() && !SwitchToSegments())
            return Failed(kDownLocalFileError, "the file cannot be written");
    }
}

// A list of missing parts beside a partial file of the full length is a
// segmented download to go on with; otherwise the partial file is
// continued at its end, or started over.
bool DownloadRun::Open() {
    MissingRanges saved;
    bool segmentsSaved = setup_.resumeAllowed && LoadMissingRanges(setup_.rangesPath, saved) &&
                         FileSizeOf(setup_.partialPath) == saved.total;
    if (segmentsSaved) {
        if (!file_.Open(setup_.partialPath, true)) return false;
        segmented_ = true;
        wantedConnections_ = kSegmentConnections;
        done_ = saved.total;
        for (const ByteRange& r : saved.ranges) done_ -= r.to - r.from;
        pending_ = saved.ranges;
        progress_.total = saved.total;
    } else {
        DeleteFileW(setup_.rangesPath.c_str());
        bool resume = setup_.resumeAllowed && FileSizeOf(setup_.partialPath) > 0;
        if (!file_.Open(setup_.partialPath, resume)) return false;
        AddSegment(file_.Length(), 0);
        done_ = file_.Length();
        if (!resume) progress_.total = 0;
    }
    progress_.done = done_;
    return true;
}

DownloadRun::Segment& DownloadRun::AddSegment(uint64_t start, uint64_t end) {
    auto segment = std::make_unique<Segment>();
    segment->start = start;
    segment->end = end;
    segment->stream = std::make_unique<FileStream>(file_.Writer(), start);
    segments_.push_back(std::move(segment));
    return *segments_.back();
}

DownloadRun::Segment* DownloadRun::SegmentOf(const HttpTransfer& transfer) {
    for (auto& s : segments_)
        if (s->transfer.get() == &transfer) return s.get();
    return nullptr;
}

bool DownloadRun::Launch(Segment& segment) {
    TransferSettings settings = setup_.transfer;
    settings.speedLimit = speedLimit_ / static_cast<uint32_t>(wantedConnections_);
    if (speedLimit_ > 0 && settings.speedLimit == 0) settings.speedLimit = 1;
    segment.retryAt = 0;
    BodyReceiver& receiver = *this;
    segment.transfer = std::make_unique<HttpTransfer>(receiver, progress_.httpStatus);
    if (!segment.transfer->Prepare(settings, segment.stream->Position(), segment.end) ||
        !loop_.Add(*segment.transfer)) {
        segment.transfer.reset();
        return false;
    }
    return true;
}

// Gives free connections to segments without one, then to the next piece
// of the missing parts, then to halves of the largest running segments.
void DownloadRun::Schedule() {
    uint64_t now = GetTickCount64();
    int running = Running();
    for (auto& s : segments_) {
        if (running >= wantedConnections_) return;
        if (!s->transfer && !s->Complete() && s->retryAt <= now && Launch(*s)) ++running;
    }
    while (segmented_ && running < wantedConnections_ && (LaunchNextPiece() || SplitForAnotherConnection()))
        ++running;
}

bool DownloadRun::LaunchNextPiece() {
    if (pending_.empty()) return false;
    ByteRange& next = pending_.front();
    uint64_t end = next.to - next.from > kPieceBytes ? next.from + kPieceBytes : next.to;
    Segment& piece = AddSegment(next.from, end);
    next.from = end;
    if (next.from == next.to) pending_.erase(pending_.begin());
    return Launch(piece);
}

DownloadRun::Segment* DownloadRun::LargestRunning() {
    Segment* largest = nullptr;
    uint64_t most = 0;
    for (auto& s : segments_) {
        if (!s->transfer || s->end == 0) continue;
        uint64_t left = s->end - s->stream->Position();
        if (left > most) {
            most = left;
            largest = s.get();
        }
    }
    return most >= 2 * kSmallestPiece ? largest : nullptr;
}

bool DownloadRun::SplitForAnotherConnection() {
    if (!pending_.empty()) return false;
    Segment* victim = LargestRunning();
    if (!victim) return false;
    uint64_t position = victim->stream->Position();
    uint64_t middle = position + (victim->end - position) / 2;
    Segment& half = AddSegment(middle, victim->end);
    victim->end = middle;
    victim->transfer->LimitTo(middle);
    return Launch(half);
}

bool DownloadRun::WantSegments() const {
    if (segmented_ || rangesSince_ == 0 || speedLimit_ != 0 || segments_.size() != 1) return false;
    const Segment& only = *segments_.front();
    uint64_t total = progress_.total;
    return only.transfer && total >= kSegmentedFrom && total > only.stream->Position() &&
           total - only.stream->Position() >= kWorthSplitting &&
           GetTickCount64() - rangesSince_ >= kJudgeAfterMs && meter_.BytesPerSecond() < kOneConnectionEnough;
}

// The list of missing parts is written before the file takes its full
// length, so a partial file of that length never stands without it.
bool DownloadRun::SwitchToSegments() {
    Segment& first = *segments_.front();
    uint64_t total = progress_.total;
    first.end = std::min(total, first.stream->Position() + kPieceBytes);
    if (first.transfer) first.transfer->LimitTo(first.end);
    if (first.end < total) pending_.push_back(ByteRange{first.end, total});
    segmented_ = true;
    if (!SaveRanges() || !file_.Reserve(progress_.total)) return false;
    wantedConnections_ = kSegmentConnections;
    return true;
}

bool DownloadRun::Accept(HttpTransfer& transfer, const ResponseFacts& facts) {
    Segment* segment = SegmentOf(transfer);
    if (!segment) return false;
    if (segmented_) {
        // Every request asks for a part: the answer must be that part of the same file.
        if (facts.status != 206 || facts.rangeTotal != static_cast<int64_t>(progress_.total.load())) return false;
        status_ = kDownRunning;
        return true;
    }
    if (facts.status != 206) return AcceptWholeFileAnswer(*segment, facts);
    uint64_t from = segment->stream->Position();
    uint64_t total = facts.rangeTotal >= 0 ? static_cast<uint64_t>(facts.rangeTotal)
                                           : (facts.length >= 0 ? from + static_cast<uint64_t>(facts.length) : 0);
    progress_.total = total;
    progress_.receiving = true;
    status_ = kDownRunning;
    // The server hands out parts of a file of known length.
    if (facts.rangeTotal > 0) rangesSince_ = GetTickCount64();
    return true;
}

// The whole file, whatever was asked: the partial file starts over.
bool DownloadRun::AcceptWholeFileAnswer(Segment& segment, const ResponseFacts& facts) {
    if (segment.stream->Position() > 0) {
        segment.stream.reset();
        if (!file_.Truncate()) return false;
        segment.start = 0;
        segment.stream = std::make_unique<FileStream>(file_.Writer(), 0);
        done_ = 0;
        progress_.done = 0;
    }
    progress_.total = facts.length >= 0 ? static_cast<uint64_t>(facts.length) : 0;
    progress_.receiving = true;
    status_ = kDownRunning;
    return true;
}

bool DownloadRun::Receive(HttpTransfer& transfer, const char* data, size_t count) {
    Segment* segment = SegmentOf(transfer);
    if (!segment || !segment->stream->Append(data, count)) return false;
    done_ += count;
    progress_.done = done_;
    return true;
}

// False when the run ended; `end` then says how.
bool DownloadRun::Handle(HttpTransfer& transfer, int curlCode, RunEnd& end) {
    Segment* segment = SegmentOf(transfer);
    if (!segment) return true;
    TransferResult r = transfer.Finish(curlCode);
    segment->transfer.reset();
    switch (r.end) {
    case TransferEnd::kFinished:
        if (!segmented_) {
            // An answer that ended short of the file's known length, as a
            // server that caps each range sends it, was broken off.
            if (ShortOfTotal(*segment)) return HandleBroken(*segment, ShortAnswer(r), end);
            segment->end = segment->stream->Position();
        }
        segment->stream->Flush();
        return true;
    case TransferEnd::kLocalError:
        end = Failed(kDownLocalFileError, "the file cannot be written");
        return false;
    case TransferEnd::kRefused:
        // One server behind the address may hand out no parts while the
        // others do, which keep checking each answer.
        if (DropConnection()) return true;
        return RestartFromZero(end);
    case TransferEnd::kHttpError:
        // The server may take fewer connections.
        if (DropConnection()) return true;
        end = Failed(r.httpStatus, "HTTP " + std::to_string(r.httpStatus));
        return false;
    case TransferEnd::kTransportError:
        return HandleBroken(*segment, r, end);
    }
    return true;
}

bool DownloadRun::ShortOfTotal(const Segment& segment) const {
    uint64_t total = progress_.total;
    return total > 0 && segment.stream->Position() < total;
}

TransferResult DownloadRun::ShortAnswer(const TransferResult& finished) {
    TransferResult r = finished;
    r.end = TransferEnd::kTransportError;
    r.transportCode = CURLE_PARTIAL_FILE;
    r.errorText = "the answer ended before the end of the file";
    return r;
}

// A connection broke: after a pause it reopens where it stopped while
// reconnects are left, or the other connections go on without it.
bool DownloadRun::HandleBroken(Segment& segment, const TransferResult& r, RunEnd& end) {
    if (r.gotBody && progress_.reconnectsUsed < static_cast<int32_t>(setup_.reconnects)) {
        ++progress_.reconnectsUsed;
        segment.retryAt = GetTickCount64() + kReconnectPauseMs;
        return true;
    }
    if (DropConnection()) return true;
    end = Failed(kDownTransportBase + r.transportCode, r.errorText);
    return false;
}

// In a segmented download a failed connection is not reopened while
// others run; its segment waits for the next free one. False when it was
// the last one.
bool DownloadRun::DropConnection() {
    if (!segmented_ || Running() == 0) return false;
    wantedConnections_ = std::max(1, wantedConnections_ - 1);
    return true;
}

// The server answered with other bytes than those asked for: the partial
// file cannot be continued and starts over on one connection.
bool DownloadRun::RestartFromZero(RunEnd& end) {
    EndAllTransfers();
    segments_.clear();
    pending_.clear();
    DeleteFileW(setup_.rangesPath.c_str());
    segmented_ = false;
    rangesSince_ = 0;
    wantedConnections_ = 1;
    if (++restarts_ > kMaxRestarts || !file_.Truncate()) {
        end = Failed(kDownTransportBase + static_cast<int32_t>(CURLE_RANGE_ERROR),
                     "the server does not continue a partial file");
        return false;
    }
    AddSegment(0, 0);
    done_ = 0;
    progress_.done = 0;
    meter_.Reset();
    return true;
}

void DownloadRun::EndAllTransfers() {
    for (auto& s : segments_) {
        if (!s->transfer) continue;
        loop_.Remove(*s->transfer);
        s->transfer.reset();
    }
    progress_.receiving = false;
}

bool DownloadRun::AllComplete() const {
    return pending_.empty() && std::all_of(segments_.begin(), segments_.end(), [](const auto& s) { return s->Complete(); });
}

int DownloadRun::Running() const {
    return static_cast<int>(
        std::count_if(segments_.begin(), segments_.end(), [](const auto& s) { return s->transfer != nullptr; }));
}

void DownloadRun::Tick() {
    uint64_t now = GetTickCount64();
    if (now - lastTick_ < kTickMs) return;
    lastTick_ = now;
    int receiving = static_cast<int>(std::count_if(segments_.begin(), segments_.end(), [](const auto& s) {
        return s->transfer && s->transfer->Receiving();
    }));
    progress_.receiving = receiving > 0;
    progress_.connections = receiving;
    if (receiving > 0) status_ = kDownRunning;
    meter_.Sample(now, done_);
    // While every connection waits to reopen, nothing arrives.
    progress_.speed = Running() > 0 ? meter_.BytesPerSecond() : 0;
    if (segmented_ && now - lastSave_ >= kSaveEveryMs) SaveRanges();
}

// The parts not yet on disk, as far as the writer has got.
bool DownloadRun::SaveRanges() {
    lastSave_ = GetTickCount64();
    MissingRanges missing;
    missing.total = progress_.total;
    for (const auto& s : segments_) {
        uint64_t written = s->stream->Written();
        if (written < s->end) missing.ranges.push_back(ByteRange{written, s->end});
    }
    missing.ranges.insert(missing.ranges.end(), pending_.begin(), pending_.end());
    std::sort(missing.ranges.begin(), missing.ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.from < b.from; });
    return SaveMissingRanges(setup_.rangesPath, missing);
}

RunEnd DownloadRun::Stopped() {
    EndAllTransfers();
    for (auto& s : segments_) s->stream->Flush();
    file_.Close();
    if (segmented_) SaveRanges();
    progress_.speed = 0;
    progress_.connections = 0;
    return RunEnd{RunEnd::kStopped, 0, ""};
}

RunEnd DownloadRun::Failed(int32_t code, const std::string& text) {
    Stopped();
    return RunEnd{RunEnd::kFailed, code, text};
}

RunEnd DownloadRun::Finished() {
    EndAllTransfers();
    for (auto& s : segments_) s->stream->Flush();
    uint64_t size = segmented_ ? progress_.total.load() : segments_.front()->stream->Position();
    if (!file_.Close() || !MoveFileExW(setup_.partialPath.c_str(), setup_.finalPath.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return Failed(kDownLocalFileError, "the finished file cannot be renamed");
    DeleteFileW(setup_.rangesPath.c_str());
    progress_.done = size;
    progress_.total = size;
    progress_.speed = 0;
    progress_.connections = 0;
    return RunEnd{RunEnd::kFinished, kDownOk, ""};
}

}  // namespace down
