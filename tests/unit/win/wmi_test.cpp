// WMI: the value-to-text table, the [wmi] and [machine] keys of a simulated
// machine, and one query of Wine's own WMI.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simulated/machine_description.h"
#include "platform/simulated/simulated_system.h"
#include "platform/simulated/simulated_wmi.h"
#include "platform/win32/win32_wmi.h"
#include "platform/wmi.h"
#include "base/text_encoding.h"
#include "base/text_store.h"

namespace {

// A VARIANT that clears itself.
struct Value {
    // VariantClear frees a BSTR or destroys a SAFEARRAY held in the VARIANT, so every string and
    // array stored in a Value below is owned and released by it.
    VARIANT v;
    Value() { VariantInit(&v); }
    ~Value() { VariantClear(&v); }
};

// Builds a one-dimensional VT_I4 SAFEARRAY whose indices start at lowerBound. With 3 and eleven
// numbers the elements sit at indices 3 to 13. The caller owns the array.
SAFEARRAY* Numbers(LONG lowerBound, const std::vector<LONG>& numbers) {
    SAFEARRAYBOUND bound = {static_cast<ULONG>(numbers.size()), lowerBound};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
    for (size_t i = 0; i < numbers.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        SafeArrayPutElement(array, &index, const_cast<LONG*>(&numbers[i]));
    }
    return array;
}

// One element per byte, so "ABC" becomes 65, 66, 67, the character-code form that WmiValueText
// turns back into text.
std::vector<LONG> Characters(const std::string& text) { return std::vector<LONG>(text.begin(), text.end()); }

TEST(WmiValueText, EveryTypeTheFactsUse) {
    std::wstring text;
    Value bstr;
    bstr.v.vt = VT_BSTR;
    bstr.v.bstrVal = SysAllocString(L"Intel(R) Core(TM) i5");
    ASSERT_TRUE(platform::WmiValueText(bstr.v, text));
    EXPECT_EQ(L"Intel(R) Core(TM) i5", text);

    // VT_UI4 with -1 stores all bits set, which read as unsigned gives 4294967295. The boolean
    // words come from the text store.
    const struct {
        VARTYPE type;
        LONG value;
        const wchar_t* expected;
    } scalars[] = {
        {VT_BOOL, VARIANT_TRUE, GetText(lit::kWmiTrueWord)}, {VT_BOOL, VARIANT_FALSE, GetText(lit::kWmiFalseWord)},
        {VT_I4, -5, L"-5"}, {VT_I4, 2147483647, L"2147483647"}, {VT_UI4, -1, L"4294967295"}, {VT_UI1, 200, L"200"},
    };
    for (const auto& s : scalars) {
        Value value;
        value.v.vt = s.type;
        // Each type is written through its own union member, matching the width WmiValueText reads
        // for it.
        if (s.type == VT_BOOL) value.v.boolVal = static_cast<VARIANT_BOOL>(s.value);
        else if (s.type == VT_UI1) value.v.bVal = static_cast<BYTE>(s.value);
        else value.v.lVal = s.value;
        ASSERT_TRUE(platform::WmiValueText(value.v, text)) << s.type;
        EXPECT_EQ(s.expected, text) << s.type;
    }
}

TEST(WmiValueText, NumberArraysFromTheLowerBoundUpToIndex519) {
    std::wstring text;
    Value name;
    name.v.vt = VT_ARRAY | VT_I4;
    name.v.parray = Numbers(3, Characters("DELL P2419H"));
    ASSERT_TRUE(platform::WmiValueText(name.v, text));
    EXPECT_EQ(L"DELL P2419H", text);

    // Padding zeros add nothing; elements past index 519 are cut.
    Value padded;
    padded.v.vt = VT_ARRAY | VT_I4;
    // This gives 600 elements: 'A' at index 0, a zero at 1, and 'x' from 2 on. Only 2 to 519 are
    // kept, 518 x in all, and the zero adds nothing.
    std::vector<LONG> long_(600, 'x');
    long_[0] = 'A';
    long_[1] = 0;
    padded.v.parray = Numbers(0, long_);
    ASSERT_TRUE(platform::WmiValueText(padded.v, text));
    EXPECT_EQ(L"A" + std::wstring(518, L'x'), text);

    Value late;
    late.v.vt = VT_ARRAY | VT_I4;
    // With the lower bound at 519, 'a' at 519 is kept and 'b' at 520 is cut.
    late.v.parray = Numbers(519, Characters("ab"));
    ASSERT_TRUE(platform::WmiValueText(late.v, text));
    EXPECT_EQ(L"a", text);

    Value empty;
    empty.v.vt = VT_ARRAY | VT_I4;
    empty.v.parray = Numbers(0, {});
    ASSERT_TRUE(platform::WmiValueText(empty.v, text));
    EXPECT_EQ(L"", text);
}

TEST(WmiValueText, StringArraysGiveTheirFirstElementOthersNothing) {
    // Every failing call below must leave this text as it was, which the last check confirms.
    std::wstring text = L"unchanged";
    Value strings;
    strings.v.vt = VT_ARRAY | VT_BSTR;
    strings.v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    const wchar_t* items[2] = {L"第一项", L"second"};
    for (LONG i = 0; i < 2; ++i) {
        BSTR item = SysAllocString(items[i]);
        SafeArrayPutElement(strings.v.parray, &i, item);
        // For a VT_BSTR array SafeArrayPutElement stores its own copy, so the local string is
        // freed at once.
        SysFreeString(item);
    }
    ASSERT_TRUE(platform::WmiValueText(strings.v, text));
    EXPECT_EQ(L"第一项", text);

    text = L"unchanged";
    Value none;
    none.v.vt = VT_ARRAY | VT_BSTR;
    none.v.parray = SafeArrayCreateVector(VT_BSTR, 0, 0);
    // An empty string array gives no value, unlike the empty number array, which gives empty text.
    EXPECT_FALSE(platform::WmiValueText(none.v, text));
    for (VARTYPE type : {VT_NULL, VT_EMPTY, VT_R8, VT_DATE}) {
        Value other;
        other.v.vt = type;
        EXPECT_FALSE(platform::WmiValueText(other.v, text)) << type;
    }
    EXPECT_EQ(L"unchanged", text);
}

// [machine] lines set facts of the simulated system; [wmi] lines give Class.Property values. A
// quoted value keeps its spaces, and str: keeps everything after it as text. null gives no value,
// and the array forms list numbers with commas or strings with bars.
const char kMachine[] =
    "[machine]\n"
    "memory = 4000M\n"
    "installed-memory = fail\n"
    "firmware = uefi\n"
    "time = 2026-02-28 23:59\n"
    "[wmi]\n"
    "Win32_BaseBoard.Product = \"  B450 \"\n"
    "win32_processor.name = str:i4:not a number\n"
    "Win32_OperatingSystem.Caption = null\n"
    "Monitor.Name = i4[]:65,66,67\n"
    "Monitor.Active = bool:yes\n"
    "Monitor.Count = ui1:7\n"
    "Monitor.Ids = str[]:first|second\n"
    "Monitor.Offset = i4:-3\n";

TEST(SimulatedWmi, AnswersTypedValuesAndSurvivesWriting) {
    platform::sim::Machine machine;
    std::wstring error;
    // The description is parsed, written, parsed again and written again, and the two written
    // forms must match. Everything after uses the reparsed machine, so the queries also check that
    // writing loses nothing.
    ASSERT_TRUE(platform::sim::ParseMachine(kMachine, machine, error)) << ToUtf8(error);
    std::string written = platform::sim::FormatMachine(machine);
    platform::sim::Machine again;
    ASSERT_TRUE(platform::sim::ParseMachine(written, again, error)) << ToUtf8(error);
    EXPECT_EQ(written, platform::sim::FormatMachine(again));

    platform::SimulatedWmi wmi;
    wmi.SetMachine(again);
    auto connection = wmi.Connect();
    ASSERT_TRUE(connection);
    // The class written in lower case is queried in capitals; i4[] gives its characters and str[]
    // its first element.
    const struct {
        const wchar_t* className;
        const wchar_t* property;
        const wchar_t* expected;  // null: no value
    } cases[] = {
        {L"Win32_BaseBoard", L"Product", L"  B450 "},
        {L"WIN32_PROCESSOR", L"Name", L"i4:not a number"},
        {L"Win32_OperatingSystem", L"Caption", nullptr},
        {L"Monitor", L"Name", L"ABC"},
        {L"Monitor", L"Active", GetText(lit::kWmiTrueWord)},
        {L"Monitor", L"Count", L"7"},
        {L"Monitor", L"Ids", L"first"},
        {L"Monitor", L"Offset", L"-3"},
        {L"Monitor", L"Missing", nullptr},
    };
    for (const auto& c : cases) {
        std::wstring text;
        bool found = connection->Query(c.className, c.property, text);
        EXPECT_EQ(c.expected != nullptr, found) << c.className << L"." << c.property;
        if (c.expected && found) {
            EXPECT_EQ(c.expected, text) << c.property;
        }
    }

    platform::SimulatedSystem system;
    system.Configure(again.facts);
    // 4000M means 4000 times 2^20 bytes. installed-memory = fail makes InstalledMemoryBytes report
    // no value.
    EXPECT_EQ(4000ull << 20, system.PhysicalMemoryBytes());
    ULONGLONG installed = 0;
    EXPECT_FALSE(system.InstalledMemoryBytes(installed));
    EXPECT_EQ(platform::Firmware::kUefi, system.FirmwareType());
    SYSTEMTIME now = system.LocalTime();
    EXPECT_EQ(2026, now.wYear);
    EXPECT_EQ(59, now.wMinute);
    // The description gives no day of the week; the simulated clock works it out from the date.
    EXPECT_EQ(6, now.wDayOfWeek);  // a Saturday
}

TEST(SimulatedWmi, FailuresAndBadValues) {
    platform::sim::Machine machine;
    std::wstring error;
    // fail = connect makes Connect return no connection even though a value is present.
    ASSERT_TRUE(platform::sim::ParseMachine("[wmi]\nfail = connect\nA.B = x\n", machine, error));
    platform::SimulatedWmi wmi;
    wmi.SetMachine(machine);
    EXPECT_FALSE(wmi.Connect());

    // fail = query lets Connect succeed but makes Query give nothing for an existing entry.
    ASSERT_TRUE(platform::sim::ParseMachine("[wmi]\nfail = query\nA.B = x\n", machine, error));
    wmi.SetMachine(machine);
    auto connection = wmi.Connect();
    ASSERT_TRUE(connection);
    std::wstring text;
    EXPECT_FALSE(connection->Query(L"A", L"B", text));

    // Each description breaks one rule: a key without a dot, 256 beyond ui1, letters after a
    // number, an unknown bool word or fail mode, a memory size that is no number, an unknown
    // firmware, a month or hour out of range, or an unknown [machine] key.
    for (const char* bad : {"[wmi]\nNoDot = x\n", "[wmi]\nA.B = ui1:256\n", "[wmi]\nA.B = i4:1x\n",
                            "[wmi]\nA.B = bool:maybe\n", "[wmi]\nfail = sometimes\n", "[machine]\nmemory = lots\n",
                            "[machine]\nfirmware = coreboot\n", "[machine]\ntime = 2026-13-01 10:00\n",
                            "[machine]\ntime = 2026-01-01 25:00\n", "[machine]\nswap = 1G\n"}) {
        EXPECT_FALSE(platform::sim::ParseMachine(bad, machine, error)) << bad;
        // Each rejection must name the line it happened on.
        EXPECT_NE(std::wstring::npos, error.find(L"line ")) << bad;
    }
}

TEST(SimulatedSystem, InstalledMemoryFollowsTheDescription) {
    platform::sim::Machine machine;
    std::wstring error;
    ASSERT_TRUE(platform::sim::ParseMachine("[machine]\nmemory = 3000M\n", machine, error));
    platform::SimulatedSystem system;
    system.Configure(machine.facts);
    ULONGLONG bytes = 0;
    ASSERT_TRUE(system.InstalledMemoryBytes(bytes));
    EXPECT_EQ(3000ull << 20, bytes);  // not given: the total stands in
    ASSERT_TRUE(platform::sim::ParseMachine("[machine]\nmemory = 3000M\ninstalled-memory = 4G\n", machine, error));
    system.Configure(machine.facts);
    ASSERT_TRUE(system.InstalledMemoryBytes(bytes));
    EXPECT_EQ(4ull << 30, bytes);
    // Without a firmware line the firmware is kBios.
    EXPECT_EQ(platform::Firmware::kBios, system.FirmwareType());
}

// Wine has a WMI of its own: the real connection must work against it, and
// a class without instances or a name that is no name gives no value.
TEST(Win32Wmi, QueriesWinesOwnWmi) {
    platform::Win32Wmi wmi;
    auto connection = wmi.Connect();
    ASSERT_TRUE(connection) << "no WMI connection under Wine";
    std::wstring caption;
    ASSERT_TRUE(connection->Query(L"Win32_OperatingSystem", L"Caption", caption));
    EXPECT_FALSE(caption.empty());
    std::wstring text;
    EXPECT_FALSE(connection->Query(L"Win32_NoSuchClass", L"Name", text));
    EXPECT_FALSE(connection->Query(L"Win32_OperatingSystem", L"NoSuchProperty", text));
    // A class name carrying more words gives no value rather than widening the query; IsWmiName
    // likewise rejects a semicolon.
    EXPECT_FALSE(connection->Query(L"Win32_OperatingSystem WHERE 1=1", L"Caption", text));
    EXPECT_FALSE(platform::IsWmiName(L"a;b"));
    // A second connection on the same thread: the apartment and the
    // process-wide security are set up once.
    connection.reset();
    auto second = wmi.Connect();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Query(L"Win32_Processor", L"Name", text));
}

}  // namespace
