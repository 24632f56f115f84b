/*
 * Checks the boot-store command plans built from the preboot literal table: the full RAM-disk
 * entry for GPT and MBR stores, and how style and the INI-menu flag decide the loader path and the
 * two copy steps. It also covers the flags of a system-copy plan, a plan that creates a fresh
 * store booting from its own device, the refusal of names that would break unquoted arguments, and
 * the removal plan. Each test renders a plan as strings with Texts, compares it with an expected
 * list, and checks GateIndex.
 */
#include "core/boot_commands.h"

#include <gtest/gtest.h>

#include "literal_table.h"

namespace {

using core::BootStepKind;
using core::BootStyle;

// The fixture reads the literal table for every test and fills each command text from it, so every
// builder sees the same texts.
class BootCommands : public ::testing::Test {
protected:
    void SetUp() override {
        lit_ = testing_literals::ReadTable(VEVORE_LITERAL_DIR "/preboot.txt");
        // An empty table stops SetUp here, since every lookup below would fail.
        ASSERT_FALSE(lit_.empty());
        texts_.storeOpen = L("kPreStoreOpen");
        texts_.deleteObject = L("kPreDeleteObject");
        texts_.createObject = L("kPreCreateObject");
        texts_.setElement = L("kPreSetElement");
        texts_.sdiDevice = L("kPreSdiDevice");
        texts_.sdiPath = L("kPreSdiPath");
        texts_.device = L("kPreDevice");
        texts_.osDevice = L("kPreOsDevice");
        texts_.ramdiskClose = L("kPreRamdiskClose");
        texts_.optionsJoin = L("kPreOptionsJoin");
        texts_.loaderPathGpt = L("kPreLoaderPathGpt");
        texts_.loaderPathMbr = L("kPreLoaderPathMbr");
        texts_.settings[0] = L("kPreSystemRoot");
        texts_.settings[1] = L("kPreDetectHal");
        texts_.settings[2] = L("kPreWinPe");
        texts_.settings[3] = L("kPreEmsOff");
        texts_.displayOrder = L("kPreDisplayOrder");
        texts_.addLast = L("kPreAddLast");
        texts_.timeout = L("kPreTimeout");
        texts_.bootSequence = L("kPreBootSequence");
        texts_.separator = L("kPreSeparator");
        texts_.describeOpen = L("kPreDescribeOpen");
        texts_.optionsDescribeClose = L("kPreOptionsDescribeClose");
        texts_.entryDescribeClose = L("kPreEntryDescribeClose");
        texts_.createStoreOpen = L("kPreCreateStoreOpen");
        texts_.createStoreClose = L("kPreCreateStoreClose");
        texts_.bootManagerCreate = L("kPreBootManagerCreate");
        texts_.bootManagerDevice = L("kPreBootManagerDevice");
        texts_.sdiBootDevice = L("kPreSdiBootDevice");
        texts_.bootDevice = L("kPreBootDevice");
        texts_.defaultEntry = L("kPreDefaultEntry");
    }

    // A missing name fails the test but returns an empty text, so the remaining checks still run.
    // Only L( calls this function; L followed by a quote is still a wide literal.
    std::wstring L(const char* name) {
        auto found = lit_.find(name);
        EXPECT_NE(found, lit_.end()) << name;
        return found == lit_.end() ? std::wstring() : found->second;
    }

    // The store is "S:" plus the style's store path from the table. The ids, support name and
    // timeout come from the table; the other fields are fixed.
    core::BootEntryRequest Request(BootStyle style, bool ini) {
        core::BootEntryRequest r;
        r.style = style;
        r.iniBootMenu = ini;
        r.store = std::wstring(L"S:") + (style == BootStyle::kGpt ? L("kPreStoreGpt") : L("kPreStoreMbr"));
        r.entryId = L("kPreEntryId");
        r.optionsId = L("kPreOptionsId");
        r.title = L"Vevore PE";
        r.drive = L"D:";
        r.folder = L"Vevore\\pe";
        r.imageName = L"vpe.wim";
        r.supportName = L("kPreSupportName");
        r.timeoutText = L("kPreMenuTimeout");
        r.timeText = L".12161730";
        return r;
    }

    // Copy steps get a "copy " prefix so that the order of copies and commands is checked in one
    // list.
    static std::vector<std::wstring> Texts(const core::BootPlan& plan) {
        std::vector<std::wstring> out;
        for (const auto& step : plan) out.push_back((step.kind == BootStepKind::kCopyStore ? L"copy " : L"") + step.text);
        return out;
    }

