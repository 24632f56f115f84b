// A console tool's dots turned into a percentage, with the tool started on a
// console of its own as the maker starts its tools.
#include "usb/console_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ConsoleProgress, FivePerCentPerDotAmongTheFirstTwentyCharacters) {
    struct Case {
        std::wstring row;
        int percent;
    };
    const Case cases[] = {
        {L"", 0},
        {L".....", 25},
        {std::wstring(20, L'.'), 100},
        {std::wstring(25, L'.'), 100},
        {L"写入 ....", 20},
        {std::wstring(18, L' ') + L"....", 10},  // two of the dots are beyond the twentieth character
    };
    for (const Case& c : cases) EXPECT_EQ(c.percent, PercentOfDots(c.row)) << std::string(c.row.begin(), c.row.end());
}

class ConsoleWatchTest : public ::testing::Test {
protected:
    // test_child with `arguments`, on a new hidden console or none.
    bool Start(const std::wstring& arguments, bool console) {
        std::wstring exe = VEVORE_TEST_CHILD;
        std::wstring line = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW startup = {sizeof(startup)};
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        return CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE,
                              console ? CREATE_NEW_CONSOLE : DETACHED_PROCESS, nullptr, nullptr, &startup, &process_) != 0;
    }
    void TearDown() override {
        if (process_.hProcess == nullptr) return;
        TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    ConsoleWatchResult Watch(DWORD boundMs) {
        FreeConsole();  // the watch attaches to the tool's console
        ConsoleWatchLimits limits;
        limits.attachAfterMs = 300;
        limits.boundMs = boundMs;
        limits.endBoundMs = 5000;
        return WatchConsoleTool(process_.hProcess, process_.dwProcessId, limits,
                                [this](int percent) { seen_.push_back(percent); }, exitCode_);
    }
    bool Ended() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

    PROCESS_INFORMATION process_ = {};
    std::vector<int> seen_;
    DWORD exitCode_ = 12345;
};

TEST_F(ConsoleWatchTest, TwentyDotsEndAtAHundredPerCentRisingOnTheWay) {
    ASSERT_TRUE(Start(L"dots 20 60", true));
    ASSERT_EQ(ConsoleWatchResult::kEnded, Watch(60000));
    EXPECT_EQ(0u, exitCode_);
    ASSERT_GE(seen_.size(), 3u) << "the progress was not followed";
    EXPECT_EQ(100, seen_.back());
    for (size_t i = 1; i < seen_.size(); ++i) EXPECT_GT(seen_[i], seen_[i - 1]);
}

// Ctrl+C in the tool's console while we are attached ends the tool, not
// the program watching it.
TEST_F(ConsoleWatchTest, CtrlCInTheToolsConsoleLeavesTheProgramRunning) {
    ASSERT_TRUE(Start(L"dots 20 200", true));
    FreeConsole();
    ConsoleWatchLimits limits;
    limits.attachAfterMs = 300;
    limits.boundMs = 60000;
    limits.endBoundMs = 5000;
    bool sent = false;
    EXPECT_EQ(ConsoleWatchResult::kEnded, WatchConsoleTool(process_.hProcess, process_.dwProcessId, limits,
                                                           [&](int) {
                                                               if (!sent) sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
                                                           },
                                                           exitCode_));
    // Without a handler of ours the key would have ended this process
    // here, the test program with it.
    EXPECT_TRUE(sent);
    EXPECT_TRUE(Ended());
}

TEST_F(ConsoleWatchTest, AToolWithoutAConsoleIsStillWaitedFor) {
    ASSERT_TRUE(Start(L"exit 3", false));
    ASSERT_EQ(ConsoleWatchResult::kEnded, Watch(60000));
    EXPECT_EQ(3u, exitCode_);
    EXPECT_TRUE(seen_.empty());
}

// The attach is tried and fails while the tool still runs: the watch waits
// for its end instead of giving up on it.
TEST_F(ConsoleWatchTest, AFailedAttachStillWaitsForTheEnd) {
    ASSERT_TRUE(Start(L"sleep 2500", false));
    ULONGLONG start = GetTickCount64();
    ASSERT_EQ(ConsoleWatchResult::kEnded, Watch(60000));
    EXPECT_GE(GetTickCount64() - start, 2000u) << "the watch ended before the tool";
    EXPECT_TRUE(Ended());
    EXPECT_EQ(0u, exitCode_);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(ConsoleWatchTest, AToolStillRunningAtTheBoundIsEnded) {
    ASSERT_TRUE(Start(L"dots 20 2000", true));
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(ConsoleWatchResult::kTimedOut, Watch(2500));
    EXPECT_LT(GetTickCount64() - start, 15000u);
    EXPECT_TRUE(Ended()) << "the tool still runs beside the next step";
    ASSERT_FALSE(seen_.empty());
    EXPECT_LT(seen_.back(), 100);
}

}  // namespace
