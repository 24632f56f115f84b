// The stick's sizes from its components, whether a layout fits, and the
// refresh's checks of sector 0.
#include "core/stick_sizes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace core::stick;

TEST(StickSizes, LayoutSizesWithAndWithoutTheArea) {
    ComponentSizes s;
    s.s0 = 10.5;   // boot files
    s.s3 = 3;      // size only
    s.s4 = 400.25; // main pre-boot image
    s.sC = 250;    // EFI image
    s.sE = 700;    // record E
    LayoutSizes sizes = ComputeSizes(s);
    EXPECT_DOUBLE_EQ(360.5, sizes.twoPartitionEfi);
    EXPECT_DOUBLE_EQ(400.25 + 80 + 10.5 + 250 + 700, sizes.twoPartitionArea);
    EXPECT_DOUBLE_EQ(700 + 400.25 + 10.5 + 250 + 120, sizes.onePartitionEfi);
    EXPECT_DOUBLE_EQ(400.25 + 50 + 3 + 250 + 700, sizes.refreshArea);
    EXPECT_DOUBLE_EQ(350, RefreshEfiNeed(s, true));
    EXPECT_DOUBLE_EQ(1050, RefreshEfiNeed(s, false));
    EXPECT_EQ(360u, WholeMegaBytes(sizes.twoPartitionEfi));
    EXPECT_EQ(1440u, WholeMegaBytes(sizes.twoPartitionArea));
    EXPECT_EQ(0u, WholeMegaBytes(-3));
    EXPECT_DOUBLE_EQ(1.5, MegaBytes(3ull << 19));
    // Large components: the classic margins hold the built images.
    EXPECT_DOUBLE_EQ(sizes.refreshArea, sizes.refreshAreaFormat);
    EXPECT_LT(sizes.areaFiles + 20, sizes.twoPartitionArea);
    // Without C and E the fixed margins remain; the area still holds the two
    // built images of at least 41 MB each.
    LayoutSizes bare = ComputeSizes(ComponentSizes{});
    EXPECT_DOUBLE_EQ(100, bare.twoPartitionEfi);
    EXPECT_DOUBLE_EQ(41 + 41 + 1, bare.areaFiles);
    EXPECT_DOUBLE_EQ(103, bare.twoPartitionArea);
    EXPECT_DOUBLE_EQ(103, bare.refreshAreaFormat);
    EXPECT_DOUBLE_EQ(120, bare.onePartitionEfi);
}

// The images our builder makes: its FAT32 minimum for small components,
// the component with a sixteenth and 5 MB to spare for large ones; the area
// of a stick of small components is sized by them.
TEST(StickSizes, AreaHoldsTheBuiltImages) {
    EXPECT_DOUBLE_EQ(41, BuiltImageMB(5));
    EXPECT_DOUBLE_EQ(1 + 319 + 5, BuiltImageMB(300));
    ComponentSizes small;
    small.s0 = small.s2 = small.s3 = small.s4 = small.sE = 5;
    LayoutSizes sizes = ComputeSizes(small);
    EXPECT_DOUBLE_EQ(5 + 5 + 41 + 41 + 1, sizes.areaFiles);
    EXPECT_DOUBLE_EQ(sizes.areaFiles + 20, sizes.twoPartitionArea);
    EXPECT_DOUBLE_EQ(5 + 50 + 5 + 5, sizes.refreshArea);
    EXPECT_DOUBLE_EQ(sizes.areaFiles + 20, sizes.refreshAreaFormat);
}

TEST(StickSizes, LayoutFitsTheStick) {
    LayoutSizes sizes;
    sizes.twoPartitionEfi = 300.9;   // 300 MiB
    sizes.twoPartitionArea = 1000;
    sizes.onePartitionEfi = 1500.2;  // 1500 MiB
    const uint64_t mib = 1ull << 20;
    EXPECT_TRUE(TwoPartitionFits(sizes, (1 + 300 + 1000 + kMinimumDataMB) * mib));
    EXPECT_FALSE(TwoPartitionFits(sizes, (1 + 300 + 1000 + kMinimumDataMB) * mib - 1));
    EXPECT_TRUE(OnePartitionFits(sizes, (1 + 1500 + kMinimumDataMB) * mib));
    EXPECT_FALSE(OnePartitionFits(sizes, (1 + 1500 + kMinimumDataMB) * mib - 1));
    // The data partition takes the rest, in whole MiB.
    EXPECT_EQ((4096 - 1 - 300 - 1000) * mib, DataPartitionBytes(sizes, 4096 * mib + 5, true));
    EXPECT_EQ((4096 - 1 - 1500) * mib, DataPartitionBytes(sizes, 4096 * mib, false));
    EXPECT_EQ(0u, DataPartitionBytes(sizes, 1000 * mib, false));
    EXPECT_TRUE(MbrReaches(kMbrLimitBytes));
    EXPECT_FALSE(MbrReaches(kMbrLimitBytes + 512));
}

