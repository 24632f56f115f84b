/*
 * Forwards each task call of the runner to the borrowed DownWrapper, whose null checks turn a
 * missing entry into 0, false or no action.
 */
#include "online/download_engine.h"

#include "online/down_wrapper.h"

uint32_t WrapperDownloadEngine::CreateTask(const DownTaskParams& params) { return wrapper_.CreateTask(params); }

bool WrapperDownloadEngine::StartTask(uint32_t task) { return wrapper_.StartTask(task); }

void WrapperDownloadEngine::StopTask(uint32_t task) { wrapper_.StopTask(task); }

void WrapperDownloadEngine::DeleteTask(uint32_t task) { wrapper_.DeleteTask(task); }

bool WrapperDownloadEngine::QueryTask(uint32_t task, DownTaskInfo& info) { return wrapper_.QueryTask(task, info); }
