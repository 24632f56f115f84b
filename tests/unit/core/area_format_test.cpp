// The hidden image area's header and table, and the measure report.
#include "core/area_format.h"

#include <gtest/gtest.h>

namespace {

using namespace core::area;

Area TwoFiles() {
    Area area;
    area.unit = 8;
    area.sizeSectors = 8 * 1000;
    FileEntry pe{L"pe x64.wim", 8, 2000, 2000 * 512 - 7, {1, 2, 3}};
    FileEntry tools{L"工具.iso", 2008, 16, 8000, {0xFF}};
    area.files = {pe, tools};
    return area;
}

TEST(AreaFormat, HeaderRoundTripAndRefusals) {
    Area area = TwoFiles();
    std::vector<uint8_t> bytes = EncodeHeader(area);
    ASSERT_EQ(kHeaderBytes, bytes.size());
    Area back;
    ASSERT_TRUE(DecodeHeader(bytes.data(), bytes.size(), area.sizeSectors, back));
    EXPECT_EQ(area, back);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case broken[] = {
        {"magic", 0, 'X'},
        {"version", 8, 2},
        {"unit not a power of two", 12, 6},
        {"too many files", 24, 15},
        {"a file past the end", 512 + 128 + 2, 0xFF},  // first sector ~ 16 M
        {"a file inside the header", 512 + 128, 0},
        {"more bytes than sectors", 512 + 144 + 3, 0x10},
        {"a file without a name", 512, 0},
    };
    for (const Case& c : broken) {
        std::vector<uint8_t> copy = bytes;
        copy[c.at] = c.value;
        if (c.at == 512) copy[513] = 0;
        Area out;
        EXPECT_FALSE(DecodeHeader(copy.data(), copy.size(), UINT64_MAX, out)) << c.what;
    }
    EXPECT_FALSE(DecodeHeader(bytes.data(), bytes.size() - 1, UINT64_MAX, back));
}

// The header comes from the stick: its sizes are bounded by the room the
// partition has before anything uses them, and no sum or product of them
// may wrap into a small, plausible number.
TEST(AreaFormat, HostileSizesAreBoundedAndCannotWrap) {
    Area area = TwoFiles();
    std::vector<uint8_t> bytes = EncodeHeader(area);
    Area out;
    EXPECT_FALSE(DecodeHeader(bytes.data(), bytes.size(), area.sizeSectors - 1, out)) << "larger than its partition";
    EXPECT_TRUE(DecodeHeader(bytes.data(), bytes.size(), area.sizeSectors, out));

    // An area of 2^55 sectors or more has a byte size that wraps past 2^64:
    // such a header is refused for any stick there is.
    Area huge;
    huge.sizeSectors = 1ull << 55;
    huge.files = {FileEntry{L"wrap.wim", 8, 16, 8000, {}}};
    std::vector<uint8_t> wrapped = EncodeHeader(huge);
    EXPECT_FALSE(DecodeHeader(wrapped.data(), wrapped.size(), (2ull << 40) / kSectorBytes, out)) << "past a 2 TiB stick";

    Area large;
    large.sizeSectors = 1ull << 50;
    uint64_t first = 0, count = 0;
    EXPECT_FALSE(Allocate(large, UINT64_MAX, first, count)) << "a byte count whose rounding would wrap";
    EXPECT_TRUE(Allocate(large, 1ull << 40, first, count));
    EXPECT_EQ(1ull << 31, count);
}

TEST(AreaFormat, AllocationOnWholeUnits) {
    Area area = TwoFiles();
    uint64_t first = 0, count = 0;
    ASSERT_TRUE(Allocate(area, 513, first, count));
    EXPECT_EQ(2024u, first);  // after 2008 + 16, on a unit of 8
    EXPECT_EQ(2u, count);
    Area empty;
    empty.sizeSectors = 100;
    ASSERT_TRUE(Allocate(empty, 0, first, count));
    EXPECT_EQ(8u, first);
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(Allocate(empty, 92 * 512, first, count));
    EXPECT_FALSE(Allocate(empty, 92 * 512 + 1, first, count));  // too large
    Area full = TwoFiles();
    full.files.resize(kMaxFiles, full.files[0]);
    EXPECT_FALSE(Allocate(full, 1, first, count));
}

TEST(AreaFormat, ReportSumsSectorCounts) {
    std::wstring report = Report(TwoFiles());
    EXPECT_EQ(L"2000 sectors: pe x64.wim\n16 sectors: 工具.iso\n", report);
    EXPECT_EQ(2016u, SumReportSectors(report));
    EXPECT_EQ(0u, SumReportSectors(L"refused: not a USB disk\n"));
    EXPECT_EQ(5u, SumReportSectors(L"noise 7 sectors\n5 sectors: a\nx12 sectors: b\n"));
}

}  // namespace
