// One download: the address, the target file and a worker thread that runs
// requests until the file is complete, fails, or the task is stopped. All
// public operations may be called from any thread.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "download_run.h"
#include "download_records.h"

namespace down {

struct EngineSettings {
    std::string userAgent;
    std::string trustFile;  // UTF-8 path of extra trusted certificates
};

class DownloadTask {
public:
    explicit DownloadTask(const DownTaskParams& params);
    ~DownloadTask();
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    // False when the address is empty or the file name would leave the folder.
    bool Valid() const;
    // 1 when the task runs afterwards (also when it already ran).
    int Start(const EngineSettings& settings);
    // Returns once the worker has ended; the partial file stays for a resume.
    void Stop();
    void Query(DownTaskInfo& info) const;
    void SetSpeedLimit(uint32_t bytesPerSecond);
    // Called after Stop when the task is deleted.
    void DiscardPartialFile();
    const std::wstring& Url() const { return url_; }
    std::string ErrorText() const;
    int32_t Status() const { return status_; }

private:
    void Run(RunSetup setup);
    void Fail(int32_t code, const std::string& text);

    std::wstring url_;
    std::wstring fileName_;
    std::wstring finalPath_;
    std::wstring partialPath_;
    std::wstring rangesPath_;
    uint32_t connectTimeout_;
    uint32_t reconnects_;
    bool keepPartialOnDelete_;
    bool resumeAllowed_;

    std::mutex controlLock_;  // serialises Start, Stop and discarding
    mutable std::mutex stateLock_;
    std::thread worker_;
    std::string errorText_;
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> speedLimit_;
    std::atomic<int32_t> status_{kDownStopped};
    std::atomic<int32_t> code_{kDownOk};
    std::atomic<uint64_t> startTick_{0};
    std::atomic<uint64_t> elapsedMs_{0};
    TaskProgress progress_;
};

}  // namespace down