    // Maps each literal name to its text, as read by testing_literals::ReadTable.
    std::map<std::string, std::wstring> lit_;
    core::BootCommandTexts texts_;
};

TEST_F(BootCommands, GptImageEntryIsTheWholeRamdiskRegistration) {
    core::BootPlan plan = core::BuildImageEntryPlan(texts_, Request(BootStyle::kGpt, false), L("kPreStoreDoneSuffix"));
    // s, e and o are spelled out, so they must match what the table holds for the GPT store path,
    // kPreEntryId and kPreOptionsId.
    const std::wstring s = L"/store \"S:\\EFI\\Microsoft\\Boot\\BCD\"";
    const std::wstring e = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}";
    const std::wstring o = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}";
    // The RAM-disk device is the bracketed drive, then the folder and image path, then a comma and
    // the options object's id.
    const std::wstring ramdisk = L"ramdisk=[D:]\\Vevore\\pe\\vpe.wim," + o;
    const std::vector<std::wstring> expected = {
        L"copy .12161730",
        s + L" /delete " + e,
        s + L" /delete " + o,
        s + L" /create " + o + L" /d \"Vevore PE\" /device",
        s + L" /set " + o + L" ramdisksdidevice partition=D:",
        s + L" /set " + o + L" ramdisksdipath \\Vevore\\pe\\boot.sdi",
        s + L" /create " + e + L" /d \"Vevore PE\" /application osloader",
        s + L" /set " + e + L" device " + ramdisk,
        s + L" /set " + e + L" path \\windows\\system32\\boot\\winload.efi",
        s + L" /set " + e + L" osdevice " + ramdisk,
        s + L" /set " + e + L" systemroot \\windows",
        s + L" /set " + e + L" detecthal yes",
        s + L" /set " + e + L" winpe yes",
        s + L" /set " + e + L" ems no",
        s + L" /displayorder " + e + L" /addlast",
        s + L" /timeout 5",
        L"copy .vevore",
        s + L" /bootsequence " + e,
    };
    EXPECT_EQ(expected, Texts(plan));
    // Index 6 is the entry's /create, the first step after the options object is fully set; the
    // leading copy step shifts it by one.
    EXPECT_EQ(6, core::GateIndex(plan));
}

// An empty folder must join the drive root and the file name with a single backslash.
TEST_F(BootCommands, ImageAtTheRootOfItsDriveHasNoDoubledSeparator) {
    core::BootEntryRequest request = Request(BootStyle::kMbr, false);
    request.folder.clear();
    std::vector<std::wstring> texts = Texts(core::BuildImageEntryPlan(texts_, request, L("kPreStoreDoneSuffix")));
    const std::wstring s = L"/store \"S:\\Boot\\BCD\"";
    // Indexes 5 and 7 are the sdipath and device steps, counting the leading copy step that this
    // MBR request without INI menu gets.
    EXPECT_EQ(s + L" /set " + request.optionsId + L" ramdisksdipath \\boot.sdi", texts[5]);
    EXPECT_EQ(s + L" /set " + request.entryId + L" device ramdisk=[D:]\\vpe.wim," + request.optionsId, texts[7]);
}

// Only an MBR request with the INI menu drops the two copy steps; the loader path follows the
// style alone.
TEST_F(BootCommands, StylesAndIniMenuDecideLoaderAndStoreCopies) {
    const struct {
        BootStyle style;
        bool ini;
        bool copies;
        const char* loader;
    } cases[] = {
        {BootStyle::kMbr, false, true, "kPreLoaderPathMbr"},
        {BootStyle::kMbr, true, false, "kPreLoaderPathMbr"},
        {BootStyle::kGpt, false, true, "kPreLoaderPathGpt"},
        {BootStyle::kGpt, true, true, "kPreLoaderPathGpt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gpt " << (c.style == BootStyle::kGpt) << " ini " << c.ini);
        core::BootEntryRequest request = Request(c.style, c.ini);
        std::vector<std::wstring> texts = Texts(core::BuildImageEntryPlan(texts_, request, L("kPreStoreDoneSuffix")));
        // first shifts every command index by one when there is a leading copy step.
        const int first = c.copies ? 1 : 0;
        // 16 commands plus two copy steps when copies are made, so 18 or 16.
        ASSERT_EQ(static_cast<size_t>(16 + 2 * first), texts.size());
        EXPECT_EQ(c.copies, texts.front() == L"copy .12161730");
        EXPECT_EQ(c.copies, texts[texts.size() - 2] == L"copy .vevore");
        // Step first + 7 is the entry's path setting, and the loader literal follows the entry id
        // directly.
        EXPECT_EQ(L"/store \"" + request.store + L"\" /set " + request.entryId + L(c.loader), texts[first + 7]);
        EXPECT_EQ(L"/store \"" + request.store + L"\" /bootsequence " + request.entryId, texts.back());
        EXPECT_EQ(first + 5, core::GateIndex(core::BuildImageEntryPlan(texts_, request, L("kPreStoreDoneSuffix"))));
    }
}

