// The library's eighteen entry points: plain C calls on 32-bit values and
// pointers, each callable from any thread.
#include "download_records.h"
#include "task_registry.h"

#define DOWN_EXPORT extern "C" __declspec(dllexport)

namespace {
constexpr uint32_t kEngineVersion = 0x00010000;  // 1.0
}  // namespace

DOWN_EXPORT int VdInitialize() { return down::Initialize() ? 1 : 0; }
DOWN_EXPORT void VdUninitialize() { down::Uninitialize(); }
DOWN_EXPORT uint32_t VdCreateTask(const DownTaskParams* params) { return down::CreateTask(params); }
DOWN_EXPORT void VdDeleteTask(uint32_t task) { down::DeleteTask(task); }
DOWN_EXPORT int VdStartTask(uint32_t task) { return down::StartTask(task); }
DOWN_EXPORT int VdStartAllTasks() { return down::StartAllTasks(); }
DOWN_EXPORT void VdStopTask(uint32_t task) { down::StopTask(task); }
DOWN_EXPORT void VdStopAllTasks() { down::StopAllTasks(); }
DOWN_EXPORT int VdQueryTask(uint32_t task, DownTaskInfo* info) { return down::QueryTask(task, info); }
DOWN_EXPORT int VdTaskCount() { return down::TaskCount(); }
DOWN_EXPORT int VdSetTaskSpeedLimit(uint32_t task, uint32_t bytesPerSecond) {
    return down::SetTaskSpeedLimit(task, bytesPerSecond);
}
DOWN_EXPORT uint32_t VdVersion() { return kEngineVersion; }
DOWN_EXPORT int VdSetTrustFile(const wchar_t* pemPath) { return down::SetTrustFile(pemPath); }
DOWN_EXPORT int VdTaskUrl(uint32_t task, wchar_t* buffer, uint32_t capacity) {
    return down::TaskUrl(task, buffer, capacity);
}
DOWN_EXPORT int VdTaskError(uint32_t task, char* buffer, uint32_t capacity) {
    return down::TaskError(task, buffer, capacity);
}
DOWN_EXPORT int VdSetUserAgent(const char* agent) { return down::SetUserAgent(agent); }
DOWN_EXPORT void VdDeleteAllTasks() { down::DeleteAllTasks(); }
DOWN_EXPORT int VdIsInitialized() { return down::IsInitialized() ? 1 : 0; }
