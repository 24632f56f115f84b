#include "core/catalog_text.h"

namespace core {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool IsForbiddenCharacter(wchar_t c) {
    if (c < 0x20) return true;
    switch (c) {
    case L'\\': case L'/': case L':': case L'*': case L'?': case L'"': case L'<': case L'>': case L'|':
        return true;
    default:
        return false;
    }
}

wchar_t AsciiUpperChar(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and the superscript
// digit forms, compared without case on the part before the first dot
// (trailing spaces dropped, as Windows does).
bool IsDeviceName(const std::wstring& name) {
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = AsciiUpperChar(c);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    if (base.size() != 4) return false;
    std::wstring stem = base.substr(0, 3);
    if (stem != L"COM" && stem != L"LPT") return false;
    wchar_t d = base[3];
    return (d >= L'0' && d <= L'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
}

bool IsOrder(const std::wstring& order) {
    if (order.size() != 4) return false;
    for (wchar_t letter : {L'z', L'g', L'p', L'm'})
        if (order.find(letter) == std::wstring::npos) return false;
    return true;
}

bool IsShowFlags(const std::wstring& show) {
    if (show.size() != 4) return false;
    bool any = false;
    for (wchar_t c : show) {
        if (c != L'0' && c != L'1') return false;
        any = any || c == L'1';
    }
    return any;
}

}  // namespace

bool IsSafeLocalFileName(const std::wstring& name) {
    if (name.empty() || name.size() > 255) return false;
    for (wchar_t c : name)
        if (IsForbiddenCharacter(c)) return false;
    std::wstring stripped = name;
    while (!stripped.empty() && (stripped.back() == L'.' || stripped.back() == L' ')) stripped.pop_back();
    if (stripped.empty()) return false;  // ".", "..", "...", " "
    return !IsDeviceName(stripped);
}

bool IsSafeRelativePath(const std::wstring& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of(L"\\/", start);
        if (!IsSafeLocalFileName(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool ParseCategoryValue(const std::wstring& value, std::wstring& order, std::wstring& show) {
    size_t dash = value.find(L'-');
    if (dash == std::wstring::npos || value.find(L'-', dash + 1) != std::wstring::npos) return false;
    std::wstring first = TrimBlanks(value.substr(0, dash));
    std::wstring second = TrimBlanks(value.substr(dash + 1));
    if (!IsOrder(first) || !IsShowFlags(second)) return false;
    order = first;
    show = second;
    return true;
}

std::wstring TrimBlanks(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool ListContainsDigest(const std::wstring& list, const std::wstring& digest) {
    return !digest.empty() && list.find(digest) != std::wstring::npos;
}

std::wstring AsciiUpper(std::wstring text) {
    for (wchar_t& c : text) c = AsciiUpperChar(c);
    return text;
}

}  // namespace core
