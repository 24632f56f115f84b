// One start of a task, on its worker thread: from opening the partial file
// to the finished file, a failure, or a stop request.
//
// A large file whose server hands out parts, and that one connection brings
// only slowly, is fetched in segments over several connections, each
// written at its own offset of the partial file. The parts still missing
// are kept in a file beside it, so a later start fetches only those. A
// connection that finishes its segment takes over half of the largest one
// still running.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connection_loop.h"
#include "http_transfer.h"
#include "missing_ranges.h"
#include "partial_file.h"
#include "speed_meter.h"

namespace down {

// What queries from other threads read while the run goes on.
struct TaskProgress {
    std::atomic<uint64_t> total{0};  // 0 while unknown
    std::atomic<uint64_t> done{0};
    std::atomic<int32_t> httpStatus{0};
    std::atomic<int32_t> connections{0};
    std::atomic<uint32_t> speed{0};
    std::atomic<int32_t> reconnectsUsed{0};
    std::atomic<bool> receiving{false};  // a good response is being read
};

struct RunSetup {
    std::wstring partialPath;
    std::wstring finalPath;
    std::wstring rangesPath;  // the missing parts of a segmented download
    TransferSettings transfer;
    uint32_t reconnects = 0;
    bool resumeAllowed = false;
};

struct RunEnd {
    enum Kind { kFinished, kFailed, kStopped } kind = kStopped;
    int32_t code = 0;
    std::string text;
};

class DownloadRun : private BodyReceiver {
public:
    // `status` turns to running once a good response is read.
    DownloadRun(const RunSetup& setup, TaskProgress& progress, std::atomic<int32_t>& status,
                const std::atomic<bool>& stop, const std::atomic<uint32_t>& speedLimit);
    ~DownloadRun();
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    RunEnd Execute();

private:
    struct Segment {
        uint64_t start = 0;
        uint64_t end = 0;  // exclusive; 0 while the length of the file is unknown
        std::unique_ptr<FileStream> stream;
        std::unique_ptr<HttpTransfer> transfer;  // the connection serving it
        uint64_t retryAt = 0;                     // a broken connection reopens then
        bool Complete() const { return end > 0 && stream->Position() >= end; }
    };

    bool Accept(HttpTransfer& transfer, const ResponseFacts& facts) override;
    bool Receive(HttpTransfer& transfer, const char* data, size_t count) override;
    bool AcceptWholeFileAnswer(Segment& segment, const ResponseFacts& facts);

    bool Open();
    Segment& AddSegment(uint64_t start, uint64_t end);
    Segment* SegmentOf(const HttpTransfer& transfer);
    bool Launch(Segment& segment);
    void Schedule();
    bool LaunchNextPiece();
    Segment* LargestRunning();
    bool SplitForAnotherConnection();
    bool WantSegments() const;
    bool SwitchToSegments();
    bool Handle(HttpTransfer& transfer, int curlCode, RunEnd& end);
    bool HandleBroken(Segment& segment, const TransferResult& r, RunEnd& end);
    bool ShortOfTotal(const Segment& segment) const;
    static TransferResult ShortAnswer(const TransferResult& finished);
    bool DropConnection();
    bool RestartFromZero(RunEnd& end);
    void EndAllTransfers();
    bool AllComplete() const;
    int Running() const;
    void Tick();
    void WarmUpTrustStore();
    bool SaveRanges();
    RunEnd Stopped();
    RunEnd Failed(int32_t code, const std::string& text);
    RunEnd Finished();

    RunSetup setup_;
    TaskProgress& progress_;
    std::atomic<int32_t>& status_;
    const std::atomic<bool>& stop_;
    const std::atomic<uint32_t>& speedLimit_;

    PartialFile file_;
    ConnectionLoop loop_;
    std::vector<std::unique_ptr<Segment>> segments_;
    std::vector<ByteRange> pending_;  // missing parts no segment covers yet, in order
    bool segmented_ = false;
    uint64_t rangesSince_ = 0;  // when a partial answer of known length came, 0 = none
    int wantedConnections_ = 1;
    int restarts_ = 0;
    uint64_t done_ = 0;
    SpeedMeter meter_;
    uint64_t lastTick_ = 0;
    uint64_t lastSave_ = 0;
    std::thread trustWarmUp_;
};

}  // namespace down
