// The stick procedures' process runner: exit codes as they are, and a tool
// that overruns its limit is ended before the runner returns, so no later
// step meets it still working on the disk.
#include "usb/stick_machine.h"
#include "usb/stick_runners.h"
#include "../../support/running_processes.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring ChildPath() { return ProgramFolder() + L"\\" VEVORE_TEST_CHILD_W; }

int RunningChildren() { return RunningProcesses(VEVORE_TEST_CHILD_W); }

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

    CapturedRun captured = runner.Capture(ChildPath(), L"sleep 60000", 300);
    EXPECT_EQ(kRunTimedOut, captured.code);
    EXPECT_EQ(before, RunningChildren()) << "the overrunning measure still runs";
}

// A refresh replaces the files it put on the stick before, even when they
// were made read-only and hidden; a new stick's copies never overwrite.
TEST(FileStickMachine, ReplacesOurOwnFilesOnlyWhenAsked) {
    struct Files : FileStickMachine {
        bool LetterOfPartition(int, int, bool, std::wstring&) override { return false; }
        void LastLetterOfDisk(int, int& count, std::wstring&) override { count = 0; }
        bool IsFixedUsbDisk(int) override { return false; }
        bool ReadFirstSector(int, uint8_t (&)[512]) override { return false; }
        bool SetLabel(const std::wstring&, const std::wstring&) override { return false; }
    };
    TestFolder folder;
    Files files;
    std::wstring source = folder / L"new.sdi", target = folder / L"stick\\vevore\\boot.sdi";
    TestFolder::Write(source, "new");
    ASSERT_TRUE(files.CopyFileTo(source, target, false));
    ASSERT_TRUE(files.HideFile(target));
    TestFolder::Write(source, "newer");
    EXPECT_FALSE(files.CopyFileTo(source, target, false));
    EXPECT_TRUE(files.CopyFileTo(source, target, true));
    EXPECT_EQ("newer", TestFolder::Read(target));
    ASSERT_TRUE(files.HideFile(target));
    EXPECT_TRUE(files.WriteTextFile(target, L"时间 2026\r\n"));
    EXPECT_EQ("\xe6\x97\xb6\xe9\x97\xb4 2026\r\n", TestFolder::Read(target));
    EXPECT_EQ(13u, files.FileSize(target));
    EXPECT_EQ(0u, files.FileSize(folder / L"none"));
}

}  // namespace
