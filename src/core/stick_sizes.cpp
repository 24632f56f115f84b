/*
 * Works out stick partition sizes in MB from component sizes, tests them against a disk's
 * capacity, and inspects sector 0 before a refresh. ComputeSizes yields the LayoutSizes that the
 * fit and data-partition functions truncate to whole MiB and add to the first MiB. The other
 * functions are standalone checks and conversions.
 */
#include "core/stick_sizes.h"

#include <algorithm>
#include <cmath>

#include "core/fat_image.h"

namespace core::stick {

namespace {

constexpr uint64_t kMiB = 1ull << 20;

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

struct TableEntry {
    uint8_t type = 0;
    uint32_t start = 0;
    uint32_t count = 0;
    bool Empty() const { return type == 0 || count == 0; }
};

TableEntry EntryAt(const uint8_t (&sector)[512], int index) {
    const uint8_t* p = sector + 446 + 16 * index;
    return {p[4], ReadLe32(p + 8), ReadLe32(p + 12)};
}

// The MiB a partition of `megaBytes` takes on the disk.
uint64_t PartitionMiB(double megaBytes) { return WholeMegaBytes(megaBytes); }

// For example, a 1,000 MiB disk with 900 MiB of partitions needs 1 + 900 + 64 = 965 MiB, so it
// fits. Any bytes past the last whole MiB are ignored.
bool Fits(uint64_t usedMiB, uint64_t diskBytes) {
    // The first MiB stays free; the data partition takes the rest.
    return diskBytes / kMiB >= 1 + usedMiB + kMinimumDataMB;
}

}  // namespace

double MegaBytes(uint64_t bytes) { return static_cast<double>(bytes) / 1024.0 / 1024.0; }

double BuiltImageMB(double mb) {
    // The builder's volume: the content with a sixteenth and 4 MiB to spare
    // in whole MiB (the check record beside the component: one more), at
    // least its FAT32 minimum; then the first MiB before the partition.
    const double volume = std::ceil(mb + mb / 16) + 4 + 1;
    // For example, a 160 MB component gives ceil(160 + 10) + 5 = 175, then 176 with the first MiB,
    // unless the FAT32 minimum in MiB is larger.
    return 1 + std::max(static_cast<double>(fat::kMinimumVolume >> 20), volume);
}

LayoutSizes ComputeSizes(const ComponentSizes& s) {
    LayoutSizes sizes;
    sizes.twoPartitionEfi = s.s0 + s.sC + 100;
    sizes.onePartitionEfi = s.sE + s.s4 + s.s0 + s.sC + 120;
    sizes.refreshArea = s.s4 + 50 + s.s3 + s.sC + s.sE;
    // Each file starts on a whole unit: one MB more covers the rounding of
    // the four files and the header.
    sizes.areaFiles = s.s4 + s.sE + BuiltImageMB(s.s2) + BuiltImageMB(s.s0) + 1;
    // The area takes the larger of the classic margin and its files plus the 20 MB it is formatted
    // smaller by; the files term wins when the components are small.
    sizes.twoPartitionArea = std::max(s.s4 + 80 + s.s0 + s.sC + s.sE, sizes.areaFiles + 20);
    sizes.refreshAreaFormat = std::max(sizes.refreshArea, sizes.areaFiles + 20);
    return sizes;
}

double RefreshEfiNeed(const ComponentSizes& sizes, bool hasArea) {
    return sizes.sC + 100 + (hasArea ? 0 : sizes.sE);
}

uint32_t WholeMegaBytes(double megaBytes) {
    // Negative, zero and NaN inputs all fail the greater-than test and give 0. Values at or past
    // the 32-bit limit clamp to it, and fractions are cut off, so 99.9 gives 99.
    if (!(megaBytes > 0)) return 0;
    if (megaBytes >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(megaBytes);
}

bool TwoPartitionFits(const LayoutSizes& sizes, uint64_t diskBytes) {
    return Fits(PartitionMiB(sizes.twoPartitionEfi) + PartitionMiB(sizes.twoPartitionArea), diskBytes);
}

bool OnePartitionFits(const LayoutSizes& sizes, uint64_t diskBytes) {
    return Fits(PartitionMiB(sizes.onePartitionEfi), diskBytes);
}

uint64_t DataPartitionBytes(const LayoutSizes& sizes, uint64_t diskBytes, bool twoPartition) {
    // The leading 1 is the first MiB. For example, a 1,000 MiB disk with 200 and 100 MiB
    // partitions leaves 699 MiB.
    uint64_t used = 1 + (twoPartition ? PartitionMiB(sizes.twoPartitionEfi) + PartitionMiB(sizes.twoPartitionArea)
                                      : PartitionMiB(sizes.onePartitionEfi));
    uint64_t disk = diskBytes / kMiB;
    return disk > used ? (disk - used) * kMiB : 0;
}

bool MbrReaches(uint64_t diskBytes) { return diskBytes <= kMbrLimitBytes; }

DataFileSystem ChooseDataFileSystem(uint64_t imageBytes, bool imageSplit, uint64_t dataBytes) {
    // For example, a 5 GiB unsplit image forces NTFS, while a 3 GiB image with 16 GiB of data
    // space gets FAT32.
    bool imageFits = imageSplit || imageBytes <= kFat32FileLimit;
    return imageFits && dataBytes <= kFat32FormatLimit ? DataFileSystem::kFat32 : DataFileSystem::kNtfs;
}

SectorZeroCheck CheckRefreshSector(const uint8_t (&sector)[512], bool hasArea, double efiNeedMB) {
    if (sector[510] != 0x55 || sector[511] != 0xAA) return SectorZeroCheck::kNoTable;
    int lowest = -1;
    for (int i = 0; i < 4; ++i) {
        TableEntry entry = EntryAt(sector, i);
        if (entry.Empty()) continue;
        if (lowest < 0 || entry.start < EntryAt(sector, lowest).start) lowest = i;
    }
    if (lowest < 0) return SectorZeroCheck::kNoTable;
    // An empty entry 0 beside used entries also ends here, because the lowest start then belongs
    // to another index.
    if (lowest != 0) return SectorZeroCheck::kFirstNotLowest;
    uint64_t firstStartBytes = static_cast<uint64_t>(EntryAt(sector, 0).start) * 512;
    if (!hasArea && firstStartBytes < kMiB) return SectorZeroCheck::kTooCloseToStart;
    // The size is computed in 64 bits and truncated to whole MiB. For example, 204,800 sectors
    // give 100, which meets a need of 100 but not one of 100.5.
    uint64_t secondMB = static_cast<uint64_t>(EntryAt(sector, 1).count) * 512 / kMiB;
    if (EntryAt(sector, 1).Empty() || static_cast<double>(secondMB) < efiNeedMB) return SectorZeroCheck::kEfiTooSmall;
    return SectorZeroCheck::kOk;
}

uint32_t WriteTimeLimitMs(uint32_t baseMs, uint64_t bytes) {
    constexpr uint64_t kLongest = 0xFFFFFFFEull;  // one short of INFINITE
    const uint64_t rest = bytes % kSlowStickBytesPerSecond;
    // Whole seconds and the remainder are scaled separately, so bytes is never multiplied by 1000
    // directly. For example, 5 MiB at 2 MiB/s gives 2,000 + 500 = 2,500 ms.
    const uint64_t writing = bytes / kSlowStickBytesPerSecond * 1000 + rest * 1000 / kSlowStickBytesPerSecond;
    return static_cast<uint32_t>(writing >= kLongest - baseMs ? kLongest : baseMs + writing);
}

const wchar_t* SectorZeroCheckName(SectorZeroCheck check) {
    switch (check) {
    case SectorZeroCheck::kOk: return L"ok";
    case SectorZeroCheck::kNoTable: return L"no partition table";
    case SectorZeroCheck::kFirstNotLowest: return L"first entry is not the lowest";
    case SectorZeroCheck::kTooCloseToStart: return L"first partition below 1 MiB";
    case SectorZeroCheck::kEfiTooSmall: return L"second partition smaller than the EFI need";
    }
    return L"?";
}

}  // namespace core::stick
