// The [machine] facts (memory, firmware, clock) and the typed values of the
// [wmi] section of a machine description.
#include "platform/simulated/machine_description.h"
#include "platform/simulated/machine_text.h"

#include <cwchar>

namespace platform::sim {

// Writer::Failures in FormatMachine turns WMI failure bits back into these two words.
const FlagName kWmiFailureNames[2] = {{kWmiFailConnect, L"connect"}, {kWmiFailQuery, L"query"}};

namespace {

struct TypeName {
    MachineWmiValue::Type type;
    const wchar_t* name;
};
// Holds the prefix written before the colon in a [wmi] value, matched after lowercasing by
// ParseWmiValue and written back by WmiValueSyntax. kNull has no entry, because it is spelled as
// the bare word null.
const TypeName kWmiTypes[] = {
    {MachineWmiValue::kString, L"str"}, {MachineWmiValue::kBool, L"bool"}, {MachineWmiValue::kI4, L"i4"},
    {MachineWmiValue::kUi4, L"ui4"},    {MachineWmiValue::kUi1, L"ui1"},   {MachineWmiValue::kI4Array, L"i4[]"},
    {MachineWmiValue::kStringArray, L"str[]"},
};

// Accepts an optional minus and a magnitude up to 0xFFFFFFFF through ParseNumber, so hex and K/M
// suffixes work too. For example, "-0x10" gives -16. The value is then checked against [low,
// high].
bool ParseSigned(const std::wstring& text, LONGLONG low, LONGLONG high, LONG& out) {
    std::wstring t = Trim(text);
    bool negative = !t.empty() && t[0] == L'-';
    ULONGLONG magnitude = 0;
    if (!ParseNumber(negative ? t.substr(1) : t, magnitude) || magnitude > 0xFFFFFFFFull) return false;
    LONGLONG value = negative ? -static_cast<LONGLONG>(magnitude) : static_cast<LONGLONG>(magnitude);
    if (value < low || value > high) return false;
    // Casting through ULONG keeps the bit pattern of values above 2147483647. So ui4 4294967295 is
    // stored as -1, and WmiValueSyntax casts back to ULONG to print it.
    out = static_cast<LONG>(static_cast<ULONG>(value));
    return true;
}

// The type is set first, and numbers and strings are appended to whatever value already holds. On
// failure the value keeps its type and any pieces parsed so far.
bool ParseTyped(MachineWmiValue::Type type, const std::wstring& body, MachineWmiValue& value) {
    value.type = type;
    LONG number = 0;
    switch (type) {
    case MachineWmiValue::kString: value.text = body; return true;
    case MachineWmiValue::kBool: {
        bool flag = false;
        if (!ParseBool(Trim(body), flag)) return false;
        // A bool is kept as the single number 1 or 0.
        value.numbers = {flag ? 1 : 0};
        return true;
    }
    case MachineWmiValue::kI4:
        if (!ParseSigned(body, -2147483648LL, 2147483647LL, number)) return false;
        value.numbers = {number};
        return true;
    case MachineWmiValue::kUi4:
    case MachineWmiValue::kUi1:
        // ui4 and ui1 differ only in the upper bound: 255 or 4294967295.
        if (!ParseSigned(body, 0, type == MachineWmiValue::kUi1 ? 255 : 4294967295LL, number)) return false;
        value.numbers = {number};
        return true;
    case MachineWmiValue::kI4Array: {
        size_t start = 0;
        // A body of only blanks gives an empty array. Otherwise every comma-separated piece must
        // parse, including the empty piece after a trailing comma. So "1,2," fails, because start
        // reaches the size and the last substring is empty.
        while (!Trim(body).empty() && start <= body.size()) {
            size_t comma = body.find(L',', start);
            if (comma == std::wstring::npos) comma = body.size();
            if (!ParseSigned(body.substr(start, comma - start), -2147483648LL, 2147483647LL, number)) return false;
            value.numbers.push_back(number);
            start = comma + 1;
        }
        return true;
    }
    case MachineWmiValue::kStringArray: {
        size_t start = 0;
        // Empty pieces are kept: "a|" gives "a" and "", and "a||b" gives three strings. Only an
        // empty body gives no strings.
        while (!body.empty() && start <= body.size()) {
            size_t bar = body.find(L'|', start);
            if (bar == std::wstring::npos) bar = body.size();
            value.strings.push_back(body.substr(start, bar - start));
            start = bar + 1;
        }
        return true;
    }
    case MachineWmiValue::kNull: return true;
    }
    return false;
}

}  // namespace

// Only the exact word "null" is null. A known prefix before the first colon picks that type, and
// anything else stays a whole string, so a path such as "C:\dir" is kept intact.
bool ParseWmiValue(const std::wstring& text, MachineWmiValue& value) {
    if (text == L"null") {
        value.type = MachineWmiValue::kNull;
        return true;
    }
    size_t colon = text.find(L':');
    if (colon != std::wstring::npos) {
        std::wstring prefix = Lower(text.substr(0, colon));
        for (const TypeName& type : kWmiTypes)
            if (prefix == type.name) return ParseTyped(type.type, text.substr(colon + 1), value);
    }
    return ParseTyped(MachineWmiValue::kString, text, value);
}

// The output always carries the type prefix, so a string containing a colon survives a round trip:
// "str:a:b" parses back to "a:b".
std::wstring WmiValueSyntax(const MachineWmiValue& value) {
    if (value.type == MachineWmiValue::kNull) return L"null";
    std::wstring body;
    switch (value.type) {
    case MachineWmiValue::kString: body = value.text; break;
    // numbers.at(0) throws std::out_of_range if a bool, ui4 or ui1 value holds no number.
    case MachineWmiValue::kBool: body = value.numbers.at(0) ? L"1" : L"0"; break;
    case MachineWmiValue::kUi4:
    case MachineWmiValue::kUi1: body = std::to_wstring(static_cast<ULONG>(value.numbers.at(0))); break;
    case MachineWmiValue::kI4:
    case MachineWmiValue::kI4Array:
        for (size_t i = 0; i < value.numbers.size(); ++i)
            body += (i ? L"," : L"") + std::to_wstring(value.numbers[i]);
        break;
    case MachineWmiValue::kStringArray:
        for (size_t i = 0; i < value.strings.size(); ++i) body += (i ? L"|" : L"") + value.strings[i];
        break;
    case MachineWmiValue::kNull: break;
    }
    for (const TypeName& type : kWmiTypes)
        if (type.type == value.type) return Quote(std::wstring(type.name) + L":" + body);
    return Quote(body);
}

// Returns false for unknown keys and bad values, and both memory sizes must be positive.
bool ParseMachineFact(const std::wstring& key, const std::wstring& value, MachineFacts& facts) {
    if (key == L"memory") return ParseNumber(value, facts.memoryBytes) && facts.memoryBytes > 0;
    if (key == L"installed-memory") {
        if (value == L"fail") {
            facts.installedMemory = MachineFacts::kInstalledFails;
            return true;
        }
        // The mode is set to Given before the number is checked, so a bad number still leaves the
        // mode Given.
        facts.installedMemory = MachineFacts::kInstalledGiven;
        return ParseNumber(value, facts.installedMemoryBytes) && facts.installedMemoryBytes > 0;
    }
    if (key == L"firmware") {
        std::wstring name = Lower(value);
        // 1 is bios and 2 is uefi; FormatMachineFacts maps them back. Any other word gives 0 and
        // false.
        facts.firmware = name == L"bios" ? 1 : name == L"uefi" ? 2 : 0;
        return facts.firmware != 0;
    }
    if (key == L"host32") return ParseBool(value, facts.windows32);
    if (key == L"time") {
        SYSTEMTIME& t = facts.time;
        t = {};
        wchar_t rest = 0;
        // The format is "YYYY-MM-DD HH:MM". The trailing %lc counts a sixth field if any character
        // follows, which makes fields differ from 5. Seconds stay 0 from the reset above.
        // SystemTimeToFileTime rejects impossible months and days.
        int fields = swscanf(value.c_str(), L"%4hu-%2hu-%2hu %2hu:%2hu%lc", &t.wYear, &t.wMonth, &t.wDay, &t.wHour,
                             &t.wMinute, &rest);
        SYSTEMTIME check = t;
        FILETIME stamp;
        facts.hasTime = fields == 5 && t.wHour < 24 && t.wMinute < 60 && SystemTimeToFileTime(&check, &stamp);
        if (facts.hasTime) FileTimeToSystemTime(&stamp, &t);  // fills in the day of the week
        return facts.hasTime;
    }
    return false;
}

// The slots are fixed: 0 memory, 1 installed-memory, 2 firmware, 3 time, 4 host32, with an empty
// slot meaning not given. host32 is written only when true, so false and absent look the same.
void FormatMachineFacts(const MachineFacts& facts, std::wstring (&lines)[kMachineFactLines]) {
    for (std::wstring& line : lines) line.clear();
    if (facts.memoryBytes) lines[0] = L"memory = " + std::to_wstring(facts.memoryBytes);
    if (facts.installedMemory == MachineFacts::kInstalledFails) lines[1] = L"installed-memory = fail";
    if (facts.installedMemory == MachineFacts::kInstalledGiven)
        lines[1] = L"installed-memory = " + std::to_wstring(facts.installedMemoryBytes);
    if (facts.firmware) lines[2] = std::wstring(L"firmware = ") + (facts.firmware == 1 ? L"bios" : L"uefi");
    if (facts.hasTime) {
        wchar_t text[32];
        swprintf(text, 32, L"time = %04u-%02u-%02u %02u:%02u", facts.time.wYear, facts.time.wMonth, facts.time.wDay,
                 facts.time.wHour, facts.time.wMinute);
        lines[3] = text;
    }
    if (facts.windows32) lines[4] = L"host32 = 1";
}

}  // namespace platform::sim
