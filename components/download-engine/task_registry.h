// The engine's tasks by handle, and the settings every new request uses.
// Handles are small numbers, never reused while the library is loaded, so a
// stale handle finds nothing instead of another task.
#pragma once
#include <cstdint>
#include <string>

#include "download_records.h"

namespace down {

bool Initialize();
void Uninitialize();
bool IsInitialized();

uint32_t CreateTask(const DownTaskParams* params);
void DeleteTask(uint32_t handle);
void DeleteAllTasks();
int StartTask(uint32_t handle);
int StartAllTasks();
void StopTask(uint32_t handle);
void StopAllTasks();
int QueryTask(uint32_t handle, DownTaskInfo* info);
int TaskCount();
int SetTaskSpeedLimit(uint32_t handle, uint32_t bytesPerSecond);
int TaskUrl(uint32_t handle, wchar_t* buffer, uint32_t capacity);
int TaskError(uint32_t handle, char* buffer, uint32_t capacity);

int SetTrustFile(const wchar_t* path);
int SetUserAgent(const char* agent);

}  // namespace down
