/*
 * Text helpers for the machine description: trimming, case folding, quoting, number parsing with
 * hex and binary size suffixes, booleans, drive letters, geometry, GUIDs, and name tables that map
 * bus types, partition styles, drive types and failure bits between words and numbers. Parsing and
 * formatting use the same tables, so a name written by FindName or FailureNames reads back through
 * FindValue or ParseFailures. A value with no name in a table is written in decimal and read back
 * through the number fallback. Parsers return false on bad text and leave the target partly set or
 * unchanged.
 */
#include "platform/simulated/machine_text.h"


#include <cwchar>
#include <cwctype>
#include <iterator>

namespace platform::sim {

// The same word means a different bit depending on the table the caller passes. For example,
// "open" is kFailOpen for a disk but kFailVolumeOpen for a volume.
const FlagName kDiskFailureNames[6] = {{kFailOpen, L"open"},     {kFailProperty, L"property"},
                                       {kFailMedia, L"media"},   {kFailNumber, L"number"},
                                       {kFailLayout, L"layout"}, {kFailRead, L"read"}};
const FlagName kVolumeFailureNames[5] = {{kFailVolumeInfo, L"volume"},
                                         {kFailFreeSpace, L"free"},
                                         {kFailVolumeOpen, L"open"},
                                         {kFailVolumeNumber, L"number"},
                                         {kFailVolumeLock, L"lock"}};

namespace {

struct NamedValue {
    int value;
    const wchar_t* name;
};

// FindValue and FindName search these tables linearly, so the order of entries only matters if two
// entries share a value.
const NamedValue kBusTypes[] = {{0, L"unknown"},  {1, L"scsi"},     {2, L"atapi"},   {3, L"ata"},
                                {4, L"1394"},     {5, L"ssa"},      {6, L"fibre"},   {7, L"usb"},
                                {8, L"raid"},     {9, L"iscsi"},    {10, L"sas"},    {11, L"sata"},
                                {12, L"sd"},      {13, L"mmc"},     {14, L"virtual"}, {15, L"filebacked"},
                                {16, L"spaces"},  {17, L"nvme"}};
const NamedValue kStyles[] = {{0, L"mbr"}, {1, L"gpt"}, {2, L"raw"}};
const NamedValue kDriveTypes[] = {{DRIVE_UNKNOWN, L"unknown"}, {DRIVE_NO_ROOT_DIR, L"noroot"},
                                  {DRIVE_REMOVABLE, L"removable"}, {DRIVE_FIXED, L"fixed"},
                                  {DRIVE_REMOTE, L"remote"},   {DRIVE_CDROM, L"cdrom"},
                                  {DRIVE_RAMDISK, L"ramdisk"}};

// The name match ignores case, so "NVMe" gives 17. Failing that, the original text goes through
// ParseNumber, so "0x11" and "17" are accepted too, up to 0x7FFFFFFF so the value fits an int.
template <size_t N>
bool FindValue(const NamedValue (&table)[N], const std::wstring& text, int& value) {
    std::wstring name = Lower(text);
    for (const NamedValue& entry : table) {
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    }
    ULONGLONG number = 0;
    if (!ParseNumber(text, number) || number > 0x7FFFFFFF) return false;
    value = static_cast<int>(number);
    return true;
}

// The first entry with the value wins. An unnamed value such as bus 20 is written as "20", which
// FindValue reads back through its number fallback.
template <size_t N>
std::wstring FindName(const NamedValue (&table)[N], int value) {
    for (const NamedValue& entry : table)
        if (entry.value == value) return entry.name;
    return std::to_wstring(value);
}

}  // namespace

std::wstring Trim(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Quotes are stripped only when both ends are quotes and there are at least two characters, so a
// lone `"` stays as it is. There is no escaping, and inner quotes are kept.
std::wstring Unquote(const std::wstring& text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
    return text;
}

// Quotes are added for empty text, a leading or trailing space, or a leading quote. For example,
// `"a"` becomes `""a""`, which Unquote turns back into `"a"`. Tabs at the ends are not checked.
std::wstring Quote(const std::wstring& text) {
    bool needsQuotes = text.empty() || text.front() == L' ' || text.back() == L' ' || text.front() == L'"';
    return needsQuotes ? L"\"" + text + L"\"" : text;
}


bool IsDecimal(const std::wstring& text) {
    if (text.empty()) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// After trimming and lowercasing, a "0x" prefix selects hex with no size suffix. Otherwise a unit
// letter k, m, g or t may be followed by "b" or "ib", and these are dropped first. So "64K" gives
// 65536 and "8GiB" gives 8 << 30. "512b" fails because 'b' is only dropped after a unit letter,
// and "1.5" fails at the dot.
bool ParseNumber(const std::wstring& text, ULONGLONG& value) {
    std::wstring body = Lower(Trim(text));
    int base = 10;
    unsigned shift = 0;
    if (body.compare(0, 2, L"0x") == 0) {
        base = 16;
        body.erase(0, 2);
    } else {
        // 512M, 1.5 is not allowed; 64K, 8GiB, 2TB are
        static const wchar_t kUnits[] = L"kmgt";
        // wcschr also finds the string's terminating null, so '\0' is excluded explicitly.
        auto isUnit = [](wchar_t c) { return c != L'\0' && std::wcschr(kUnits, c) != nullptr; };
        if (body.size() >= 3 && body.compare(body.size() - 2, 2, L"ib") == 0 && isUnit(body[body.size() - 3]))
            body.erase(body.size() - 2);
        else if (body.size() >= 2 && body.back() == L'b' && isUnit(body[body.size() - 2]))
            body.pop_back();
        if (!body.empty() && isUnit(body.back())) {
            // The shift is 10 times the letter's position plus one: 'g' is at index 2, so the
            // shift is 30.
            shift = static_cast<unsigned>(10 * (std::wcschr(kUnits, body.back()) - kUnits + 1));
            body.pop_back();
        }
    }
    if (body.empty()) return false;
    ULONGLONG result = 0;
    for (wchar_t c : body) {
        int digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else return false;
        // Overflow is checked before each multiply-and-add, so twenty nines fail instead of
        // wrapping.
        if (result > (~0ull - static_cast<ULONGLONG>(digit)) / static_cast<ULONGLONG>(base)) return false;
        result = result * static_cast<ULONGLONG>(base) + static_cast<ULONGLONG>(digit);
    }
    // The value must still fit after the shift: "16777216T" is 2^24 << 40 = 2^64 and is rejected.
    if (shift != 0 && result > (~0ull >> shift)) return false;
    value = result << shift;
    return true;
}

// Matching ignores case but does not trim; ParseTyped trims before calling.
bool ParseBool(const std::wstring& text, bool& value) {
    std::wstring lower = Lower(text);
    if (lower == L"1" || lower == L"yes" || lower == L"true") value = true;
    else if (lower == L"0" || lower == L"no" || lower == L"false") value = false;
    else return false;
    return true;
}

// Exactly a letter and a colon are accepted; "d:" is stored as "D:".
bool ParseLetter(const std::wstring& text, std::wstring& letter) {
    if (text.size() != 2 || text[1] != L':') return false;
    wchar_t c = static_cast<wchar_t>(std::towupper(text[0]));
    if (c < L'A' || c > L'Z') return false;
    letter = std::wstring(1, c) + L":";
    return true;
}

bool ParseBusType(const std::wstring& text, int& bus) { return FindValue(kBusTypes, text, bus); }
// FindValue accepts any number, so this range check is what rejects numeric styles other than 0, 1
// and 2.
bool ParseStyle(const std::wstring& text, int& style) {
    return FindValue(kStyles, text, style) && style >= 0 && style <= 2;
}

bool ParseDriveType(const std::wstring& text, UINT& type) {
    int value = 0;
    if (!FindValue(kDriveTypes, text, value)) return false;
    type = static_cast<UINT>(value);
    return true;
}

// A space is appended so the last number ends like the others. The check on space > start skips
// runs of spaces, and tabs between numbers make ParseNumber fail. Exactly four numbers are
// required, and each may carry a suffix. Cylinders must fit a signed 64-bit value and the other
// three a DWORD. For example, "1 2 3 4 5" fails at the leftover check.
bool ParseGeometry(const std::wstring& text, MachineDisk& disk) {
    ULONGLONG values[4] = {};
    size_t count = 0, start = 0;
    std::wstring body = Trim(text) + L" ";
    while (count < 4) {
        size_t space = body.find(L' ', start);
        if (space == std::wstring::npos) break;
        if (space > start && !ParseNumber(body.substr(start, space - start), values[count++])) return false;
        start = space + 1;
    }
    if (count != 4 || Trim(body.substr(start)).size() != 0) return false;
    if (values[0] > 0x7FFFFFFFFFFFFFFFull || values[1] > 0xFFFFFFFFull || values[2] > 0xFFFFFFFFull ||
        values[3] > 0xFFFFFFFFull)
        return false;
    disk.cylinders = static_cast<LONGLONG>(values[0]);
    disk.tracksPerCylinder = static_cast<DWORD>(values[1]);
    disk.sectorsPerTrack = static_cast<DWORD>(values[2]);
    disk.bytesPerSector = static_cast<DWORD>(values[3]);
    return true;
}

// Items are comma-separated, trimmed and matched without case. Empty items are skipped, so an
// empty list gives 0 bits. One unknown name fails the whole list, leaving the bits collected so
// far, and a repeated name is harmless.
bool ParseFailures(const std::wstring& text, const FlagName* names, size_t count, unsigned& bits) {
    bits = 0;
    std::wstring list = Lower(text) + L",";
    size_t start = 0, comma;
    while ((comma = list.find(L',', start)) != std::wstring::npos) {
        std::wstring name = Trim(list.substr(start, comma - start));
        start = comma + 1;
        if (name.empty()) continue;
        bool known = false;
        for (size_t i = 0; i < count; ++i) {
            if (name == names[i].name) {
                bits |= names[i].bit;
                known = true;
            }
        }
        if (!known) return false;
    }
    return true;
}

std::wstring BusTypeName(int bus) { return FindName(kBusTypes, bus); }
std::wstring StyleName(int style) { return FindName(kStyles, style); }
std::wstring DriveTypeName(UINT type) { return FindName(kDriveTypes, static_cast<int>(type)); }

// Names come out in table order joined by ", ", which ParseFailures splits again. Bits without a
// table entry are dropped.
std::wstring FailureNames(unsigned bits, const FlagName* names, size_t count) {
    std::wstring text;
    for (size_t i = 0; i < count; ++i) {
        if ((bits & names[i].bit) == 0) continue;
        if (!text.empty()) text += L", ";
        text += names[i].name;
    }
    return text;
}

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40];
    swprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
             guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
             guid.Data4[6], guid.Data4[7]);
    return text;
}

// The text must be exactly 38 characters: braces at the ends and dashes between the 8-4-4-4-12
// groups. Each digit pair goes through ParseNumber with a "0x" prefix, so a pair with a blank or a
// non-hex digit fails.
bool ParseGuid(const std::wstring& text, GUID& guid) {
    // {8-4-4-4-12} hexadecimal digits
    static const int kGroups[] = {8, 4, 4, 4, 12};
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
    BYTE bytes[16] = {};
    size_t pos = 1, byte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && text[pos++] != L'-') return false;
        for (int i = 0; i < kGroups[g]; i += 2) {
            ULONGLONG value = 0;
            if (!ParseNumber(L"0x" + text.substr(pos, 2), value)) return false;
            bytes[byte++] = static_cast<BYTE>(value);
            pos += 2;
        }
    }
    // The first three fields are built from the bytes in text order, most significant first. This
    // matches how GuidText prints them.
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
    return true;
}

}  // namespace platform::sim
