// Refreshes the disk model of a simulated machine with 64 GPT disks of 100
// partitions each (22 of them with a drive letter) and prints the time per
// refresh and the heap allocations per disk. Run: bench/run disk_refresh_bench
#include "disk/disk_scanner.h"
#include "platform/simulated/simulated_storage.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Counts every call of the replaced operator new below; main reads the difference around one
// Refresh. It is atomic so that a count from any thread is not lost.
std::atomic<unsigned long long> g_allocations{0};

// 64 disks of 100 partitions give 6,400 partitions. Only partition 1 of a disk gets a letter, D:
// through Y:, so the first 22 disks have one and the other 42 none.
platform::sim::Machine BigMachine() {
    platform::sim::Machine machine;
    wchar_t nextLetter = L'D';
    for (DWORD d = 0; d < 64; ++d) {
        platform::sim::MachineDisk disk;
        disk.interfacePath = L"\\\\?\\scsi#disk&ven_bench&prod_lun_" + std::to_wstring(d) +
                             L"#4&1a2b3c&0&000000#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
        disk.number = 63 - d;  // enumerated backwards, so the sort has work
        disk.busType = 11;
        disk.hasVendor = disk.hasProduct = true;
        disk.vendor = "BENCH";
        disk.product = " DISK";
        disk.cylinders = 243201;
        disk.tracksPerCylinder = 255;
        disk.sectorsPerTrack = 63;
        disk.style = PARTITION_STYLE_GPT;
        for (DWORD p = 0; p < 100; ++p) {
            platform::sim::MachinePartition part;
            part.number = p + 1;
            // Partition p starts at (p + 1) GiB and is 1 GiB long, so partitions abut without
            // overlapping; p = 0 spans 1 GiB to 2 GiB.
            part.offset = (static_cast<LONGLONG>(p) + 1) << 30;
            part.length = 1ll << 30;
            part.typeGuid = {0xEBD0A0A2, 0xB9E5, 0x4433, {0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7}};
            // The disk index goes in the first field and the partition index in the second, so
            // every partition's id differs.
            part.idGuid = {d, static_cast<WORD>(p), 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
            part.name = L"Basic data partition";
            part.fileSystem = L"NTFS";
            part.freeBytes = 1ull << 29;
            // The post-increment hands out the current letter and advances; once nextLetter has
            // passed Y, no later disk gets a letter.
            if (p == 0 && nextLetter <= L'Y') part.letter = std::wstring{nextLetter++, L':'};
            disk.partitions.push_back(part);
        }
        machine.disks.push_back(disk);
    }
    return machine;
}

}  // namespace

// Every allocation is counted, then served by malloc. A zero-size request asks for one byte, so it
// still gets its own pointer. A failure throws bad_alloc, as operator new must.
void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both delete forms go to free, pairing with the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main() {
    platform::SimulatedStorage storage;
    storage.SetMachine(BigMachine());
    DiskScanner scanner(&storage);
    // This first refresh is left out of the timing.
    scanner.Refresh();  // warm the text store and the vectors' first growth
    const int rounds = 20;
    double best = 1e9, total = 0;
    unsigned long long allocations = 0;
    for (int i = 0; i < rounds; ++i) {
        unsigned long long before = g_allocations;
        auto start = std::chrono::steady_clock::now();
        scanner.Refresh();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only the last round's allocation count survives the loop; best and total cover all 20
        // rounds.
        allocations = g_allocations - before;
        best = seconds < best ? seconds : best;
        total += seconds;
    }
    size_t partitions = scanner.totalPartitions.size();
    std::printf("disks %zu, partitions %zu, letters %zu\n", scanner.disks.size(), partitions, scanner.letters.size());
    std::printf("refresh: best %.2f ms, mean %.2f ms over %d rounds\n", best * 1e3, total / rounds * 1e3, rounds);
    // Per disk divides by the fixed 64 disks, and per partition by the count the scanner reports.
    std::printf("allocations per refresh %llu, per disk %.1f, per partition %.2f\n", allocations,
                allocations / 64.0, static_cast<double>(allocations) / static_cast<double>(partitions));
    return 0;
}
