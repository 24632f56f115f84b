// The download engine library, loaded at run time from the work folder.
// One wrapper per process (the application keeps it); windows create,
// start, stop, poll and delete tasks through it. A missing entry point is
// skipped: a skipped create or start counts as a failure for the caller.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "download_records.h"

class DownWrapper {
public:
    // Loads the library and resolves the eighteen entries in order. Null
    // when the library does not load; *error then holds the stored failure
    // text.
    static std::unique_ptr<DownWrapper> Load(const std::wstring& libraryPath, std::wstring* error);
    // Shuts the engine down (its task threads must end before the library
    // goes) and frees the library.
    virtual ~DownWrapper();
    DownWrapper(const DownWrapper&) = delete;
    DownWrapper& operator=(const DownWrapper&) = delete;

    // False when the entry is missing or the engine is not ready.
    bool Initialize();
    // Shuts the engine down; a second call does nothing, and the engine
    // wakes again for a later task (the destructor shuts it down for good).
    void Uninitialize();
    // 0 when the entry is missing or the engine refused the task.
    uint32_t CreateTask(const DownTaskParams& params);
    void DeleteTask(uint32_t task);
    bool StartTask(uint32_t task);
    void StopTask(uint32_t task);
    bool QueryTask(uint32_t task, DownTaskInfo& info);

    HMODULE module = nullptr;
    DownInitializeFn initialize = nullptr;
    DownUninitializeFn uninitialize = nullptr;
    DownCreateTaskFn createTask = nullptr;
    DownDeleteTaskFn deleteTask = nullptr;
    DownStartTaskFn startTask = nullptr;
    DownStartAllFn startAllTasks = nullptr;
    DownStopTaskFn stopTask = nullptr;
    DownStopAllFn stopAllTasks = nullptr;
    DownQueryTaskFn queryTask = nullptr;
    DownTaskCountFn taskCount = nullptr;
    DownSetSpeedLimitFn setSpeedLimit = nullptr;
    DownVersionFn version = nullptr;
    DownSetTrustFileFn setTrustFile = nullptr;
    DownTaskUrlFn taskUrl = nullptr;
    DownTaskErrorFn taskError = nullptr;
    DownSetUserAgentFn setUserAgent = nullptr;
    DownDeleteAllFn deleteAllTasks = nullptr;
    DownIsInitializedFn isInitialized = nullptr;

private:
    DownWrapper() = default;
    void Resolve();
};

// Makes the application's engine ready on first need: loads the library
// from the work folder and initialises it. True when `engine` holds a ready
// wrapper afterwards; on failure `engine` stays empty.
bool EnsureDownloadEngine(std::unique_ptr<DownWrapper>& engine, const std::wstring& workDir);

// The task record as a window keeps it: zeroed, with the engine's five
// fixed values (no speed limit, default connect time, 5 reconnects, partial
// file removed with the task, resume allowed).
void PrepareTaskParams(DownTaskParams& params);
// Copies the three texts in; false (record unchanged) when one does not fit.
bool SetTaskTexts(DownTaskParams& params, const std::wstring& url, const std::wstring& fileName,
                  const std::wstring& folder);
// The information record before the first query: zeroed, status stopped.
void PrepareTaskInfo(DownTaskInfo& info);
