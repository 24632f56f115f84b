/*
 * Turns the measure run's printed output into a MeasureReport. The whole text is lower-cased once,
 * and the refusal and retry phrases are searched for in it. Each line is then handed to AddLine,
 * which adds the count in front of the " sectors: " marker to a running sum. An overflow on any
 * line stops the walk, sets badNumber and zeroes the sum, so a caller never sees a partial total.
 */
#include "core/area_report.h"

#include <cwctype>
#include <limits>

namespace core::area {

namespace {

std::wstring Lower(const std::wstring& text) {
    std::wstring lower = text;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Adds the count at the start of `line` when the line is a file line.
// False when the count overflows.
bool AddLine(const std::wstring& line, uint64_t& sum) {
    static const std::wstring kMarker = L" sectors: ";
    size_t marker = line.find(kMarker);
    // A line without the marker, or with the marker at its very start, has no count, so it is
    // skipped rather than treated as an error.
    if (marker == std::wstring::npos || marker == 0) return true;
    size_t start = marker;
    while (start > 0 && IsDigit(line[start - 1])) --start;
    // The digits must form a whole word: "12 sectors: a" counts 12, while "x12 sectors: a" or a
    // marker with no digits before it is skipped.
    if (start == marker || (start > 0 && !std::iswspace(line[start - 1]))) return true;
    uint64_t value = 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (size_t i = start; i < marker; ++i) {
        uint64_t digit = static_cast<uint64_t>(line[i] - L'0');
        // Checks before multiplying that value * 10 + digit still fits. With value
        // 1844674407370955161, digit 5 reaches the maximum exactly, while digit 6 fails.
        if (value > (kMax - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (sum > kMax - value) return false;
    sum += value;
    return true;
}

}  // namespace

MeasureReport ParseMeasureReport(const std::wstring& output, const std::wstring& refusalText,
                                 const std::wstring& retryText) {
    MeasureReport report;
    std::wstring text = Lower(output);
    if (!refusalText.empty() && text.find(Lower(refusalText)) != std::wstring::npos) report.refused = true;
    if (!retryText.empty() && text.find(Lower(retryText)) != std::wstring::npos) report.wantsRetry = true;
    size_t begin = 0;
    while (begin < text.size()) {
        // Both \r and \n end a line, so a \r\n pair leaves an empty line between them, which
        // AddLine skips.
        size_t end = text.find_first_of(L"\r\n", begin);
        if (end == std::wstring::npos) end = text.size();
        if (!AddLine(text.substr(begin, end - begin), report.sectors)) {
            report.badNumber = true;
            report.sectors = 0;
            return report;
        }
        begin = end + 1;
    }
    return report;
}

}  // namespace core::area
