#include "base/process_runner.h"
#include "test_folder.h"

#include <gtest/gtest.h>

namespace {

std::wstring Child() { return L"\"" + ProgramFolder() + L"\\" VEVORE_TEST_CHILD_W L"\""; }

TEST(RunAndWait, ExitCodesAndFailures) {
    EXPECT_EQ(0, RunAndWait(Child(), L"exit 0"));
    EXPECT_EQ(42, RunAndWait(Child(), L"exit 42"));
    EXPECT_EQ(kRunNotStarted, RunAndWait(L"C:\\no\\such\\tool.exe", L""));
}

TEST(RunAndWait, StartsAProgramWhosePathHasASpace) {
    TestFolder work;
    std::wstring folder = work / L"First Last";
    ASSERT_TRUE(CreateFolderTree(folder));
    std::wstring copy = folder + L"\\child tool.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\" VEVORE_TEST_CHILD_W).c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(9, RunAndWait(copy, L"exit 9"));
}

TEST(RunAndWait, AbandonsAHangingChildWithStillActive) {
    EXPECT_EQ(static_cast<int>(STILL_ACTIVE), RunAndWait(Child(), L"sleep 3000", 200));
}

TEST(RunAndWait, ConsoleSwitchIsReadAtEachRun) {
    volatile unsigned char show = 1;
    SetConsoleSwitch(&show);
    EXPECT_EQ(7, RunAndWait(Child(), L"exit 7"));
    show = 0;
    EXPECT_EQ(8, RunAndWait(Child(), L"exit 8"));
    SetConsoleSwitch(nullptr);
}

TEST(RunAndCapture, JoinsChunksAndDecodesTheAnsiCodePage) {
    EXPECT_EQ(L"", RunAndCapture(Child() + L" print 0"));
    std::wstring big = RunAndCapture(Child() + L" print 10000");
    ASSERT_EQ(10000u, big.size());
    EXPECT_EQ(L'a', big[0]);
    EXPECT_EQ(static_cast<wchar_t>(L'a' + 9999 % 26), big[9999]);
    std::wstring mixed = RunAndCapture(Child() + L" gbk");
    EXPECT_EQ(std::wstring(4094, L'x') + L"中文", mixed);
}

TEST(RunAndCapture, StartFailureGivesItsOwnText) {
    std::wstring text = RunAndCapture(L"C:\\no\\such\\tool.exe");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, RunAndCapture(L"C:\\no\\such\\other.exe"));
}

}  // namespace
