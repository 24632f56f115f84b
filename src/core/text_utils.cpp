/*
 * Stateless text helpers: version comparison through a scanf-like parser, encoding detection from
 * byte-order marks and UTF-8 byte patterns, two splitters that treat empty fields differently,
 * byte-count scaling and drive-letter comparison.
 */
#include "core/text_utils.h"

#include <cwctype>

namespace core {
namespace {

// Reads "%d.%d.%d.%d" the way the C scanner does: it stops at the first
// mismatch and whatever was not read stays 0.
void ScanVersion(const std::wstring& text, long long numbers[4]) {
    size_t at = 0;
    for (int n = 0; n < 4; ++n) {
        numbers[n] = 0;
    }
    for (int n = 0; n < 4; ++n) {
        if (n > 0) {
            // A missing dot ends the scan, so "1.2.x" yields 1, 2, 0, 0 and "1..2" yields 1, 0, 0,
            // 0.
            if (at >= text.size() || text[at] != L'.') return;
            ++at;
        }
        while (at < text.size() && std::iswspace(text[at])) ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
        size_t first = at;
        long long value = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
            // Once value reaches 10^12, later digits are still consumed but ignored, so value
            // cannot overflow.
            if (value < 1000000000000LL) value = value * 10 + (text[at] - L'0');
            ++at;
        }
        if (at == first) return;
        numbers[n] = negative ? -value : value;
    }
}

}  // namespace

int CompareVersionNumbers(const std::wstring& a, const std::wstring& b) {
    long long x[4], y[4];
    ScanVersion(a, x);
    ScanVersion(b, y);
    // Fields compare as numbers in order, so "1.10" ranks above "1.9".
    for (int i = 0; i < 4; ++i) {
        if (x[i] > y[i]) return 1;
        if (x[i] < y[i]) return -1;
    }
    return 0;
}

int ClassifyTextBytes(const uint8_t* bytes, size_t count) {
    // Byte-order marks decide first, and FF FE is tested before FE FF.
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kEncodingUtf16Le;
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kEncodingUtf16Be;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return kEncodingUtf8Bom;
    bool high = false;
    size_t expect = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        if (c >= 0x80) high = true;
        // Inside a sequence each byte must lie in 0x80..0xBF; any other byte makes the text ANSI.
        if (expect) {
            if (c < 0x80 || c > 0xBF) return kEncodingAnsi;
            --expect;
            continue;
        }
        if (c < 0x80) continue;
        if (c <= 0xBF) return kEncodingAnsi;
        if (c <= 0xDF) expect = 1;
        else if (c <= 0xEF) expect = 2;
        else if (c <= 0xF7) expect = 3;
        else if (c <= 0xFB || c >= 0xFE) expect = 4;
        else expect = 5;
    }
    // A sequence cut off at the end counts as ANSI, and so does pure ASCII, which never sets high.
    if (expect) return kEncodingAnsi;
    return high ? kEncodingUtf8 : kEncodingAnsi;
}

void SplitByDelimiters(const std::wstring& text, const std::wstring& delimiters,
                       std::vector<std::wstring>& out) {
    out.clear();
    size_t at = 0;
    while (at < text.size()) {
        // Runs of delimiters collapse and empty tokens never appear: "a,,b," split on "," gives
        // {"a", "b"}.
        size_t start = text.find_first_not_of(delimiters, at);
        if (start == std::wstring::npos) break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::wstring::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        at = end;
    }
}

void SplitByChar(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& out) {
    out.clear();
    std::wstring rest = text;
    // Empty fields between delimiters are kept, but a trailing delimiter adds none: "a,,b," gives
    // {"a", "", "b"}, and empty text gives nothing.
    while (!rest.empty()) {
        size_t at = rest.find(delimiter);
        if (at == std::wstring::npos) {
            out.push_back(rest);
            break;
        }
        out.push_back(rest.substr(0, at));
        rest.erase(0, at + 1);
    }
}

double ScaleByteCount(uint64_t bytes, int& unitIndex) {
    double value = static_cast<double>(bytes);
    unitIndex = 0;
    // The value is divided while it is above 1023, at most eight times, so 1,023 stays unit 0 and
    // 1,536 becomes 1.5 in unit 1.
    while (value > 1023.0 && unitIndex < 8) {
        value /= 1024.0;
        ++unitIndex;
    }
    return value;
}

namespace {

wchar_t DriveLetterOf(const std::wstring& text) {
    if (text.size() < 2 || text[1] != L':') return 0;
    wchar_t letter = text[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    return letter >= L'A' && letter <= L'Z' ? letter : 0;
}

}  // namespace

bool SameDriveLetter(const std::wstring& a, const std::wstring& b) {
    wchar_t letter = DriveLetterOf(a);
    // Both texts must begin with a letter and a colon, so "c:\x" and "C:" match, but two texts
    // without letters do not.
    return letter != 0 && letter == DriveLetterOf(b);
}

}  // namespace core
