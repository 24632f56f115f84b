/*
 * Formats durations and byte counts for the pages, taking every format string and unit name from
 * the text store; the two split functions only forward to core.
 */
#include "base/text_format.h"

#include "core/text_utils.h"
#include "base/text_store.h"

#include <cwchar>

namespace {

const char* const kUnits[] = {lit::kUnitBytes, lit::kUnitKB, lit::kUnitMB, lit::kUnitGB, lit::kUnitTB,
                              lit::kUnitPB,    lit::kUnitEB, lit::kUnitZB, lit::kUnitYB};

std::wstring FormatScaled(ULONGLONG bytes, bool largeUnitsOwnFormat) {
    int unit = 0;
    double value = core::ScaleByteCount(bytes, unit);
    // Index 4 in kUnits is TB, so only TB and larger take the large format, and only when
    // FormatSize asks for it.
    const wchar_t* format = (largeUnitsOwnFormat && unit > 3) ? GetText(lit::kSizeFormatLarge)
                                                               : GetText(lit::kSizeFormat);
    wchar_t text[64];
    swprintf(text, 64, format, value, GetText(kUnits[unit]));
    return text;
}

}  // namespace

std::wstring FormatDuration(int seconds) {
    // Whole days are dropped: 90061 seconds leaves 3661, which is shown as 1 hour, 1 minute and 1
    // second.
    int rest = seconds % 86400;
    wchar_t text[64];
    swprintf(text, 64, GetText(lit::kDurationFormat), rest / 3600, rest % 3600 / 60, rest % 60);
    return text;
}

std::wstring FormatSize(ULONGLONG bytes) { return FormatScaled(bytes, true); }
std::wstring FormatSizeFixed(ULONGLONG bytes) { return FormatScaled(bytes, false); }

void SplitByDelimiters(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out) {
    core::SplitByDelimiters(text, delimiters, out);
}

void SplitByChar(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& out) {
    core::SplitByChar(text, delimiter, out);
}
