// Downloads and verifies one file end to end through the download runner
// over our engine, polling as the program does (once a second), and prints
// the whole time and its two parts: until the file was complete and moved,
// and the verification.
//   download_runner_bench URL FOLDER NAME MD5
// bench/download_runner_compare runs it beside curl -o and md5sum.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "online/down_wrapper.h"
#include "online/download_job.h"
#include "online/image_store.h"
#include "base/file_utils.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingSink : public DownloadSink {
public:
    void OnStep(DownloadStep step, int code) override {
        if (step == kStepFailed || step == kStepAllDone) {
            ended = Clock::now();
            lastStep = step;
            lastCode = code;
        }
    }
    void OnVerifying(int) override { verifying = Clock::now(); }
    Clock::time_point verifying{}, ended{};
    DownloadStep lastStep = kStepStarting;
    int lastCode = 0;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 5) {
        std::fprintf(stderr, "usage: download_runner_bench URL FOLDER NAME MD5\n");
        return 2;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::unique_ptr<DownWrapper> wrapper;
    if (!EnsureDownloadEngine(wrapper, ParentFolder(self))) return 2;
    WrapperDownloadEngine engine(*wrapper);
    ConfigureImageStore(argv[2], L"");
    COnlinefileinfo record;
    record.sectionName = L"bench";
    record.fileName = argv[3];
    record.verifyMode = 2;
    record.expectedHash = argv[4];
    for (wchar_t& c : record.expectedHash) c = static_cast<wchar_t>(towupper(c));
    DownloadItem item;
    item.record = &record;
    item.links = {argv[1]};
    item.checkFirst = false;
    DownloadSettings settings;
    settings.folder = argv[2];
    TimingSink sink;
    DownloadJob job(sink);
    const Clock::time_point start = Clock::now();
    if (!job.Start(&engine, settings, {item})) return 2;
    job.Join();
    record.fileHandle.Close();
    if (sink.lastStep != kStepAllDone) {
        std::fprintf(stderr, "download failed: code %d\n", sink.lastCode);
        return 1;
    }
    std::printf("runner %.3f s download %.3f s verify %.3f s\n", Seconds(start, sink.ended),
                Seconds(start, sink.verifying), Seconds(sink.verifying, sink.ended));
    return 0;
}
