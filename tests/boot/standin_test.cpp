// The stand-ins for Windows' DISM, boot-file program and wpeutil, as the
// pre-boot side will run them from System32: what each does to the files,
// its exit codes (scripted ones included) and the two logs it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/process_runner.h"
#include "base/text_encoding.h"
#include "boot_harness.h"
#include "machine_fixture.h"

namespace {

// Makes the parent folders first, so a file can go at any depth, such as the index trees beside
// the image.
void WriteFile(const std::wstring& path, const std::string& bytes) {
    CreateFolderTree(ParentFolder(path));
    TestFolder::Write(path, bytes);
}

// Gives each file under `folder` as a path relative to it, keeping the leading backslash
// (target_\old.txt becomes "\old.txt"). The list is sorted so comparisons do not depend on the
// order files are found in.
std::vector<std::wstring> RelativeFiles(const std::wstring& folder) {
    std::vector<FilePathInfo> files;
    CollectFiles(folder, files);
    std::vector<std::wstring> names;
    for (const FilePathInfo& file : files) names.push_back(file.path.substr(folder.size()));
    std::sort(names.begin(), names.end());
    return names;
}

class StandIns : public ::testing::Test {
protected:
    // Points every tool's log and script variable, and the shared tools.log, into this fixture's
    // folder_. A script file is only named here; it exists once Script writes it.
    void SetUp() override {
        for (const wchar_t* tool : {L"DISM", L"BCDBOOT", L"WPEUTIL"}) {
            std::wstring name = tool;
            // Each tool's own log holds one "code<TAB>arguments" line per run, as the tests below
            // read it.
            SetEnvironmentVariableW((L"VEVORE_" + name + L"_LOG").c_str(), (folder_ / (name + L".log")).c_str());
            SetEnvironmentVariableW((L"VEVORE_" + name + L"_SCRIPT").c_str(), (folder_ / (name + L".script")).c_str());
        }
        SetEnvironmentVariableW(L"VEVORE_TOOL_LOG", (folder_ / L"tools.log").c_str());
    }
    // Deleting the variables (a null value) keeps later tests from logging into or scripting from
    // this test's folder.
    void TearDown() override {
        for (const wchar_t* name : {L"DISM", L"BCDBOOT", L"WPEUTIL"}) {
            SetEnvironmentVariableW((L"VEVORE_" + std::wstring(name) + L"_LOG").c_str(), nullptr);
            SetEnvironmentVariableW((L"VEVORE_" + std::wstring(name) + L"_SCRIPT").c_str(), nullptr);
        }
        SetEnvironmentVariableW(L"VEVORE_TOOL_LOG", nullptr);
    }
    // Runs the program from the system directory, where the pre-boot side runs them, with a 60000
    // ms limit.
    CapturedRun Run(const wchar_t* program, const std::wstring& arguments) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        return RunAndCapture(std::wstring(system) + L"\\" + program, arguments, 60000);
    }
    // Writes the file the tool's SCRIPT variable names. Each line pairs text from a run's
    // arguments with an exit code, as in "/Index:2 => 1450 partial".
    void Script(const wchar_t* tool, const std::string& lines) { TestFolder::Write(folder_ / (tool + std::wstring(L".script")), lines); }
    std::vector<std::wstring> Log(const wchar_t* name) const { return ReadLines(folder_ / name); }

    TestFolder folder_;
};

// An image with two indexes as test trees, in a folder whose name has a
// space and Chinese in it.
class Dism : public StandIns {
protected:
    // The image file sits beside ".tree\<index>" folders. Index 1 holds one file and index 2 holds
    // two. The target already holds old.txt, so the tests can see that an apply adds files and
    // clears nothing.
    void SetUp() override {
        StandIns::SetUp();
        image_ = folder_ / L"镜像 文件\\install.wim";
        WriteFile(image_, "an image file");
        WriteFile(image_ + L".tree\\1\\Windows\\System32\\one.dll", "one");
        WriteFile(image_ + L".tree\\2\\Windows\\explorer.exe", "two");
        WriteFile(image_ + L".tree\\2\\Users\\说明.txt", "notes");
        target_ = folder_ / L"目标 分区";
        WriteFile(target_ + L"\\old.txt", "old");
    }
    // Quotes each whole option, so "/Index:2" is quoted as well as the paths.
    std::wstring Apply(const std::wstring& index) const {
        return L"/Apply-Image \"/ImageFile:" + image_ + L"\" \"/Index:" + index + L"\" \"/ApplyDir:" + target_ + L"\"";
    }
    std::wstring image_, target_;
};

