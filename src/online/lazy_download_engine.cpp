/*
 * Wraps a DownloadEngine that is built on the first successful Ready(). Ready loads and checks the
 * engine under a mutex, then publishes its pointer in an atomic. Every task call reads that atomic
 * without locking, so a call made before publication does nothing or reports failure.
 */
#include "online/lazy_download_engine.h"

bool LazyDownloadEngine::Ready(HANDLE stop) {
    // Once the engine is published this returns at once, without taking the lock.
    if (ready_.load()) return true;
    std::lock_guard<std::mutex> guard(loading_);
    // A failed load leaves engine_ null, so a later Ready() calls load_ again; a loaded engine
    // whose own Ready fails is kept and asked again next time.
    if (!engine_ && load_) engine_ = load_(stop);
    if (!engine_ || !engine_->Ready(stop)) return false;
    // The pointer is published only after the inner engine is ready, so the task methods never
    // reach a half-prepared engine.
    ready_.store(engine_.get());
    return true;
}

uint32_t LazyDownloadEngine::CreateTask(const DownTaskParams& params) {
    DownloadEngine* engine = ready_.load();
    return engine ? engine->CreateTask(params) : 0;
}

bool LazyDownloadEngine::StartTask(uint32_t task) {
    DownloadEngine* engine = ready_.load();
    return engine && engine->StartTask(task);
}

void LazyDownloadEngine::StopTask(uint32_t task) {
    if (DownloadEngine* engine = ready_.load()) engine->StopTask(task);
}

void LazyDownloadEngine::DeleteTask(uint32_t task) {
    if (DownloadEngine* engine = ready_.load()) engine->DeleteTask(task);
}

bool LazyDownloadEngine::QueryTask(uint32_t task, DownTaskInfo& info) {
    DownloadEngine* engine = ready_.load();
    return engine && engine->QueryTask(task, info);
}
