// Downloads one address through our engine (via DownWrapper), polling every
// 20 ms, and prints the time and throughput from start to finish and the
// processor time this process used meanwhile.
//   download_engine_bench URL FOLDER NAME [TRUSTFILE]
// TRUSTFILE: extra trusted certificates (the test server's authority).
// bench/download_compare runs it beside curl and aria2c on a 1 GiB file.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "online/down_wrapper.h"
#include "base/file_utils.h"

namespace {
double ProcessorSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}
}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: download_engine_bench URL FOLDER NAME [TRUSTFILE]\n");
        return 2;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::unique_ptr<DownWrapper> engine;
    if (!EnsureDownloadEngine(engine, ParentFolder(self))) return 2;
    if (argc == 5 && engine->setTrustFile(argv[4]) != 1) return 2;
    auto params = std::make_unique<DownTaskParams>();
    PrepareTaskParams(*params);
    if (!SetTaskTexts(*params, argv[1], argv[3], argv[2])) return 2;
    double cpuStart = ProcessorSeconds();
    auto start = std::chrono::steady_clock::now();
    uint32_t task = engine->CreateTask(*params);
    if (!task || !engine->StartTask(task)) return 2;
    DownTaskInfo info;
    PrepareTaskInfo(info);
    while (engine->QueryTask(task, info) && (info.status == kDownRunning || info.status == kDownWaiting)) Sleep(20);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = ProcessorSeconds() - cpuStart;
    engine->DeleteTask(task);
    if (info.status != kDownFinished) {
        std::fprintf(stderr, "download failed: status %d code %d\n", info.status, info.code);
        return 1;
    }
    std::printf("engine %.3f s %.1f MiB/s cpu %.3f s\n", seconds,
                static_cast<double>(info.doneBytes) / seconds / (1 << 20), cpu);
    return 0;
}