// The target is never reset between cases, so each `after` list is what the target holds so far.
// Every failing case must leave only old.txt. Index 3 lies past the two trees and index 0 before
// them, so both exit 87. A missing image exits 2, a missing apply folder 3, and an unknown option
// 87. The lowercase apply of index 2 then adds its two files.
TEST_F(Dism, AppliesTheTreeOfTheIndexAndRefusesAnyOther) {
    const std::vector<std::wstring> untouched = {L"\\old.txt"};
    const std::vector<std::wstring> applied = {L"\\Users\\说明.txt", L"\\Windows\\explorer.exe", L"\\old.txt"};
    struct Case {
        std::wstring arguments;
        int code;
        std::vector<std::wstring> after;
    } cases[] = {
        {Apply(L"3"), 87, untouched},
        {Apply(L"0"), 87, untouched},
        {L"/Apply-Image /ImageFile:\"" + image_ + L".missing\" /Index:1 /ApplyDir:\"" + target_ + L"\"", 2, untouched},
        {L"/Apply-Image /ImageFile:\"" + image_ + L"\" /Index:1 /ApplyDir:\"" + target_ + L"\\nowhere\"", 3, untouched},
        {Apply(L"2") + L" /Frobnicate", 87, untouched},
        // The option quoted around its value only, as often written.
        {L"/apply-image /imagefile:\"" + image_ + L"\" /index:2 /applydir:\"" + target_ + L"\"", 0, applied},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, Run(L"dism.exe", c.arguments).code) << ToUtf8(c.arguments);
        EXPECT_EQ(c.after, RelativeFiles(target_)) << ToUtf8(c.arguments);
    }
    // The applied file carries the tree's bytes, not the image file's.
    EXPECT_EQ("two", TestFolder::Read(target_ + L"\\Windows\\explorer.exe"));
    std::vector<std::wstring> log = Log(L"DISM.log");
    // There is one DISM.log line per run, failures included, with the arguments exactly as passed.
    ASSERT_EQ(6u, log.size());
    EXPECT_EQ(L"87\t" + Apply(L"3"), log[0]);
    std::vector<std::wstring> tools = Log(L"tools.log");
    // tools.log counts the same six runs. Its last line is the lowercase apply, ending in its exit
    // code 0.
    ASSERT_EQ(6u, tools.size());
    EXPECT_EQ(L"dism\t" + cases[5].arguments + L"\t0", tools[5]);
}

// Apply(L"1") holds "/Index:1", so it exits 5 and copies nothing. The index 2 run exits 1450 and,
// with "partial", copies only part of its tree.
TEST_F(Dism, AScriptedFailureCanLeaveHalfAnApply) {
    Script(L"DISM", "/Index:1 => 5\n/Index:2 => 1450 partial\n");
    EXPECT_EQ(5, Run(L"dism.exe", Apply(L"1")).code);
    EXPECT_EQ(std::vector<std::wstring>{L"\\old.txt"}, RelativeFiles(target_));
    EXPECT_EQ(1450, Run(L"dism.exe", Apply(L"2")).code);
    // The count of two is old.txt plus one of index 2's two files.
    EXPECT_EQ(2u, RelativeFiles(target_).size()) << "one of the two files of index 2";
    std::vector<std::wstring> log = Log(L"DISM.log");
    // Scripted runs are logged like any other, with the scripted code.
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(L"1450\t" + Apply(L"2"), log[1]);
}

