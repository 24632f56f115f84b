// Our boot configuration forwarder in front of the stand-in for Windows'
// own tool: the argument text arrives exactly as given, and the exit code
// comes back unchanged.
#include "boot_harness.h"
#include "base/process_runner.h"
#include "../support/running_processes.h"

namespace {

class Forwarder : public ::testing::Test {
protected:
    std::wstring Tool() const { return harness.workDir + L"\\VevoreBcd.exe"; }
    BootHarness harness;
};

TEST_F(Forwarder, PassesTheArgumentTextAndTheExitCode) {
    const std::wstring store = harness.folder / L"商店 A\\BCD";
    CreateFolderTree(harness.folder / L"商店 A");
    TestFolder::Write(store, "");
    const std::wstring texts[] = {
        L"/store \"" + store + L"\" /set {x} description \"中文  两个空格\"",
        L"/store \"" + store + L"\" /create {y} /d \"a \\\"quoted\\\" word\" /application osloader",
        L"/store \"" + store + L"\"\t/timeout 5  ",
    };
    for (const auto& text : texts) EXPECT_EQ(0, RunAndWait(Tool(), text));
    std::vector<std::wstring> log = harness.Log();
    ASSERT_EQ(3u, log.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(L"0\t" + texts[i], log[i]);
    // The store journal got each command as it was given.
    std::vector<std::wstring> journal = ReadLines(store);
    ASSERT_EQ(3u, journal.size());
    EXPECT_EQ(texts[1], journal[1]);
}

TEST_F(Forwarder, ExitCodesComeBack) {
    harness.Script(L"/timeout => 7\n/bootsequence => 259\n");
    const std::wstring store = harness.folder / L"BCD";
    TestFolder::Write(store, "");
    EXPECT_EQ(7, RunAndWait(Tool(), L"/store \"" + store + L"\" /timeout 5"));
    EXPECT_EQ(259, RunAndWait(Tool(), L"/store \"" + store + L"\" /bootsequence {x}"));
    EXPECT_EQ(1, RunAndWait(Tool(), L"/store \"" + harness.folder / L"missing" + L"\" /set {x} winpe yes"));
    EXPECT_EQ(0, RunAndWait(Tool(), L"/store \"" + store + L"\" /displayorder {x} /addlast"));
}

// A store command past its limit: the forwarder is ended, and with it the
// system's tool it started, before the next command runs.
TEST_F(Forwarder, AToolPastItsLimitIsEndedWithTheForwarder) {
    harness.Script(L"/timeout => hang\n");
    const std::wstring store = harness.folder / L"BCD";
    TestFolder::Write(store, "");
    EXPECT_EQ(kRunTimedOut, RunAndWait(Tool(), L"/store \"" + store + L"\" /timeout 5", 2000));
    int left = -1;
    for (int wait = 0; wait < 50 && (left = RunningProcesses(L"bcdedit.exe")) != 0; ++wait) Sleep(100);
    EXPECT_EQ(0, left) << "the system's tool works on";
    EXPECT_EQ(0, RunningProcesses(L"VevoreBcd.exe"));
    EXPECT_EQ(0, RunAndWait(Tool(), L"/store \"" + store + L"\" /displayorder {x} /addlast"));
    EXPECT_EQ(std::vector<std::wstring>{L"0\t/store \"" + store + L"\" /displayorder {x} /addlast"}, harness.Log());
}

TEST_F(Forwarder, MissingSystemToolIsAFailureNeverSuccess) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring tool = std::wstring(system) + L"\\bcdedit.exe";
    const std::wstring away = tool + L".away";
    ASSERT_TRUE(MoveFileExW(tool.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING));
    int code = RunAndWait(Tool(), L"/store \"X:\\BCD\" /timeout 5");
    ASSERT_TRUE(MoveFileExW(away.c_str(), tool.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(9009, code);
    EXPECT_TRUE(harness.Log().empty());
}

}  // namespace
