// Reads what the hidden-area tool's measure run printed: a refusal, a
// request to prepare the disk again, or one line per file of the area,
// "<sectors> sectors: <name>", whose counts add up to the area's use.
// Pure; a count that is not a number or overflows is a bad report, never an
// exception.
#pragma once
#include <cstdint>
#include <string>

namespace core::area {

struct MeasureReport {
    bool refused = false;      // the tool refused the disk
    bool wantsRetry = false;   // the tool asks for the preparation again
    bool badNumber = false;    // a count that is no number or overflows
    uint64_t sectors = 0;      // sum of the counts
    uint64_t MegaBytes() const { return sectors / 2048; }
};

// `refusalText` and `retryText` are looked for in the lower-cased output.
MeasureReport ParseMeasureReport(const std::wstring& output, const std::wstring& refusalText,
                                 const std::wstring& retryText);

}  // namespace core::area
