// Our disc image and WIM readers on real files, timed inside the process.
// Usage (bench/iso_read_compare prepares the files):
//   iso_read_bench extract ISO OUTFILE   copies the installation image out
//   iso_read_bench xml WIM [RUNS]        reads the image list RUNS times
#include "core/disc_image.h"
#include "core/wim_info.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each read fills one 4 MiB block; two such blocks make up the buffer pair in CopyOut.
constexpr size_t kBlockBytes = 4u << 20;
// Linux's page cache takes large writes slower at times; 128 KiB pieces keep
// up (the download engine's writer measured the same).
constexpr DWORD kWriteBytes = 128u << 10;

// Milliseconds since the performance counter's origin; only differences between two calls mean
// anything.
double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool WriteAll(HANDLE out, const uint8_t* data, DWORD length) {
    // WriteFile may write fewer bytes than asked, so the loop resumes at done. A call that writes
    // zero bytes counts as failure, so the loop cannot spin forever.
    for (DWORD done = 0; done < length;) {
        DWORD written = 0;
        if (!WriteFile(out, data + done, std::min(kWriteBytes, length - done), &written, nullptr) || !written)
            return false;
        done += written;
    }
    return true;
}

// A reading thread fills two blocks in turn while this one writes them out:
// the reads (from the cache, about a third of the time) overlap the writes.
bool CopyOut(core::ByteSource& file, const char* outPath) {
    // Opened without sharing and truncated or created, so the output holds only this copy.
    HANDLE out = CreateFileA(outPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    struct Slot {
        std::unique_ptr<uint8_t[]> bytes{new uint8_t[kBlockBytes]};
        DWORD length = 0;
        bool full = false, ok = true;
    } slots[2];
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    // Rounds up: a 9 MiB file gives three blocks, the last one 1 MiB.
    const uint64_t count = (file.Size() + kBlockBytes - 1) / kBlockBytes;
    std::thread reader([&] {
        for (uint64_t i = 0; i < count; ++i) {
            // Block i always uses slot i % 2, in the reader and in the writer alike, so the reader
            // waits until the writer has emptied that slot from two blocks before.
            Slot& slot = slots[i % 2];
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return !slot.full || stop; });
                // stop is set only by the writer after a failed read or write; the reader then
                // leaves without reading more blocks.
                if (stop) return;
            }
            slot.length = static_cast<DWORD>(std::min<uint64_t>(kBlockBytes, file.Size() - i * kBlockBytes));
            // The read runs outside the lock, so the writer can write the other slot meanwhile; a
            // failed read is passed on through slot.ok.
            slot.ok = file.Read(i * kBlockBytes, slot.bytes.get(), slot.length);
            std::lock_guard<std::mutex> guard(lock);
            slot.full = true;
            changed.notify_all();
        }
    });
    bool ok = true;
    for (uint64_t i = 0; ok && i < count; ++i) {
        Slot& slot = slots[i % 2];
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return slot.full; });
        }
        // A read failure stops the copy the same way a write failure does.
        ok = slot.ok && WriteAll(out, slot.bytes.get(), slot.length);
        std::lock_guard<std::mutex> guard(lock);
        slot.full = false;
        stop = !ok;
        changed.notify_all();
    }
    // Joined before the handle is closed and before the slots go out of scope, since the reader
    // still refers to them.
    reader.join();
    return CloseHandle(out) && ok;
}

int Extract(const char* isoPath, const char* outPath) {
    const double start = Now();
    core::FileByteSource iso;
    core::DiscImage image;
    // The comma operator prints the message, then returns 1.
    if (!iso.Open(isoPath) || image.Open(iso) != core::DiscResult::kOk) return std::puts("cannot read the image"), 1;
    const core::DiscEntry* install = core::FindInstallImage(image);
    if (!install) return std::puts("no installation image"), 1;
    // open_ms covers opening the file, parsing the image and finding the installation image.
    const double opened = Now();
    core::DiscFileSource file(iso, *install);
    if (!CopyOut(file, outPath)) return std::puts("copy failed"), 1;
    const double end = Now();
    std::printf("bytes=%llu open_ms=%.1f total_ms=%.0f\n", static_cast<unsigned long long>(file.Size()), opened - start,
                end - start);
    return 0;
}

int ReadDescriptions(const char* path, int runs) {
    std::vector<double> times;
    size_t images = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = Now();
        // Each run opens the file anew, so every time includes the open as well as ReadWimInfo.
        core::FileByteSource file;
        core::WimInfo info;
        if (!file.Open(path) || core::ReadWimInfo(file, info) != core::WimResult::kOk) return std::puts("cannot read"), 1;
        times.push_back(Now() - start);
        images = info.images.size();
    }
    if (times.empty()) return 2;
    // The first run's time is kept before sorting reorders the list.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    // For an even count the median is the upper middle value: 20 runs give index 10.
    std::printf("images=%zu first_ms=%.3f best_ms=%.3f median_ms=%.3f worst_ms=%.3f\n", images, first, times.front(),
                times[times.size() / 2], times.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "extract") == 0) return Extract(argv[2], argv[3]);
    // Without RUNS there are 20 runs. A RUNS of 0 leaves times empty, and ReadDescriptions returns
    // 2.
    if (argc >= 3 && std::strcmp(argv[1], "xml") == 0) return ReadDescriptions(argv[2], argc > 3 ? std::atoi(argv[3]) : 20);
    std::puts("usage: iso_read_bench extract ISO OUTFILE | xml WIM [RUNS]");
    return 2;
}
