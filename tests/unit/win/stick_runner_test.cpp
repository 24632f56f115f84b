// The stick procedures' process runner: exit codes as they are, and a tool
// that overruns its limit is ended before the runner returns, so no later
// step meets it still working on the disk.
#include "usb/stick_runners.h"
#include "test_folder.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring ChildPath() { return ProgramFolder() + L"\\" VEVORE_TEST_CHILD_W; }

int RunningChildren() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        count += _wcsicmp(entry.szExeFile, VEVORE_TEST_CHILD_W) == 0;
    CloseHandle(snapshot);
    return count;
}

TEST(ProcessStickRunner, ExitCodesAndATimedOutToolEnded) {
    ProcessStickRunner runner;
    EXPECT_EQ(0, runner.Run(ChildPath(), L"exit 0", 10000));
    EXPECT_EQ(5, runner.Run(ChildPath(), L"exit 5", 10000));
    EXPECT_EQ(kRunNotStarted, runner.Run(L"C:\\no\\such\\vpart.exe", L"3 /del /all /y", 10000));

    int before = RunningChildren();
    ASSERT_GE(before, 0);
    DWORD start = GetTickCount();
    EXPECT_EQ(kRunTimedOut, runner.Run(ChildPath(), L"sleep 60000", 300));
    EXPECT_LT(GetTickCount() - start, 30000u);
    EXPECT_EQ(before, RunningChildren()) << "the overrunning tool still runs";

    CapturedRun captured = runner.Capture(ChildPath(), L"sleep 3000", 300);
    EXPECT_EQ(kRunTimedOut, captured.code);
}

}  // namespace
