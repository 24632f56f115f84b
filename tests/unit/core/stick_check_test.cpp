/*
 * Checks how sector 0 of a stick is read and judged: test sectors are built byte by byte, read
 * into a SectorZero and checked against an 8 GiB disk into a Report, whose first fault names the
 * problem. It also checks the report's verdict, the parsing of a digest record and the tool's
 * command line.
 */
#include "core/stick_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sc = core::stickcheck;

namespace {

// Builds a raw 512-byte sector. Signed writes 0x55 0xAA at bytes 510-511 and Code makes the first
// byte nonzero. Entry fills the 16-byte table entry at 446 + 16 × index: the flag goes at byte 0
// and the type at byte 4. The first sector and the count go at bytes 8 and 12 in host byte order.
struct Sector {
    uint8_t bytes[512] = {};
    Sector& Signed() {
        bytes[510] = 0x55;
        bytes[511] = 0xAA;
        return *this;
    }
    Sector& Code() {
        bytes[0] = 0xFA;  // cli
        return *this;
    }
    Sector& Entry(int index, uint8_t flag, uint8_t type, uint32_t first, uint32_t count) {
        uint8_t* raw = bytes + 446 + 16 * index;
        raw[0] = flag;
        raw[4] = type;
        std::memcpy(raw + 8, &first, 4);
        std::memcpy(raw + 12, &count, 4);
        return *this;
    }
};

constexpr uint64_t kDisk = 8ull << 30;
// Sectors are 512 bytes, so 2048 of them make one MiB.
constexpr uint32_t kMiB = 2048;  // sectors

// The first fault's item, or "" for a stick that boots.
std::wstring FirstFault(const Sector& sector) {
    sc::Report report;
    sc::CheckSectorZero(sc::ReadSectorZero(sector.bytes), kDisk, report);
    for (const sc::Finding& finding : report.Findings())
        if (finding.level == sc::Level::kFault) return finding.item + L"|" + finding.detail;
    return L"";
}

}  // namespace

TEST(StickCheck, SectorZeroFaultsAreNamedFirstToLast) {
    struct Case {
        const char* what;
        Sector sector;
        const wchar_t* fault;  // the start of "item|detail"; "" when the stick boots
    };
    const Case cases[] = {
        {"two-partition stick", Sector().Signed().Code().Entry(0, 0, 0x07, kMiB, 100 * kMiB).Entry(1, 0x80, 0x0C, 101 * kMiB, 200 * kMiB).Entry(2, 0, 0xDA, 301 * kMiB, 400 * kMiB), L""},
        {"no signature", Sector().Code().Entry(0, 0x80, 0x0C, kMiB, kMiB), L"主引导记录签名"},
        {"no boot code", Sector().Signed().Entry(0, 0x80, 0x0C, kMiB, kMiB), L"引导代码"},
        {"no partition", Sector().Signed().Code(), L"分区表|没有任何分区"},
        {"beyond the disk", Sector().Signed().Code().Entry(0, 0x80, 0x0C, kMiB, 0xFFFFFFF0u), L"分区表|分区1"},
        {"no active entry", Sector().Signed().Code().Entry(0, 0, 0x0C, kMiB, kMiB), L"活动标志|没有活动分区"},
        {"two active entries", Sector().Signed().Code().Entry(0, 0x80, 0x0C, kMiB, kMiB).Entry(1, 0x80, 0x07, 2 * kMiB, kMiB), L"活动标志|有 2 个"},
        {"a broken flag", Sector().Signed().Code().Entry(0, 0x81, 0x0C, kMiB, kMiB), L"活动标志|有分区的活动标志"},
    };
    for (const Case& c : cases) {
        const std::wstring fault = FirstFault(c.sector);
        // rfind from position 0 returns 0 only when fault starts with the expected text; an empty
        // expectation always matches, hence the exact check below.
        EXPECT_EQ(0u, fault.rfind(c.fault, 0)) << c.what << ": " << fault;
        if (*c.fault == 0) {
            EXPECT_EQ(L"", fault) << c.what;
        }
    }
    // In the first case active is index 1, the 0x80 entry, and area is index 2, the 0xDA entry;
    // offsets become bytes: 101 × 2048 × 512 = 101 MiB.
    sc::SectorZero zero = sc::ReadSectorZero(cases[0].sector.bytes);
    EXPECT_EQ(1, zero.active);
    EXPECT_EQ(2, zero.area);
    EXPECT_EQ(101ull << 20, zero.table[1].offset);
}

TEST(StickCheck, TheVerdictNamesTheFirstFault) {
    sc::Report report;
    // kOk and kNote findings do not count as faults.
    report.Add(L"引导代码", sc::Level::kOk, L"已写入");
    report.Add(L"隐藏分区", sc::Level::kNote, L"没有隐藏分区");
    EXPECT_FALSE(report.HasFault());
    EXPECT_EQ(std::wstring::npos, report.Verdict().find(L"不能"));
    report.Add(L"活动标志", sc::Level::kFault, L"没有活动分区");
    report.Add(L"隐藏分区文件", sc::Level::kFault, L"a.wim 的校验值不符");
    EXPECT_TRUE(report.HasFault());
    // Only the first fault added appears in the verdict; the second is left out.
    EXPECT_EQ(L"结论：U盘不能正常启动 —— 活动标志：没有活动分区", report.Verdict());
}

TEST(StickCheck, CheckRecordLinesAndCommandLine) {
    const std::string record =
        "\xEF\xBB\xBF" "0123456789ABCDEF0123456789abcdef *pe.wim\r\n"
        "not a line\n"
        "0123456789abcdef0123456789abcdeg *bad.wim\n"
        "fedcba9876543210fedcba9876543210 *\xE5\xB7\xA5\xE5\x85\xB7.iso";
    // The BOM and the CRLF ending are skipped and the digest is lowered; the line without a digest
    // and the one holding the non-hex 'g' are dropped, and the UTF-8 bytes of the last name come
    // back as wide text.
    std::vector<sc::RecordLine> lines = sc::ParseCheckRecord(record);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(L"0123456789abcdef0123456789abcdef", lines[0].digest);
    EXPECT_EQ(L"pe.wim", lines[0].file);
    EXPECT_EQ(L"工具.iso", lines[1].file);

    sc::Command command;
    std::wstring error;
    ASSERT_TRUE(sc::ParseCommand({L"/disk=2"}, command, error));
    EXPECT_EQ(2, command.disk);
    EXPECT_FALSE(command.full);
    ASSERT_TRUE(sc::ParseCommand({L"/disk=12", L"/full"}, command, error));
    EXPECT_EQ(12, command.disk);
    EXPECT_TRUE(command.full);
    // A missing or non-numeric disk, /full alone and an unknown switch each fail and leave an
    // error text.
    for (const std::vector<std::wstring>& bad : {std::vector<std::wstring>{}, {L"/disk="}, {L"/disk=x"}, {L"/full"},
                                                 {L"/disk=1", L"/write"}}) {
        EXPECT_FALSE(sc::ParseCommand(bad, command, error));
        EXPECT_FALSE(error.empty());
    }
}
