/*
 * Tests the worker types. Start runs the work on a thread, with an optional end callback for
 * Worker, and PutEnd and TakeEnd hand one result to the caller. Cancel raises a flag the work
 * polls and the next Start lowers it. Join waits for the thread, calling its callback each round
 * and serving messages sent to the joining thread.
 */
#include "base/worker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Worker, RunsTheWorkAndTellsTheEndWhenNoLongerRunning) {
    Worker<std::wstring> worker;
    std::atomic<bool> runningWhenEnded{true};
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(worker.Start([&] { worker.PutEnd(L"made"); },
                             [&] {
                                 // The end callback records Running from inside; the test expects
                                 // false, so the worker already counts as stopped when its end is
                                 // told.
                                 runningWhenEnded = worker.Running();
                                 SetEvent(ended);
                             }));
    // A bounded wait turns a worker that never ends into a failure instead of a hung test.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended, 10000));
    worker.Join();
    EXPECT_FALSE(runningWhenEnded);
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(L"made", worker.TakeEnd());
    // A second run on the same worker.
    ASSERT_TRUE(worker.Start([&] { worker.PutEnd(L"again"); }));
    worker.Join();
    EXPECT_EQ(L"again", worker.TakeEnd());
    CloseHandle(ended);
}

TEST(Worker, CancelEndsAPollingWorkAndTheNextStartLowersTheFlag) {
    WorkerThread worker;
    std::atomic<int> rounds{0};
    ASSERT_TRUE(worker.Start([&] {
        while (!worker.CancelRequested()) {
            ++rounds;
            Sleep(1);
        }
    }));
    while (rounds == 0) Sleep(1);
    EXPECT_TRUE(worker.Running());
    worker.Cancel();
    worker.Join();
    EXPECT_FALSE(worker.Running());
    bool flagAtStart = true;
    // flagAtStart begins true, so only a lowered flag read inside the new work passes.
    ASSERT_TRUE(worker.Start([&] { flagAtStart = worker.CancelFlag().load(); }));
    worker.Join();
    EXPECT_FALSE(flagAtStart);
}

LRESULT CALLBACK CountingProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) return 7;
    return DefWindowProcW(window, msg, wp, lp);
}

// The work sends to a window of the joining thread: the join serves it
// instead of waiting for ever.
TEST(Worker, JoinServesWhatTheWorkSendsToTheJoiningThread) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VevoreWorkerTest";
    RegisterClassW(&windowClass);
    // HWND_MESSAGE makes a message-only window of this thread; the worker's SendMessageW blocks
    // until this thread handles it.
    HWND window = CreateWindowW(L"VevoreWorkerTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    WorkerThread worker;
    LRESULT answer = 0;
    int roundsWaited = 0;
    ASSERT_TRUE(worker.Start([&] {
        Sleep(250);  // the join is waiting by now
        answer = SendMessageW(window, WM_USER, 0, 0);
    }));
    // A count above zero shows the join looped while serving the message.
    worker.Join([&] { ++roundsWaited; });
    EXPECT_EQ(7, answer);
    EXPECT_GT(roundsWaited, 0);
    EXPECT_FALSE(worker.HasThread());
    DestroyWindow(window);
}

}  // namespace