// The two flags together choose between a one-time /bootsequence at the end and a kept entry that
// ends with /timeout; both plans have 16 steps.
TEST_F(BootCommands, SystemCopyFlagsChooseTimeoutOrNextStart) {
    for (BootStyle style : {BootStyle::kMbr, BootStyle::kGpt}) {
        core::BootEntryRequest request = Request(style, false);
        request.entryId = L("kPreCopyEntryId");
        request.optionsId = L("kPreCopyOptionsId");
        request.drive = L"C:";
        request.folder = L("kPreFolderBBare");
        const std::wstring s = L"/store \"" + request.store + L"\"";

        // With both flags false the plan starts with the copy step and ends with /displayorder
        // followed by /bootsequence.
        std::vector<std::wstring> once = Texts(core::BuildSystemCopyPlan(texts_, request, false, false));
        ASSERT_EQ(16u, once.size());
        EXPECT_EQ(L"copy .12161730", once.front());
        EXPECT_EQ(s + L" /set " + request.optionsId + L" ramdisksdipath \\VevoreBoot\\boot.sdi", once[5]);
        EXPECT_EQ(s + L" /displayorder " + request.entryId + L" /addlast", once[14]);
        EXPECT_EQ(s + L" /bootsequence " + request.entryId, once[15]);

        // With both flags true the last step is /timeout and no step names /bootsequence; the gate
        // stays at index 6.
        std::vector<std::wstring> kept = Texts(core::BuildSystemCopyPlan(texts_, request, true, true));
        ASSERT_EQ(16u, kept.size());
        EXPECT_EQ(s + L" /timeout 5", kept[15]);
        for (const auto& text : kept) EXPECT_EQ(std::wstring::npos, text.find(L"/bootsequence"));
        EXPECT_EQ(6, core::GateIndex(core::BuildSystemCopyPlan(texts_, request, true, true)));
    }
}

// A store made for an image: nothing in it to remove, a boot manager of its
// own, every device the one the boot manager started from (the image has no
// drive letter where it boots), and the entry started without a choice.
TEST_F(BootCommands, NewStoreBootsTheEntryFromTheBootDevice) {
    core::BootEntryRequest request = Request(BootStyle::kGpt, true);
    request.store = L"W:\\stage\\EFI\\Microsoft\\Boot\\BCD";
    // onBootDevice puts boot in place of the drive, both in the SDI device and in the two RAM-disk
    // paths.
    request.onBootDevice = true;
    request.folder = L"vevore";
    request.imageName = L"pe.wim";
    const std::wstring s = L"/store \"" + request.store + L"\"";
    const std::wstring e = L("kPreEntryId");
    const std::wstring o = L("kPreOptionsId");
    // Expected: no copies and no deletes, /createstore first, a {bootmgr} set to the boot device,
    // and /default in place of /bootsequence, with the gate at the first step.
    core::BootPlan plan = core::BuildNewStorePlan(texts_, request);
    const std::vector<std::wstring> expected = {
        L"/createstore \"W:\\stage\\EFI\\Microsoft\\Boot\\BCD\"",
        s + L" /create {bootmgr} /d \"Windows Boot Manager\"",
        s + L" /set {bootmgr} device boot",
        s + L" /create " + o + L" /d \"Vevore PE\" /device",
        s + L" /set " + o + L" ramdisksdidevice boot",
        s + L" /set " + o + L" ramdisksdipath \\vevore\\boot.sdi",
        s + L" /create " + e + L" /d \"Vevore PE\" /application osloader",
        s + L" /set " + e + L" device ramdisk=[boot]\\vevore\\pe.wim," + o,
        s + L" /set " + e + L" path \\windows\\system32\\boot\\winload.efi",
        s + L" /set " + e + L" osdevice ramdisk=[boot]\\vevore\\pe.wim," + o,
        s + L" /set " + e + L" systemroot \\windows",
        s + L" /set " + e + L" detecthal yes",
        s + L" /set " + e + L" winpe yes",
        s + L" /set " + e + L" ems no",
        s + L" /displayorder " + e + L" /addlast",
        s + L" /timeout 5",
        s + L" /default " + e,
    };
    EXPECT_EQ(expected, Texts(plan));
    EXPECT_EQ(0, core::GateIndex(plan));
    // Only the style changes, so step 8 keeps its place and only its loader file becomes
    // winload.exe.
    request.style = BootStyle::kMbr;
    EXPECT_EQ(s + L" /set " + e + L" path \\windows\\system32\\boot\\winload.exe",
              Texts(core::BuildNewStorePlan(texts_, request))[8]);
}

