// The hidden-area tool's measure output as the program reads it.
#include "core/area_report.h"

#include <gtest/gtest.h>

namespace {

using core::area::MeasureReport;
using core::area::ParseMeasureReport;

// Both prefixes match regardless of case, as the REFUSED and Area busy cases show.
const wchar_t kRefusal[] = L"refused:";
const wchar_t kRetry[] = L"area busy";

// A retry line is flagged, and the lines after it are still summed.
TEST(AreaReport, ReadsRefusalRetrySumsAndOverflow) {
    // Only lines that begin with digits followed by " sectors:" count, with one number per line. A
    // count or running sum past 2^64 - 1 sets badNumber and leaves sectors at 0.
    struct Case {
        const char* what;
        const wchar_t* output;
        bool refused, retry, bad;
        uint64_t sectors;
    } cases[] = {
        {"two files", L"5860 sectors: pe.wim\r\n10 sectors: tools.bin\r\n", false, false, false, 5870},
        {"empty area", L"", false, false, false, 0},
        {"refusal in any case", L"REFUSED: not a USB disk\n", true, false, false, 0},
        {"retry, then the lines", L"Area busy: prepare again\n4096 sectors: a\n", false, true, false, 4096},
        {"Chinese names", L"2048 sectors: 工具箱.iso\n2048 sectors: 维护 系统.wim\n", false, false, false, 4096},
        {"names in a code page read wrongly", L"30 sectors: \u00b9\u00a4\u00be\u00df.bin\n", false, false, false, 30},
        {"a name holding a count", L"8 sectors: 99 sectors: x\n", false, false, false, 8},
        {"noise is not a count", L"noise 7 sectors\nx12 sectors: b\n5 sectors: a\n", false, false, false, 5},
        {"count at the sum's limit", L"18446744073709551615 sectors: a\n", false, false, false, 18446744073709551615ull},
        {"count beyond 64 bits", L"18446744073709551616 sectors: a\n", false, false, true, 0},
        {"sum beyond 64 bits", L"18446744073709551615 sectors: a\n1 sectors: b\n", false, false, true, 0},
    };
    // Every field is checked for every case, so the overflow cases also prove that sectors ends at
    // 0.
    for (const Case& c : cases) {
        MeasureReport report = ParseMeasureReport(c.output, kRefusal, kRetry);
        EXPECT_EQ(c.refused, report.refused) << c.what;
        EXPECT_EQ(c.retry, report.wantsRetry) << c.what;
        EXPECT_EQ(c.bad, report.badNumber) << c.what;
        EXPECT_EQ(c.sectors, report.sectors) << c.what;
    }
    // 4097 sectors is just over 2 MiB at 2048 sectors per MiB, and is expected to report 2.
    EXPECT_EQ(2u, ParseMeasureReport(L"4095 sectors: a\n2 sectors: b\n", kRefusal, kRetry).MegaBytes());
}

}  // namespace