// The captured file is one header line with the /Name, then one "path<TAB>size<TAB>md5" line per
// file. Only notepad.exe is listed (size 3 for "pad"); pagefile.sys and the System Volume
// Information file are left out.
TEST_F(Dism, CapturesAListingAndAnswersWhatAnImageHolds) {
    const std::wstring source = folder_ / L"系统";
    WriteFile(source + L"\\Windows\\notepad.exe", "pad");
    WriteFile(source + L"\\pagefile.sys", "paging");
    WriteFile(source + L"\\System Volume Information\\tracking.log", "tracking");
    const std::wstring backup = folder_ / L"备份\\系统.wim";
    // The capture writes into a folder that already exists.
    CreateFolderTree(ParentFolder(backup));
    const std::wstring capture = L"/Capture-Image \"/ImageFile:" + backup + L"\" \"/CaptureDir:" + source +
                                 L"\" \"/Name:系统备份\" /Compress:max";
    EXPECT_EQ(0, Run(L"dism.exe", capture).code);
    EXPECT_EQ("DISM stand-in capture\t系统备份\n\\Windows\\notepad.exe\t3\t" + ToUtf8(FileMd5Hex(source + L"\\Windows\\notepad.exe")) + "\n",
              TestFolder::Read(backup));
    EXPECT_EQ(80, Run(L"dism.exe", capture).code) << "a capture never replaces a file";
    TestFolder::Write(folder_ / L"not-an-image.wim", "text");
    // For image_, "Size : 8 bytes" is index 2's tree: "two" (3) plus "notes" (5). An index the
    // image lacks exits 87, a file that is not an image 11, and a missing file 2.
    struct Case {
        std::wstring image, index;
        int code;
        std::vector<std::string> shown;
    } cases[] = {
        {backup, L"", 0, {"Index : 1", "Name : 系统备份"}},
        {backup, L"2", 87, {}},
        {image_, L"", 0, {"Index : 1", "Index : 2", "Size : 8 bytes"}},
        {image_, L"2", 0, {"Index : 2", "Name : Image 2"}},
        {image_, L"3", 87, {}},
        {folder_ / L"not-an-image.wim", L"", 11, {}},
        {folder_ / L"missing.wim", L"", 2, {}},
    };
    for (const Case& c : cases) {
        // /Index is added only when the case gives one.
        std::wstring arguments = L"/Get-ImageInfo /ImageFile:\"" + c.image + L"\"" + (c.index.empty() ? L"" : L" /Index:" + c.index);
        CapturedRun run = Run(L"dism.exe", arguments);
        EXPECT_EQ(c.code, run.code) << ToUtf8(arguments);
        // Each expected text must appear somewhere in the captured output, which is wide text,
        // hence FromUtf8.
        for (const std::string& text : c.shown) EXPECT_NE(std::wstring::npos, run.output.find(FromUtf8(text))) << text;
    }
    CapturedRun one = Run(L"dism.exe", L"/Get-ImageInfo /ImageFile:\"" + image_ + L"\" /Index:1");
    // With /Index:1 only that index is described.
    EXPECT_EQ(std::wstring::npos, one.output.find(L"Index : 2"));
}

// The run without /Recurse takes only net.inf, as oem0.inf. The recursive run adds net.inf and the
// subfolder's display.inf as oem1 and oem2, so numbering goes on past the files already in INF.
// display.sys is not copied into INF.
TEST_F(Dism, AddsTheDriversOfAFolder) {
    const std::wstring drivers = folder_ / L"驱动";
    WriteFile(drivers + L"\\net.inf", "net");
    WriteFile(drivers + L"\\显卡\\display.inf", "display");
    WriteFile(drivers + L"\\显卡\\display.sys", "binary");
    // The offline image needs an existing folder. The run against "空", which is never made, exits
    // 3.
    CreateFolderTree(target_ + L"\\Windows");
    const std::wstring add = L"\"/Image:" + target_ + L"\" /Add-Driver \"/Driver:" + drivers + L"\"";
    EXPECT_EQ(0, Run(L"dism.exe", add).code);
    EXPECT_EQ(0, Run(L"dism.exe", add + L" /Recurse").code);
    EXPECT_EQ((std::vector<std::wstring>{L"\\Windows\\INF\\oem0.inf", L"\\Windows\\INF\\oem1.inf",
                                         L"\\Windows\\INF\\oem2.inf", L"\\old.txt"}),
              RelativeFiles(target_));
    // oem2 holding display.inf shows that the top-level net.inf was taken before the subfolder's
    // file.
    EXPECT_EQ("display", TestFolder::Read(target_ + L"\\Windows\\INF\\oem2.inf"));
    EXPECT_EQ(3, Run(L"dism.exe", L"\"/Image:" + folder_ / L"空" + L"\" /Add-Driver \"/Driver:" + drivers + L"\"").code);
}

