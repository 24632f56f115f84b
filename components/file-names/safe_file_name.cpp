/*
 * IsSafeRelativePath cuts a path at each separator and checks every part with IsSafeLocalFileName.
 * That function rejects forbidden characters, drops trailing dots and spaces, and then refuses
 * device names.
 */
#include "safe_file_name.h"

namespace filenames {

namespace {

bool IsForbiddenCharacter(wchar_t c) {
    // Control characters 0 to 31 are never allowed.
    if (c < 0x20) return true;
    switch (c) {
    case L'\\': case L'/': case L':': case L'*': case L'?': case L'"': case L'<': case L'>': case L'|':
        return true;
    default:
        return false;
    }
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and the superscript
// digit forms, compared without case on the part before the first dot
// (trailing spaces dropped, as Windows does).
bool IsDeviceName(const std::wstring& name) {
    // "nul.txt" gives the base "nul", which upper-cases to "NUL", a device.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    // Only four-letter bases can be COM or LPT names, so "COM10" passes.
    if (base.size() != 4) return false;
    std::wstring stem = base.substr(0, 3);
    if (stem != L"COM" && stem != L"LPT") return false;
    wchar_t d = base[3];
    return (d >= L'0' && d <= L'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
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
        // Two separators in a row, or one at either end, give an empty part, and an empty part
        // fails.
        const size_t end = path.find_first_of(L"\\/", start);
        if (!IsSafeLocalFileName(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

}  // namespace filenames
