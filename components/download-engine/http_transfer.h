// One HTTP(S) request of a task: from the given offset of the partial file
// to the end of the file, a failure, or a stop request.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "partial_file.h"

typedef void CURLM;

namespace down {

struct TransferSettings {
    std::string url;          // UTF-8
    uint64_t offset = 0;      // bytes already in the partial file
    uint32_t speedLimit = 0;  // bytes per second, 0 = unlimited
    uint32_t connectTimeout = 0;
    std::string userAgent;
    std::string trustFile;    // extra trusted certificates (PEM, UTF-8 path)
};

// Shared with the task: what a query reports while the request runs.
struct TransferCounters {
    std::atomic<uint64_t> total{0};
    std::atomic<uint64_t> done{0};
    std::atomic<int32_t> httpStatus{0};
    std::atomic<bool> receiving{false};  // a good response is being read
};

enum class TransferEnd { kFinished, kStopped, kHttpError, kTransportError, kLocalError, kRestartFromZero };

struct TransferResult {
    TransferEnd end = TransferEnd::kTransportError;
    int httpStatus = 0;
    int transportCode = 0;
    bool gotBody = false;  // at least one byte of the file arrived
    std::string errorText;
};

class HttpTransfer {
public:
    HttpTransfer(PartialFile& file, TransferCounters& counters) : file_(file), counters_(counters) {}

    // Blocks until the request ends; onTick runs about every 100 ms.
    TransferResult Run(const TransferSettings& settings, const std::atomic<bool>& stop,
                       const std::function<void()>& onTick);
    // Any thread: makes a running Run notice a stop request at once.
    void Wake();

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    size_t Header(const char* data, size_t length);
    size_t Write(const char* data, size_t length);
    bool CheckResponse();
    TransferResult Outcome(int curlCode, const std::atomic<bool>& stop, const char* errorText);

    PartialFile& file_;
    TransferCounters& counters_;
    void* easy_ = nullptr;
    uint64_t offset_ = 0;
    bool responseChecked_ = false;
    bool discardBody_ = false;
    int64_t rangeStart_ = -1;
    int64_t rangeTotal_ = -1;
    int httpError_ = 0;
    bool rangeMismatch_ = false;
    bool localError_ = false;
    bool gotBody_ = false;
    std::mutex multiLock_;
    CURLM* multi_ = nullptr;
};

}  // namespace down