TEST(StickSizes, DataFileSystemFollowsTheImageAndThePartition) {
    const uint64_t gib = 1ull << 30;
    struct Case {
        uint64_t image;
        bool split;
        uint64_t data;
        DataFileSystem expected;
    } cases[] = {
        {0, false, 28 * gib, DataFileSystem::kFat32},
        {kFat32FileLimit, false, 28 * gib, DataFileSystem::kFat32},
        {kFat32FileLimit + 1, false, 28 * gib, DataFileSystem::kNtfs},
        {5 * gib, true, 28 * gib, DataFileSystem::kFat32},
        {0, false, 32 * gib, DataFileSystem::kFat32},
        {0, false, 32 * gib + (1 << 20), DataFileSystem::kNtfs},  // beyond what Windows formats as FAT32
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ChooseDataFileSystem(c.image, c.split, c.data)) << c.image << " " << c.data;
}

struct Entry {
    uint8_t type;
    uint32_t start, count;
};

void Put(uint8_t (&sector)[512], int index, Entry e) {
    uint8_t* p = sector + 446 + 16 * index;
    p[4] = e.type;
    std::memcpy(p + 8, &e.start, 4);  // the test host is little-endian, as the table
    std::memcpy(p + 12, &e.count, 4);
}

TEST(StickSizes, RefreshSectorZeroRules) {
    const uint32_t mibSectors = 2048;
    struct Case {
        const char* what;
        Entry entries[4];
        bool hasArea;
        double efiNeed;
        bool signature;
        SectorZeroCheck expected;
    } cases[] = {
        {"our two-partition stick", {{7, 2048, 20000 * mibSectors}, {0x0C, 29000 * mibSectors, 400 * mibSectors},
                                     {0xDA, 27000 * mibSectors, 1000 * mibSectors}, {}}, true, 350, true,
         SectorZeroCheck::kOk},
        {"EFI exactly the need", {{7, 2048, 100}, {0x0C, 9000, 350 * mibSectors}, {}, {}}, false, 350, true,
         SectorZeroCheck::kOk},
        {"EFI a sector short of the need", {{7, 2048, 100}, {0x0C, 9000, 350 * mibSectors - 1}, {}, {}}, false, 350,
         true, SectorZeroCheck::kEfiTooSmall},
        {"no second entry", {{7, 2048, 100}, {}, {}, {}}, true, 100, true, SectorZeroCheck::kEfiTooSmall},
        {"second entry starts lower", {{7, 4096, 100}, {0x0C, 2048, 400 * mibSectors}, {}, {}}, true, 100, true,
         SectorZeroCheck::kFirstNotLowest},
        {"fourth entry starts lower", {{7, 4096, 100}, {0x0C, 9000, 400 * mibSectors}, {}, {0x07, 63, 100}}, true, 100,
         true, SectorZeroCheck::kFirstNotLowest},
        {"empty first entry", {{}, {0x0C, 9000, 400 * mibSectors}, {}, {}}, true, 100, true,
         SectorZeroCheck::kFirstNotLowest},
        {"start below 1 MiB without an area", {{7, 63, 100}, {0x0C, 9000, 400 * mibSectors}, {}, {}}, false, 100, true,
         SectorZeroCheck::kTooCloseToStart},
        {"start below 1 MiB with an area", {{7, 63, 100}, {0x0C, 9000, 400 * mibSectors}, {}, {}}, true, 100, true,
         SectorZeroCheck::kOk},
        {"no boot signature", {{7, 2048, 100}, {0x0C, 9000, 400 * mibSectors}, {}, {}}, true, 100, false,
         SectorZeroCheck::kNoTable},
        {"all entries empty", {{}, {}, {}, {}}, true, 100, true, SectorZeroCheck::kNoTable},
    };
    for (const Case& c : cases) {
        uint8_t sector[512] = {};
        for (int i = 0; i < 4; ++i) Put(sector, i, c.entries[i]);
        if (c.signature) {
            sector[510] = 0x55;
            sector[511] = 0xAA;
        }
        EXPECT_EQ(c.expected, CheckRefreshSector(sector, c.hasArea, c.efiNeed)) << c.what;
    }
}

// A 1.5 GiB pre-boot image at 2 MiB/s needs 768 s beyond the base; the
// limit never reaches INFINITE, however many bytes.
TEST(StickSizes, WriteTimeLimitGrowsWithTheBytes) {
    EXPECT_EQ(600000u, WriteTimeLimitMs(600000, 0));
    EXPECT_EQ(600500u, WriteTimeLimitMs(600000, 1ull << 20));
    EXPECT_EQ(600000u + 768000u, WriteTimeLimitMs(600000, 3ull << 29));
    EXPECT_EQ(0xFFFFFFFEu, WriteTimeLimitMs(600000, UINT64_MAX));
    EXPECT_EQ(0xFFFFFFFEu, WriteTimeLimitMs(0xFFFFFFF0u, 1ull << 30));
}

}  // namespace