// Names match in any case, and only Shutdown is scripted. An unknown command and empty arguments
// both exit 1; the empty run logs as "1<TAB>".
TEST_F(StandIns, WpeutilKnowsItsCommandsAndDoesNoneOfThem) {
    Script(L"WPEUTIL", "Shutdown => 5\n");
    struct Case {
        const wchar_t* arguments;
        int code;
    } cases[] = {{L"Reboot", 0}, {L"reboot", 0}, {L"InitializeNetwork", 0}, {L"Shutdown", 5}, {L"Frobnicate", 1}, {L"", 1}};
    for (const Case& c : cases) EXPECT_EQ(c.code, Run(L"wpeutil.exe", c.arguments).code) << ToUtf8(c.arguments);
    EXPECT_EQ((std::vector<std::wstring>{L"0\tReboot", L"0\treboot", L"0\tInitializeNetwork", L"5\tShutdown",
                                         L"1\tFrobnicate", L"1\t"}),
              Log(L"WPEUTIL.log"));
    std::vector<std::wstring> tools = Log(L"tools.log");
    ASSERT_EQ(6u, tools.size());
    // The fourth run, Shutdown, is logged with its scripted 5.
    EXPECT_EQ(L"wpeutil\tShutdown\t5", tools[3]);
}

TEST_F(StandIns, BcdbootWritesTheBootFilesOfTheFirmwareAsked) {
    SimulatedMachine machine(L"usb.machine");
    // Ready must hold before any case writes to E:.
    ASSERT_TRUE(machine.Ready());
    // The Windows folder exists but is empty. Only a missing source ("\missing") fails on the
    // path.
    const std::wstring windows = folder_ / L"Windows";
    CreateFolderTree(windows);
    // With "/f bios" only the BIOS pair is written, and with UEFI only the EFI pair. ALL, or no /f
    // at all, writes all four, listed here in sorted order.
    const std::vector<std::wstring> bios = {L"\\Boot\\BCD", L"\\bootmgr"};
    const std::vector<std::wstring> uefi = {L"\\EFI\\Boot\\bootx64.efi", L"\\EFI\\Microsoft\\Boot\\BCD"};
    std::vector<std::wstring> all = {L"\\Boot\\BCD", L"\\EFI\\Boot\\bootx64.efi", L"\\EFI\\Microsoft\\Boot\\BCD",
                                     L"\\bootmgr"};
    // A scripted answer exits 9 and writes no files.
    Script(L"BCDBOOT", "/l zh-CN => 9\n");
    struct Case {
        std::wstring arguments;
        int code;
        std::vector<std::wstring> written;
    } cases[] = {
        {L"\"" + windows + L"\" /s E: /f UEFI", 0, uefi},
        {L"\"" + windows + L"\" /s E: /f bios", 0, bios},
        {L"\"" + windows + L"\" /s E: /f ALL", 0, all},
        {L"\"" + windows + L"\" /s E:", 0, all},
        {L"\"" + windows + L"\" /s E: /f ARM", 1, {}},
        {L"\"" + windows + L"\\missing\" /s E: /f UEFI", 1, {}},
        {L"\"" + windows + L"\" /f UEFI", 1, {}},
        {L"\"" + windows + L"\" /s E: /f UEFI /l zh-CN", 9, {}},
    };
    // The boot files are cleared before each case, so only what this run writes is new. Anything
    // else already on E: goes into `before` and must come through unchanged.
    for (const Case& c : cases) {
        DeleteFolderTree(L"E:\\Boot");
        DeleteFolderTree(L"E:\\EFI");
        DeleteFileW(L"E:\\bootmgr");
        std::vector<std::wstring> before = RelativeFiles(L"E:");
        EXPECT_EQ(c.code, Run(L"bcdboot.exe", c.arguments).code) << ToUtf8(c.arguments);
        // The expectation is `before` plus this case's files, sorted as RelativeFiles sorts.
        // Failing cases add nothing.
        std::vector<std::wstring> after = RelativeFiles(L"E:"), expected = before;
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, after) << ToUtf8(c.arguments);
    }
    std::vector<std::wstring> log = Log(L"BCDBOOT.log"), tools = Log(L"tools.log");
    // All eight runs are logged, failures and the scripted one included. log[4] is the ARM run
    // with code 1, and tools[0] the first UEFI run.
    ASSERT_EQ(8u, log.size());
    ASSERT_EQ(8u, tools.size());
    EXPECT_EQ(L"1\t\"" + windows + L"\" /s E: /f ARM", log[4]);
    EXPECT_EQ(L"bcdboot\t\"" + windows + L"\" /s E: /f UEFI\t0", tools[0]);
}

}  // namespace
