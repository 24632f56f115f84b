/*
 * Loads the download engine library by path, binds its entry points by stored names into the
 * wrapper's function pointers, and offers calls that treat an absent entry as a refusal.
 * EnsureDownloadEngine builds the process's wrapper on first need and keeps it only once
 * Initialize succeeds. The record helpers fill the engine's fixed-size records: params zeroed with
 * fixed values, then the texts copied in, and info zeroed before a query.
 */
#include "online/down_wrapper.h"

#include "base/text_store.h"

#include <cstring>
#include <cwchar>

namespace {

template <typename Fn>
void ResolveEntry(HMODULE module, const char* stored, Fn& entry) {
    // An entry the library does not export leaves the pointer null, which each call below checks;
    // the cast through void* turns the FARPROC into the typed pointer.
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, GetTextA(stored))));
}

template <size_t N>
bool CopyField(const std::wstring& text, wchar_t (&field)[N]) {
    // The text and its terminating NUL must fit, so a 3-character text needs N of at least 4;
    // zeroing first leaves every later character NUL.
    if (text.size() >= N) return false;
    std::memset(field, 0, sizeof(field));
    text.copy(field, text.size());
    return true;
}

}  // namespace

std::unique_ptr<DownWrapper> DownWrapper::Load(const std::wstring& libraryPath, std::wstring* error) {
    HMODULE module = LoadLibraryW(libraryPath.c_str());
    if (!module) {
        if (error) *error = GetText(lit::kDownEngineLoadFailed);
        return nullptr;
    }
    std::unique_ptr<DownWrapper> wrapper(new DownWrapper());
    wrapper->module = module;
    // Resolving cannot fail: entries not found stay null, so a loaded wrapper may still refuse
    // Initialize.
    wrapper->Resolve();
    return wrapper;
}

void DownWrapper::Resolve() {
    ResolveEntry(module, lita::kDownEntryInitialize, initialize);
    ResolveEntry(module, lita::kDownEntryUninitialize, uninitialize);
    ResolveEntry(module, lita::kDownEntryCreateTask, createTask);
    ResolveEntry(module, lita::kDownEntryDeleteTask, deleteTask);
    ResolveEntry(module, lita::kDownEntryStartTask, startTask);
    ResolveEntry(module, lita::kDownEntryStartAll, startAllTasks);
    ResolveEntry(module, lita::kDownEntryStopTask, stopTask);
    ResolveEntry(module, lita::kDownEntryStopAll, stopAllTasks);
    ResolveEntry(module, lita::kDownEntryQueryTask, queryTask);
    ResolveEntry(module, lita::kDownEntryTaskCount, taskCount);
    ResolveEntry(module, lita::kDownEntrySetSpeedLimit, setSpeedLimit);
    ResolveEntry(module, lita::kDownEntryVersion, version);
    ResolveEntry(module, lita::kDownEntrySetTrustFile, setTrustFile);
    ResolveEntry(module, lita::kDownEntryTaskUrl, taskUrl);
    ResolveEntry(module, lita::kDownEntryTaskError, taskError);
    ResolveEntry(module, lita::kDownEntrySetUserAgent, setUserAgent);
    ResolveEntry(module, lita::kDownEntryDeleteAll, deleteAllTasks);
    ResolveEntry(module, lita::kDownEntryIsInitialized, isInitialized);
}

DownWrapper::~DownWrapper() {
    if (!module) return;
    // Task threads run inside the library; they must end before it is freed.
    if (uninitialize) uninitialize();
    FreeLibrary(module);
}

bool DownWrapper::Initialize() { return initialize && initialize() != 0; }

void DownWrapper::Uninitialize() {
    if (uninitialize) uninitialize();
}

uint32_t DownWrapper::CreateTask(const DownTaskParams& params) { return createTask ? createTask(&params) : 0; }

void DownWrapper::DeleteTask(uint32_t task) {
    if (deleteTask) deleteTask(task);
}

bool DownWrapper::StartTask(uint32_t task) { return startTask && startTask(task) != 0; }

void DownWrapper::StopTask(uint32_t task) {
    if (stopTask) stopTask(task);
}

bool DownWrapper::QueryTask(uint32_t task, DownTaskInfo& info) { return queryTask && queryTask(task, &info) != 0; }

bool EnsureDownloadEngine(std::unique_ptr<DownWrapper>& engine, const std::wstring& workDir) {
    // An existing wrapper is returned as it is; after a failure `engine` stays empty, so the next
    // call tries the load again.
    if (engine) return true;
    std::wstring path = workDir;
    // A separator is added only when the folder is not empty and does not already end in a
    // backslash.
    if (!path.empty() && path.back() != L'\\') path += GetText(lit::kPathSeparator);
    path += GetText(lit::kDownEngineLibrary);
    wchar_t line[600];
    swprintf(line, 600, GetText(lit::kDownEnginePathLog), path.c_str());
    OutputDebugStringW(line);
    std::unique_ptr<DownWrapper> wrapper = DownWrapper::Load(path, nullptr);
    // A wrapper whose Initialize fails is destroyed on return, which calls uninitialize and frees
    // the library.
    if (!wrapper || !wrapper->Initialize()) return false;
    engine = std::move(wrapper);
    return true;
}

void PrepareTaskParams(DownTaskParams& params) {
    std::memset(&params, 0, sizeof(params));
    params.speedLimit = 0;
    params.connectTimeout = 0;
    params.reconnects = 5;
    // A stalled or failed link leaves its bytes for the next attempt; a
    // download the user stops is discarded by the runner.
    params.keepPartialOnDelete = 1;
    params.resumeAllowed = 1;
}

bool SetTaskTexts(DownTaskParams& params, const std::wstring& url, const std::wstring& fileName,
                  const std::wstring& folder) {
    // All three lengths are checked before any copy, so a failure leaves `params` untouched and
    // the CopyField calls below cannot fail.
    if (url.size() >= std::size(params.url) || fileName.size() >= std::size(params.fileName) ||
        folder.size() >= std::size(params.folder))
        return false;
    CopyField(url, params.url);
    CopyField(fileName, params.fileName);
    CopyField(folder, params.folder);
    return true;
}

void PrepareTaskInfo(DownTaskInfo& info) {
    std::memset(&info, 0, sizeof(info));
    // When the query entry is missing, the record keeps these values.
    info.status = kDownStopped;
    info.code = kDownOk;
}
