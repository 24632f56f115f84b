// The main window while the restart page's worker runs: another page is
// refused with the busy message, closing waits, and the worker's own
// restart request is what ends the window.
#include "pages/backup/restart_page.h"
#include "gui_support.h"
#include "restart_app.h"
#include "shell/vevore_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using guitest::WaitUntil;

// Stands in for the download page: on its "go" message it starts the
// restart page's worker on the user-interface thread, as the confirmation
// of the download page does.
class StarterPage : public CPage {
public:
    static constexpr UINT kGo = WM_APP + 7;
    StarterPage() : CPage(136, 0xEDEDED) {}
    RestartRole* restart = nullptr;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == kGo) {
            restart->StartPreparation();
            return 0;
        }
        return CPage::HandleMessage(msg, wp, lp);
    }
};

class RestartInMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.Ready());
        app.Apply(harness, machine);
        // Only the pre-boot environment is to start: no task is written.
        theApp.m_directDownload = 1;
        release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        StartMainWindow();
    }

    void TearDown() override {
        SetEvent(release);
        WaitUntil([&] {
            for (HWND box : guitest::DialogsOfThread(uiThread))
                if (box != main) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            if (main) PostMessageW(main, CVevoreDlg::kRestart, 0, 0);
            return ended.load();
        }, 30000);
        if (ended) ui.join();
        else ui.detach();
        CloseHandle(release);
        app.Restore();
    }

    void StartMainWindow() {
        PageSet set;
        for (int i = 0; i < PageSet::kCount; ++i) set.pages[i] = std::make_unique<CPage>(130 + i, 0xEDEDED);
        auto starter = std::make_unique<StarterPage>();
        auto reboot = std::make_unique<CRebootDlg>();
        // The worker waits for the test after it started, so it is busy
        // for as long as the test needs.
        reboot->SetJobAdjuster([this](RestartJob& job) {
            job.boot.uefiFirmware = true;
            job.system = &harness.clock;
            job.recordChoice = [this] { WaitForSingleObject(release, 60000); };
        });
        starter->restart = reboot.get();
        set.restart = reboot.get();
        rebootPage = reboot.get();
        starterPage = starter.get();
        set.pages[PageSet::kDownload] = std::move(starter);
        set.pages[PageSet::kRestart] = std::move(reboot);
        ui = std::thread([this, pages = std::make_shared<PageSet>(std::move(set))]() mutable {
            uiThread = GetCurrentThreadId();
            dialog = new CVevoreDlg(std::move(*pages));
            result = dialog->RunModal(nullptr);
            delete dialog;
            ended = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return fw::MainWindow() != nullptr && dialog && dialog->CurrentPage(); }));
        main = fw::MainWindow();
    }

    void Sync() {
        SendMessageW(main, WM_NULL, 0, 0);
        guitest::Pump(50);
        SendMessageW(main, WM_NULL, 0, 0);
    }
    // The self-closing notice, not the question of an ordinary close.
    void ExpectBusyNotice(const wchar_t* screenshot) {
        HWND box = guitest::FindDialog(uiThread, L"提示");
        ASSERT_NE(nullptr, box);
        guitest::SaveScreenshot(box, screenshot);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
        Sync();
        EXPECT_EQ(nullptr, guitest::FindDialog(uiThread, L"询问", 300));
    }

    BootHarness harness;
    ScannedMachine machine{L"gpt-uefi.machine"};
    RestartApp app;
    HANDLE release = nullptr;
    std::thread ui;
    std::atomic<DWORD> uiThread{0};
    CVevoreDlg* volatile dialog = nullptr;
    std::atomic<INT_PTR> result{-2};
    std::atomic<bool> ended{false};
    HWND main = nullptr;
    CRebootDlg* rebootPage = nullptr;
    StarterPage* starterPage = nullptr;
};

TEST_F(RestartInMainWindow, BusyWorkerKeepsThePageAndTheWindowUntilItAsksForTheRestart) {
    SendMessageW(main, CVevoreDlg::kWizardStep, 136, 1);
    PostMessageW(starterPage->Handle(), StarterPage::kGo, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return rebootPage->IsBusy(); }));
    ASSERT_TRUE(IsWindowVisible(rebootPage->Handle()));

    // Another page: the busy notice, and the restart page stays.
    PostMessageW(GetDlgItem(main, CVevoreDlg::kNavUsbId), BM_CLICK, 0, 0);
    ExpectBusyNotice(L"restart_busy_switch");
    EXPECT_EQ(CVevoreDlg::kNavWizardId, dialog->NavSelection());
    EXPECT_TRUE(IsWindowVisible(rebootPage->Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog->PageAt(PageSet::kUsbMaker)->Handle()));

    // Closing, by the close button or by the system: the same notice, and
    // the window stays while the worker runs.
    PostMessageW(main, WM_COMMAND, CVevoreDlg::kCloseId, 0);
    ExpectBusyNotice(L"restart_busy_close");
    PostMessageW(main, WM_CLOSE, 0, 0);
    ExpectBusyNotice(L"restart_busy_close_system");
    EXPECT_FALSE(ended.load());
    EXPECT_TRUE(rebootPage->IsBusy());
    EXPECT_EQ(0, theApp.m_rebootOnExit);

    // The worker finishes: its restart request ends the window.
    SetEvent(release);
    ASSERT_TRUE(WaitUntil([&] { return ended.load(); }, 60000));
    EXPECT_EQ(IDOK, result.load());
    EXPECT_EQ(1, theApp.m_rebootOnExit);
    EXPECT_EQ(1, CountContaining(harness.Log(), L"/bootsequence"));
}

}  // namespace
