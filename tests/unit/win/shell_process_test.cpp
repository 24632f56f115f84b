/*
 * Tests the process helpers against a test child program that is driven by words on its command
 * line, such as exit N, sleep N, print N or signal H. RunAndWait gives back the exit code,
 * RunAndCapture also returns the output as wide text, and StartProcess returns a ChildProcess that
 * can be waited on or terminated. A start failure or an overrun limit comes back as kRunNotStarted
 * or kRunTimedOut instead of an exit code. SystemCommandPathIn builds a tool's full path from a
 * Windows folder, a WOW64 flag and a bare file name.
 */
#include "base/child_process.h"
#include "base/process_runner.h"
#include "base/system_command.h"
#include "../../support/running_processes.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// VEVORE_TEST_CHILD_W is joined to the backslash by literal concatenation, so it must be a wide
// string literal. The child is looked for in the test program's own folder.
std::wstring ChildPath() { return ProgramFolder() + L"\\" VEVORE_TEST_CHILD_W; }
// The quoted form, so that the program stays a single token even when its path has spaces.
std::wstring Child() { return L"\"" + ChildPath() + L"\""; }

TEST(RunAndWait, ExitCodesAndFailures) {
    EXPECT_EQ(0, RunAndWait(Child(), L"exit 0"));
    EXPECT_EQ(42, RunAndWait(Child(), L"exit 42"));
    // A program that does not exist yields kRunNotStarted, not an exit code.
    EXPECT_EQ(kRunNotStarted, RunAndWait(L"C:\\no\\such\\tool.exe", L""));
}

TEST(RunAndWait, StartsAProgramWhosePathHasASpace) {
    TestFolder work;
    std::wstring folder = work / L"First Last";
    ASSERT_TRUE(CreateFolderTree(folder));
    std::wstring copy = folder + L"\\child tool.exe";
    ASSERT_TRUE(CopyFileW(ChildPath().c_str(), copy.c_str(), FALSE));
    // copy is passed without quotes, so each runner has to quote a program path that contains
    // spaces by itself.
    EXPECT_EQ(9, RunAndWait(copy, L"exit 9"));
    EXPECT_EQ(9, RunAndCapture(copy, L"exit 9").code);
    EXPECT_EQ(9, StartProcess(copy, L"exit 9").Wait(10000));
}

// An exit code of 259 is the value Windows reports for a running process:
// the two must stay apart. A child past its limit is ended and waited for
// before the runner returns: the next step never meets it still working.
TEST(RunAndWait, TimedOutIsNotTheExitCodeOfARunningProcess) {
    // Counts the children running beforehand, so that a timed-out child still alive afterwards
    // shows up as one extra.
    const int before = RunningProcesses(VEVORE_TEST_CHILD_W);
    ASSERT_GE(before, 0);
    // The 200 ms limit is far shorter than the sleep, so the child overruns and the result is
    // kRunTimedOut.
    EXPECT_EQ(kRunTimedOut, RunAndWait(Child(), L"sleep 60000", 200));
    EXPECT_EQ(before, RunningProcesses(VEVORE_TEST_CHILD_W)) << "the child past its limit still runs";
    // A child that really exits with 259 must get that code through both runners unchanged.
    EXPECT_EQ(259, RunAndWait(Child(), L"exit 259"));
    EXPECT_EQ(259, RunAndCapture(Child(), L"exit 259").code);
}

TEST(RunAndWait, ConsoleSwitchIsReadAtEachRun) {
    // The runners read the flag through this pointer at each run, so changing it between runs
    // needs no second call to SetConsoleSwitch.
    volatile unsigned char show = 1;
    SetConsoleSwitch(&show);
    EXPECT_EQ(7, RunAndWait(Child(), L"exit 7"));
    EXPECT_EQ(7, StartProcess(Child(), L"exit 7").Wait(10000));
    show = 0;
    EXPECT_EQ(8, RunAndWait(Child(), L"exit 8"));
    // The pointer refers to a local variable, so it is cleared before that variable goes out of
    // scope.
    SetConsoleSwitch(nullptr);
}

TEST(RunAndCapture, JoinsChunksAndDecodesTheAnsiCodePage) {
    // No output must come back as an empty string with exit code 0, not as a failure.
    CapturedRun none = RunAndCapture(Child(), L"print 0");
    EXPECT_EQ(0, none.code);
    EXPECT_EQ(L"", none.output);
    std::wstring big = RunAndCapture(Child(), L"print 10000").output;
    ASSERT_EQ(10000u, big.size());
    EXPECT_EQ(L'a', big[0]);
    // Index 9999 must hold 'a' + 9999 % 26 = 'a' + 15 = 'p'. This shows that the whole large
    // output arrived in order, with nothing lost or repeated.
    EXPECT_EQ(static_cast<wchar_t>(L'a' + 9999 % 26), big[9999]);
    std::wstring mixed = RunAndCapture(Child(), L"gbk").output;
    // The gbk output is decoded from the ANSI code page. It must come back as 4094 x characters
    // followed by the two Chinese characters.
    EXPECT_EQ(std::wstring(4094, L'x') + L"中文", mixed);
}

TEST(RunAndCapture, StartFailureGivesItsOwnText) {
    CapturedRun run = RunAndCapture(L"C:\\no\\such\\tool.exe", L"");
    EXPECT_EQ(kRunNotStarted, run.code);
    EXPECT_FALSE(run.output.empty());
    // The failure text comes from the runner, not from a child. Two different missing programs
    // therefore get the same text.
    EXPECT_EQ(run.output, RunAndCapture(L"C:\\no\\such\\other.exe", L"").output);
}

