// The restart page on a simulated GPT machine, with our forwarder and the
// stand-in for Windows' boot tool: an armed boot writes the task and asks
// the main window for the restart once, as the worker's last act; a boot
// that cannot be armed writes nothing, asks for nothing and says why.
#include "pages/backup/restart_page.h"
#include "page_thread.h"
#include "restart_app.h"

#include "base/process_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using guitest::WaitUntil;

constexpr UINT kRestart = WM_USER + 22;

class RestartPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.Ready());
        app.Apply(harness, machine);
        imageFolder = app.imageFolder;
        systemDrive = app.systemDrive;
    }
    void TearDown() override { app.Restore(); }

    void Start() {
        page.Call([&] {
            page.Get().SetJobAdjuster([this](RestartJob& job) {
                job.boot.uefiFirmware = true;
                job.system = &harness.clock;
            });
            page.Get().Show(true);
            page.Get().StartPreparation();
            busyAtStart = page.Get().IsBusy();
        });
    }
    std::wstring TaskFile() const { return imageFolder + L"\\" + theApp.m_taskIniName; }
    bool Marker(const wchar_t* name) const { return FileExists(systemDrive + name); }
    // WM_USER messages the stand-in main window got, in order.
    std::vector<UINT> HostProtocol() {
        std::vector<UINT> all;
        for (UINT msg = WM_USER; msg <= kRestart; ++msg)
            for (const HostMessage& m : page.Host().Messages(msg)) all.push_back(m.msg);
        return all;
    }

    BootHarness harness;
    ScannedMachine machine{L"gpt-uefi.machine"};
    RestartApp app;
    std::wstring imageFolder, systemDrive;
    bool busyAtStart = false;
    PageThread<CRebootDlg> page;
};

TEST_F(RestartPage, ArmedBootWritesTheTaskThenAsksForTheRestartOnce) {
    Start();
    EXPECT_TRUE(busyAtStart);
    guitest::SaveScreenshot(page.Host().Handle(), L"restart_page_preparing");
    ASSERT_TRUE(WaitUntil([&] { return !page.Host().Messages(kRestart).empty(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return !page.Get().IsBusy(); }));
    EXPECT_EQ(std::vector<UINT>{kRestart}, HostProtocol());
    EXPECT_TRUE(FileExists(TaskFile()));
    EXPECT_TRUE(Marker(L"\\VevoreInstall.tag"));
    EXPECT_EQ(GetText(lit::kRestartReady), page.Text(CRebootDlg::kStatusId));
    EXPECT_TRUE(page.Boxes().empty());
    // The chosen pre-boot image went into the hidden settings first.
    EXPECT_TRUE(FileExists(imageFolder + L"\\" + theApp.m_hiddenIniName));
}

TEST_F(RestartPage, NoBootEntryMeansNoTaskNoMarkerNoRestart) {
    harness.Script(L"/create {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41} => 1\n");
    Start();
    HWND box = page.WaitForBox(60000);
    ASSERT_NE(nullptr, box);
    guitest::SaveScreenshot(box, L"restart_page_no_entry_box");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Visible(CRebootDlg::kBackId); }));
    guitest::SaveScreenshot(page.Host().Handle(), L"restart_page_no_entry");
    EXPECT_FALSE(page.Get().IsBusy());
    EXPECT_TRUE(page.Host().Messages(kRestart).empty());
    EXPECT_FALSE(FileExists(TaskFile()));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
    EXPECT_FALSE(Marker(L"\\VevoreImaging.tag"));
    // Back goes to the download page.
    page.Click(CRebootDlg::kBackId);
    ASSERT_TRUE(WaitUntil([&] { return !page.Host().Messages(WM_USER + 2).empty(); }));
    HostMessage back = page.Host().Messages(WM_USER + 2)[0];
    EXPECT_EQ(static_cast<WPARAM>(CRebootDlg::kTemplateId), back.wp);
    EXPECT_EQ(-1, static_cast<int>(back.lp));
}

TEST_F(RestartPage, DirectModeRemovesAStaleTask) {
    TestFolder::Write(TaskFile(), "[VevoreImaging]\r\nRestore=stale\r\n");
    TestFolder::Write(systemDrive + L"\\VevoreImaging.tag", "");
    theApp.m_directDownload = 1;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !page.Host().Messages(kRestart).empty(); }, 60000));
    EXPECT_FALSE(FileExists(TaskFile()));
    EXPECT_FALSE(Marker(L"\\VevoreImaging.tag"));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
}