// A name from the catalogue goes into the commands unquoted: "pe x,1.wim"
// would become two arguments and end the RAM-disk path at the comma. Every
// builder that writes a name refuses such a request with an empty plan.
TEST_F(BootCommands, NamesTheToolWouldReadOtherwiseGiveNoPlan) {
    // Accepted names use letters, digits, dot, underscore, hyphen and CJK characters. Each refused
    // name holds a comma, brace, quote, bracket, equals sign, ideographic space or tab, is empty
    // or "..", or comes with a folder that has a space, a comma, a ".." part or a doubled
    // backslash.
    struct Case {
        const wchar_t* folder;
        const wchar_t* image;
        bool accepted;
    } cases[] = {
        {L"Vevore\\pe", L"vpe.wim", true},
        {L"", L"10pe_x64-v2.wim", true},
        {L"镜像", L"中文启动.wim", true},
        {L"Vevore\\pe", L"pe x,1.wim", false},
        {L"Vevore\\pe", L"pe,{bootmgr}.wim", false},
        {L"Vevore\\pe", L"pe{x}.wim", false},
        {L"Vevore\\pe", L"pe\"x.wim", false},
        {L"Vevore\\pe", L"[boot]pe.wim", false},
        {L"Vevore\\pe", L"pe=1.wim", false},
        {L"Vevore\\pe", L"pe\u3000x.wim", false},
        {L"Vevore\\pe", L"pe\tx.wim", false},
        {L"Vevore\\pe", L"..", false},
        {L"Vevore\\pe", L"", false},
        {L"My Images", L"vpe.wim", false},
        {L"a,b\\pe", L"vpe.wim", false},
        {L"Vevore\\..", L"vpe.wim", false},
        {L"Vevore\\\\pe", L"vpe.wim", false},
    };
    // IsStoreSafeRequest and all three builders that write a name must agree case by case;
    // BuildImageEntryPlan takes any suffix here.
    for (const Case& c : cases) {
        core::BootEntryRequest request = Request(BootStyle::kGpt, false);
        request.folder = c.folder;
        request.imageName = c.image;
        EXPECT_EQ(c.accepted, core::IsStoreSafeRequest(request, L("kPreSeparator"))) << testing::PrintToString(c.image);
        EXPECT_EQ(c.accepted, !core::BuildImageEntryPlan(texts_, request, L".done").empty());
        EXPECT_EQ(c.accepted, !core::BuildSystemCopyPlan(texts_, request, false, true).empty());
        EXPECT_EQ(c.accepted, !core::BuildNewStorePlan(texts_, request).empty());
    }
}

// Removal deletes the entry, then its options object, with no copy steps, and GateIndex gives -1
// for this delete-only plan.
TEST_F(BootCommands, RemovalDeletesTheLocalEntryAndItsOptions) {
    const std::wstring store = L"C:" + L("kPreStoreMbr");
    core::BootPlan plan = core::BuildRemovalPlan(texts_, store, L("kPreEntryId"), L("kPreOptionsId"));
    EXPECT_EQ((std::vector<std::wstring>{L"/store \"C:\\Boot\\BCD\" /delete " + L("kPreEntryId"),
                                         L"/store \"C:\\Boot\\BCD\" /delete " + L("kPreOptionsId")}),
              Texts(plan));
    EXPECT_EQ(-1, core::GateIndex(plan));
}

}  // namespace
