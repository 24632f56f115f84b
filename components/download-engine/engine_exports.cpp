// The library's eighteen entry points: plain C calls on 32-bit values and
// pointers, each callable from any thread. Each runs behind ExportGuard, so
// an exception inside ends as the call's failure result (0), never in the
// program.
#include "export_guard.h"
#include "download_records.h"
#include "task_registry.h"

// Gives each entry C linkage, so its exported name stays unmangled and matches the pointer types
// in download_records.h.
#define DOWN_EXPORT extern "C" __declspec(dllexport)

namespace {
// Returned unchanged by VdVersion. Being nonzero, it cannot be mistaken for the guard's failure
// result.
constexpr uint32_t kEngineVersion = 0x00010000;  // 1.0
}  // namespace

DOWN_EXPORT int VdInitialize() {
    // A false result and an exception both come back as 0.
    return ExportGuard<int>(0, [&] { return down::Initialize() ? 1 : 0; });
}
DOWN_EXPORT void VdUninitialize() {
    // An exception here is swallowed, so the caller cannot tell that the call failed.
    ExportGuardVoid([&] { down::Uninitialize(); });
}
DOWN_EXPORT uint32_t VdCreateTask(const DownTaskParams* params) {
    // 0 is the failure result, so a caller treats a returned 0 as no task created.
    return ExportGuard<uint32_t>(0, [&] { return down::CreateTask(params); });
}
DOWN_EXPORT void VdDeleteTask(uint32_t task) {
    ExportGuardVoid([&] { down::DeleteTask(task); });
}
DOWN_EXPORT int VdStartTask(uint32_t task) {
    return ExportGuard<int>(0, [&] { return down::StartTask(task); });
}
DOWN_EXPORT int VdStartAllTasks() {
    // The core's int result passes through as is; only an exception forces 0.
    return ExportGuard<int>(0, [&] { return down::StartAllTasks(); });
}
DOWN_EXPORT void VdStopTask(uint32_t task) {
    ExportGuardVoid([&] { down::StopTask(task); });
}
DOWN_EXPORT void VdStopAllTasks() {
    ExportGuardVoid([&] { down::StopAllTasks(); });
}
DOWN_EXPORT int VdQueryTask(uint32_t task, DownTaskInfo* info) {
    // The guard returns 0 when the call throws, and the caller cannot know whether info was
    // filled.
    return ExportGuard<int>(0, [&] { return down::QueryTask(task, info); });
}
DOWN_EXPORT int VdTaskCount() {
    // An exception also reads as 0, the same as a registry with no tasks.
    return ExportGuard<int>(0, [&] { return down::TaskCount(); });
}
DOWN_EXPORT int VdSetTaskSpeedLimit(uint32_t task, uint32_t bytesPerSecond) {
    return ExportGuard<int>(0, [&] { return down::SetTaskSpeedLimit(task, bytesPerSecond); });
}
DOWN_EXPORT uint32_t VdVersion() {
    return ExportGuard<uint32_t>(0, [&] { return kEngineVersion; });
}
DOWN_EXPORT int VdSetTrustFile(const wchar_t* pemPath) {
    // The path comes as UTF-16 text, since download_records.h requires a 2-byte wchar_t.
    return ExportGuard<int>(0, [&] { return down::SetTrustFile(pemPath); });
}
DOWN_EXPORT int VdTaskUrl(uint32_t task, wchar_t* buffer, uint32_t capacity) {
    // The address comes back as wide text, while the error text below comes back as narrow text.
    return ExportGuard<int>(0, [&] { return down::TaskUrl(task, buffer, capacity); });
}
DOWN_EXPORT int VdTaskError(uint32_t task, char* buffer, uint32_t capacity) {
    return ExportGuard<int>(0, [&] { return down::TaskError(task, buffer, capacity); });
}
DOWN_EXPORT int VdSetUserAgent(const char* agent) {
    return ExportGuard<int>(0, [&] { return down::SetUserAgent(agent); });
}
DOWN_EXPORT void VdDeleteAllTasks() {
    // Like the other void entries, an exception ends here without any sign to the caller.
    ExportGuardVoid([&] { down::DeleteAllTasks(); });
}
DOWN_EXPORT int VdIsInitialized() {
    return ExportGuard<int>(0, [&] { return down::IsInitialized() ? 1 : 0; });
}