TEST_F(RestartPage, AnUncheckedPreBootFileIsRefusedBeforeAnythingRuns) {
    theApp.m_prebootList[2].state = kFileToDownload;
    Start();
    HWND box = page.WaitForBox(30000);
    ASSERT_NE(nullptr, box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Visible(CRebootDlg::kBackId); }));
    EXPECT_TRUE(harness.Log().empty());
    EXPECT_TRUE(page.Host().Messages(kRestart).empty());
    EXPECT_FALSE(FileExists(TaskFile()));
}

// The lists may have changed under the choice (a catalogue refresh): the
// page refuses, with its way back, and the program goes on.
TEST_F(RestartPage, AChoiceOutsideTheListsStartsNothing) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        if (which == 0) theApp.m_imageChoice = static_cast<int>(theApp.m_prebootList.size());
        else theApp.m_listSelection = -1;
        // The refusal's box is shown before the start returns.
        std::thread starter([this] { Start(); });
        HWND box = page.WaitForBox(30000);
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        starter.join();
        ASSERT_NE(nullptr, box);
        ASSERT_TRUE(WaitUntil([&] { return page.Visible(CRebootDlg::kBackId); }));
        EXPECT_FALSE(page.Get().IsBusy());
        EXPECT_TRUE(harness.Log().empty());
        EXPECT_FALSE(FileExists(TaskFile()));
        theApp.m_imageChoice = 2;
        theApp.m_listSelection = 0;
    }
}

// A system that starts through an INI menu would need a loader we do not
// ship: refused before boot.ini or any store is touched.
TEST_F(RestartPage, AnIniMenuSystemIsRefusedBeforeAnythingChanges) {
    page.Call([&] {
        page.Get().SetJobAdjuster([this](RestartJob& job) {
            job.boot.uefiFirmware = false;
            job.boot.iniBootMenu = true;
            job.system = &harness.clock;
        });
        page.Get().Show(true);
        page.Get().StartPreparation();
    });
    HWND box = page.WaitForBox(30000);
    ASSERT_NE(nullptr, box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Visible(CRebootDlg::kBackId); }));
    EXPECT_EQ(GetText(lit::kRestartFailedStatus), page.Text(CRebootDlg::kStatusId));
    EXPECT_TRUE(harness.Log().empty());
    EXPECT_TRUE(page.Host().Messages(kRestart).empty());
    EXPECT_FALSE(FileExists(TaskFile()));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
}

// 取消 while the boot tool hangs: the page waits for the command in hand,
// then everything the run armed is taken back; no restart, no task.
TEST_F(RestartPage, CancelWaitsForTheCommandInHandThenTakesEverythingBack) {
    HWND cancel = nullptr;
    std::atomic<int> commands{0};
    page.Call([&] {
        cancel = GetDlgItem(page.Get().Handle(), CRebootDlg::kCancelId);
        page.Get().SetJobAdjuster([&](RestartJob& job) {
            job.boot.uefiFirmware = true;
            job.system = &harness.clock;
            job.runner = [&](const std::wstring& program, const std::wstring& arguments) {
                // The eighth command hangs until the stop is asked for.
                if (++commands == 8) WaitUntil([&] { return !IsWindowEnabled(cancel); }, 60000);
                return RunAndWait(program, arguments);
            };
        });
        page.Get().Show(true);
        page.Get().StartPreparation();
    });
    ASSERT_TRUE(WaitUntil([&] { return commands.load() >= 8; }, 60000));
    EXPECT_TRUE(page.Visible(CRebootDlg::kCancelId));
    guitest::SaveScreenshot(page.Host().Handle(), L"restart_page_cancel");
    page.Click(CRebootDlg::kCancelId);
    ASSERT_TRUE(WaitUntil([&] { return page.Visible(CRebootDlg::kBackId); }, 60000));
    guitest::SaveScreenshot(page.Host().Handle(), L"restart_page_cancelled");
    EXPECT_FALSE(page.Get().IsBusy());
    EXPECT_FALSE(page.Visible(CRebootDlg::kCancelId));
    EXPECT_EQ(GetText(lit::kRestartCancelled), page.Text(CRebootDlg::kStatusId));
    EXPECT_TRUE(page.Boxes().empty());
    EXPECT_TRUE(page.Host().Messages(kRestart).empty());
    EXPECT_FALSE(FileExists(TaskFile()));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
    // Eight commands, then the entry and its options deleted again.
    EXPECT_EQ(10, commands.load());
    const std::wstring storePath = machine.Storage().HomeFolder(0, 1) + L"\\EFI\\Microsoft\\Boot\\BCD";
    BootStoreState store = BootStoreState::Replay(ReadLines(storePath));
    EXPECT_FALSE(store.Has(L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}"));
    EXPECT_EQ(L"", store.bootSequence);
}

}  // namespace
