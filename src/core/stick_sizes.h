// The sizes of a stick's partitions and hidden area, worked out from the
// sizes of the components that go onto it, and the checks a refresh makes
// on the stick's first sector before it writes anything. Pure.
#pragma once
#include <cstdint>

namespace core::stick {

// Bytes as megabytes (bytes / 1024 / 1024) without rounding.
double MegaBytes(uint64_t bytes);

// Sizes in MB of component 0, 2, 3, 4, the EFI image component C and
// record E (0 for one that is absent).
struct ComponentSizes {
    double s0 = 0, s2 = 0, s3 = 0, s4 = 0, sC = 0, sE = 0;
};

// The hidden area is formatted 20 MB smaller than its size and holds
// component 4, record E and the images our builder makes of components 2
// and 0; a built image is never under its FAT32 minimum (41 MB with the
// first MiB), which the classic margins do not allow for with small
// components. The area sizes are therefore at least what those files need
// plus those 20 MB.
struct LayoutSizes {
    double twoPartitionEfi = 0;   // s0 + sC + 100
    double twoPartitionArea = 0;  // s4 + 80 + s0 + sC + sE, at least areaFiles + 20
    double onePartitionEfi = 0;   // sE + s4 + s0 + sC + 120
    double refreshArea = 0;       // s4 + 50 + s3 + sC + sE: what a stick's area must measure (+ 50)
    double refreshAreaFormat = 0; // refreshArea, at least areaFiles + 20
    double areaFiles = 0;         // the files of the area, each in whole MB, and its header
};
// The size in MB of the image our builder makes of a component of `mb` MB.
double BuiltImageMB(double mb);
LayoutSizes ComputeSizes(const ComponentSizes& sizes);

// What a refresh needs of the stick's EFI partition: sC + 100, and record E
// as well when the stick has no hidden area to keep it in.
double RefreshEfiNeed(const ComponentSizes& sizes, bool hasArea);

// The whole MB a command is given: the value truncated, 0 for negatives.
uint32_t WholeMegaBytes(double megaBytes);

// Room the data partition needs at least (it carries the user's files and
// the system image).
constexpr uint32_t kMinimumDataMB = 64;

// Whether the layouts fit a disk of `diskBytes`, with the first MiB and the
// rounding of each partition to whole MiB. Both layouts keep a data
// partition over the rest of the stick.
bool TwoPartitionFits(const LayoutSizes& sizes, uint64_t diskBytes);
bool OnePartitionFits(const LayoutSizes& sizes, uint64_t diskBytes);

// The bytes the data partition gets: what the first MiB, the boot partition
// and (in the two-partition layout) the hidden area leave; 0 when nothing.
uint64_t DataPartitionBytes(const LayoutSizes& sizes, uint64_t diskBytes, bool twoPartition);

// An MBR table addresses 2^32 sectors of 512 bytes: a layout past that
// would leave the end of the disk (where the boot partition goes) unreachable.
constexpr uint64_t kMbrLimitBytes = 1ull << 41;
bool MbrReaches(uint64_t diskBytes);

// The data partition's file system: FAT32 when the system image fits it (at
// most 4 GiB - 1 bytes a file, or an image in two parts) and the partition
// is no larger than Windows' own format makes FAT32 (32 GiB); NTFS otherwise.
enum class DataFileSystem { kFat32, kNtfs };
constexpr uint64_t kFat32FileLimit = (4ull << 30) - 1;
constexpr uint64_t kFat32FormatLimit = 32ull << 30;
DataFileSystem ChooseDataFileSystem(uint64_t imageBytes, bool imageSplit, uint64_t dataBytes);

// How long a tool that writes `bytes` to a stick may take: `baseMs` and the
// bytes at the rate of a slow USB 2.0 stick, short of an endless wait.
constexpr uint64_t kSlowStickBytesPerSecond = 2ull << 20;
uint32_t WriteTimeLimitMs(uint32_t baseMs, uint64_t bytes);

// The refresh's look at sector 0 of the stick.
enum class SectorZeroCheck {
    kOk,
    kNoTable,          // no boot signature, or every entry empty
    kFirstNotLowest,   // a partition starts before the first entry's
    kTooCloseToStart,  // no hidden area, and the first partition starts below 1 MiB
    kEfiTooSmall,      // the second entry is smaller than the EFI need
};
// `efiNeedMB` in whole MB; the second entry's size is taken in whole MB.
SectorZeroCheck CheckRefreshSector(const uint8_t (&sector)[512], bool hasArea, double efiNeedMB);
const wchar_t* SectorZeroCheckName(SectorZeroCheck check);

}  // namespace core::stick