TEST(RunAndCapture, AHangingOrEndlessChildIsReportedAsTimedOut) {
    // A child that writes nothing is still ended at its limit, giving kRunTimedOut and empty
    // output.
    CapturedRun silent = RunAndCapture(Child(), L"sleep 5000", 200);
    EXPECT_EQ(kRunTimedOut, silent.code);
    EXPECT_EQ(L"", silent.output);
    // A child that writes without end is cut off at 2000 ms. What was read up to then is kept, so
    // the output starts with its repeated words.
    CapturedRun endless = RunAndCapture(Child(), L"spew", 2000);
    EXPECT_EQ(kRunTimedOut, endless.code);
    EXPECT_EQ(0u, endless.output.find(L"spew spew"));
}

// An inheritable handle of ours (here an event) must not reach the
// children: only the pipe of a capture goes to it.
TEST(RunAndCapture, ThePipeIsTheOnlyHandleTheChildInherits) {
    // The event is made inheritable on purpose, and its numeric handle value is passed to each
    // child, which is asked to signal it. Each runner must return 1, and the zero-timeout wait at
    // the end must still time out, which shows that no child could set the event.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE event = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    std::wstring value = std::to_wstring(reinterpret_cast<uintptr_t>(event));
    EXPECT_EQ(1, RunAndCapture(Child(), L"signal " + value).code);
    EXPECT_EQ(1, RunAndWait(Child(), L"signal " + value));
    EXPECT_EQ(1, StartProcess(Child(), L"signal " + value, L"text").Wait(10000));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event, 0));
    CloseHandle(event);
}

TEST(StartProcess, HandleIdInputAndTermination) {
    TestFolder work;
    std::wstring file = work / L"input.txt";
    // The text goes to the child's standard input, and the child writes it into the file. The
    // expected bytes show that the Chinese characters arrive as narrow bytes, not as UTF-16.
    ChildProcess fed = StartProcess(Child(), L"stdin \"" + file + L"\"", L"select disk 1\r\n中文\r\n");
    ASSERT_TRUE(fed.Started());
    EXPECT_NE(0u, fed.Id());
    EXPECT_EQ(0, fed.Wait(10000));
    EXPECT_EQ("select disk 1\r\n\xD6\xD0\xCE\xC4\r\n", TestFolder::Read(file));

    ChildProcess hanging = StartProcess(Child(), L"sleep 30000");
    ASSERT_TRUE(hanging.Started());
    EXPECT_EQ(GetProcessId(hanging.Handle()), hanging.Id());
    // A 50 ms wait on a sleeping child returns kRunTimedOut without ending it. Terminate then sets
    // exit code 77, which a zero-timeout wait reads back.
    EXPECT_EQ(kRunTimedOut, hanging.Wait(50));
    EXPECT_TRUE(hanging.Terminate(77));
    EXPECT_EQ(77, hanging.Wait(0));

    // After the move the source no longer counts as started, while the new object keeps the
    // process and its exit code.
    ChildProcess moved = std::move(hanging);
    EXPECT_FALSE(hanging.Started());
    EXPECT_EQ(77, moved.Wait(0));
    EXPECT_FALSE(StartProcess(L"C:\\no\\such\\tool.exe", L"").Started());
    // A default-constructed ChildProcess holds no process, and waiting on it gives kRunNotStarted.
    EXPECT_EQ(kRunNotStarted, ChildProcess().Wait(0));
}

TEST(SystemCommandPath, WindowsOwnFolderByFullPath) {
    struct Case {
        const wchar_t* windows;
        bool wow64;
        const wchar_t* name;
        const wchar_t* expected;
    };
    // Under WOW64 the path goes through Sysnative instead of System32, and a trailing backslash on
    // the Windows folder is not doubled. A name with a separator, a drive or .., an empty name, or
    // an empty Windows folder gives an empty path.
    const Case cases[] = {
        {L"C:\\Windows", false, L"bcdedit.exe", L"C:\\Windows\\System32\\bcdedit.exe"},
        {L"C:\\Windows\\", true, L"bcdedit.exe", L"C:\\Windows\\Sysnative\\bcdedit.exe"},
        {L"D:\\WINNT", true, L"bcdboot.exe", L"D:\\WINNT\\Sysnative\\bcdboot.exe"},
        {L"C:\\Windows", false, L"..\\evil.exe", L""},
        {L"C:\\Windows", false, L"C:\\evil.exe", L""},
        {L"C:\\Windows", false, L"sub/evil.exe", L""},
        {L"C:\\Windows", false, L"..", L""},
        {L"C:\\Windows", false, L"", L""},
        {L"", false, L"bcdedit.exe", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SystemCommandPathIn(c.windows, c.wow64, c.name)) << c.windows << L" " << c.name;
    // The real lookup must find an existing cmd.exe, and /c exit 3 must come back as 3 through
    // RunAndWait with the path unquoted.
    std::wstring cmd = SystemCommandPath(L"cmd.exe");
    ASSERT_FALSE(cmd.empty());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cmd.c_str())) << cmd;
    EXPECT_EQ(3, RunAndWait(cmd, L"/c exit 3"));
}

}  // namespace
