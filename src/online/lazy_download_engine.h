// An engine made on first need, on the thread that needs it. The download
// job's worker asks Ready() before its first task, so a load that waits
// (for the unpacked library, up to minutes on a slow disk) never holds up a
// window; a page only makes this wrapper.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "online/download_engine.h"

class LazyDownloadEngine : public DownloadEngine {
public:
    // Gives the engine, or null when it cannot be made (or `stop` was
    // signalled while it waited). Called again after a null.
    using Loader = std::function<std::unique_ptr<DownloadEngine>(HANDLE stop)>;
    explicit LazyDownloadEngine(Loader load) : load_(std::move(load)) {}

    bool Ready(HANDLE stop) override;
    // Before Ready() succeeded: no task is made, started or found.
    uint32_t CreateTask(const DownTaskParams& params) override;
    bool StartTask(uint32_t task) override;
    void StopTask(uint32_t task) override;
    void DeleteTask(uint32_t task) override;
    bool QueryTask(uint32_t task, DownTaskInfo& info) override;

private:
    Loader load_;
    std::mutex loading_;
    std::unique_ptr<DownloadEngine> engine_;
    std::atomic<DownloadEngine*> ready_{nullptr};
};
