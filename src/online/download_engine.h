// What the download runner asks of a download engine: the six task calls.
// The program's engine is the library behind DownWrapper; tests give a
// scripted engine that answers polls from a script.
#pragma once
#include <windows.h>

#include <cstdint>

#include "download_records.h"

class DownWrapper;

class DownloadEngine {
public:
    virtual ~DownloadEngine() = default;
    // Makes the engine ready for its first task; the job's worker asks
    // before each download, so an engine that loads on first need does so
    // off the window's thread. False when it cannot be made ready, or when
    // `stop` is signalled while it waits.
    virtual bool Ready(HANDLE stop) {
        (void)stop;
        return true;
    }
    // 0 when the engine refused the task.
    virtual uint32_t CreateTask(const DownTaskParams& params) = 0;
    virtual bool StartTask(uint32_t task) = 0;
    virtual void StopTask(uint32_t task) = 0;
    // Also removes the task's partial file (the runner's records ask for it).
    virtual void DeleteTask(uint32_t task) = 0;
    virtual bool QueryTask(uint32_t task, DownTaskInfo& info) = 0;
};

// The application's engine, borrowed: the adapter never shuts it down (the
// application does, once, when it exits).
class WrapperDownloadEngine : public DownloadEngine {
public:
    explicit WrapperDownloadEngine(DownWrapper& wrapper) : wrapper_(wrapper) {}
    uint32_t CreateTask(const DownTaskParams& params) override;
    bool StartTask(uint32_t task) override;
    void StopTask(uint32_t task) override;
    void DeleteTask(uint32_t task) override;
    bool QueryTask(uint32_t task, DownTaskInfo& info) override;

private:
    DownWrapper& wrapper_;
};
