// The imaging page under Xvfb on a simulated GPT machine: the default
// backup path and the format switch; a backup that downloads the pre-boot
// file through the scripted engine, arms the boot and asks the main window
// for the restart once; a restore that asks first and runs only after Yes;
// the refusals; and a close in the middle of the download.
#include "pages/backup/imaging_page.h"
#include "core/imaging_paths.h"
#include "boot_harness.h"
#include "controls/my_message_box.h"
#include "online/image_store.h"
#include "page_thread.h"
#include "app/vevore_app.h"
#include "base/text_cipher.h"
#include "../../unit/win/scripted_engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using guitest::WaitUntil;

constexpr UINT kRestart = WM_USER + 22;
// This is entry 0 of m_linkList, which the pre-boot record's linkIndex 0 and linkCount 1 select.
// It is also the key in engine.scripts, so the scripted engine answers downloads from it.
const wchar_t* const kLink = L"http://127.0.0.1/pe/vpe.wim";

class ImagingPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.Ready());
        imageFolder = harness.folder / L"镜像_文件夹";
        // The system drive stands in a folder of the test (markers land where
        // the test sees them); its letter is the one the refusals compare.
        systemDrive = harness.folder / L"system";
        CreateFolderTree(systemDrive);
        CreateFolderTree(imageFolder);
        ConfigureImageStore(imageFolder, L"");
        saved = {theApp.m_imageDir, theApp.m_systemDrive, theApp.m_workDir};
        theApp.m_diskScanner = &machine.scanner;
        theApp.m_imageDir = imageFolder;
        theApp.m_systemDrive = systemDrive;
        theApp.m_workDir = harness.workDir;
        theApp.m_windowsDir = harness.folder.Path();
        harness.WindowsSupportFiles();
        // The index comes from the machine model by drive letter, so the disk scanner and the app
        // agree on which partition is the system one.
        theApp.m_systemPartitionIndex = machine.scanner.PartitionIndexOfLetter(L"C:");
        theApp.m_imageFolderStage = 1;
        theApp.m_systemOsName = L"Windows 10 专业版";
        theApp.m_isWow64 = 1;
        COnlinefileinfo preboot;
        preboot.sectionName = L"10pe";
        preboot.displayName = L"Win10PE 启动环境";
        preboot.fileName = L"vpe.wim";
        preboot.linkIndex = 0;
        preboot.linkCount = 1;
        preboot.verifyMode = 0;  // any file of the right size is accepted
        preboot.int19 = 1;
        // There are three identical records because m_imageChoice = 2 selects the third; with
        // fewer than three the choice would fall outside the list.
        theApp.m_prebootList.assign(3, preboot);
        theApp.m_linkList = {{0, kLink}};
        theApp.m_imageChoice = 2;
        // Resetting every catalogue record keeps an earlier test's choices from reaching this
        // page.
        for (COnlinefileinfo& record : theApp.m_catalogRecords) record.Reset();
    }
    void TearDown() override {
        // File handles are closed before the list is cleared, so the downloaded vpe.wim is not
        // left open when the test folder goes away.
        for (COnlinefileinfo& record : theApp.m_prebootList) record.fileHandle.Close();
        theApp.m_diskScanner = nullptr;
        theApp.m_imageDir = saved.imageDir;
        theApp.m_systemDrive = saved.systemDrive;
        theApp.m_workDir = saved.workDir;
        theApp.m_prebootList.clear();
        theApp.m_linkList.clear();
        ConfigureImageStore(L"", L"");
    }

    // WM_USER messages the stand-in main window got, in order.
    std::vector<UINT> HostProtocol() {
        std::vector<UINT> all;
        // Every host message is kept in arrival order, so comparing with {kRestart} also proves
        // nothing else was sent.
        for (const HostMessage& m : page.Host().All()) all.push_back(m.msg);
        return all;
    }
    std::wstring TaskFile() const { return imageFolder + L"\\" + theApp.m_taskIniName; }
    std::wstring TaskValue(const wchar_t* key) const {
        wchar_t value[1024] = {};
        // The value is read from section VevoreImaging, up to 1023 characters, with an empty
        // default. It is stored hex-encoded and encrypted with m_taskKey, hence the decrypt.
        GetPrivateProfileStringW(L"VevoreImaging", key, L"", value, 1024, TaskFile().c_str());
        return DecryptFromHex(value, theApp.m_taskKey);
    }
    // Answers the open box with its first (Yes/OK) or second (No) button.
    void Answer(HWND box, bool yes) {
        PostMessageW(box, WM_COMMAND, yes ? CMyMessageBox::kFirstButtonId : CMyMessageBox::kSecondButtonId, 0);
        // Waiting for the box list to empty means the next check sees the state after the box has
        // closed.
        ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));
    }
    void ExpectIdle() {
        // Idle means not busy, the backup button shown again and the status line hidden.
        EXPECT_FALSE(page.Get().IsBusy());
        EXPECT_TRUE(page.Visible(CGhostDlg::kBackupId));
        EXPECT_FALSE(page.Visible(CGhostDlg::kStatusId));
    }

    BootHarness harness;
    ScannedMachine machine{L"gpt-uefi.machine"};
    std::wstring imageFolder, systemDrive;
    struct {
        std::wstring imageDir, systemDrive, workDir;
    } saved;
    ScriptedEngine engine;
    // The adjuster runs on each job the page builds. It swaps in the scripted engine, polls every
    // 20 ms to keep runs short, forces UEFI firmware to match gpt-uefi.machine, and uses the
    // harness clock.
    PageThread<CGhostDlg> page{[this](CGhostDlg& p) {
        p.SetJobAdjuster([this](ImagingJob& job) {
            job.engine = &engine;
            job.settings.pollMilliseconds = 20;
            job.finish.boot.uefiFirmware = true;
            job.finish.system = &harness.clock;
        });
    }};
};

TEST_F(ImagingPage, DefaultPathAndTheFormatSwitch) {
    page.Call([&] { page.Get().SetDefaultBackupPath(); });
    // With m_isWow64 = 1 the expected name carries _x64. UpperAscii changes only ASCII letters, so
    // the Chinese folder and OS name stay as they are, e.g. the name ends in "_X64.GHO".
    const std::wstring expected = core::UpperAscii(imageFolder + L"\\系统备份\\Vevore_Windows 10 专业版_x64.GHO");
    EXPECT_EQ(expected, page.Get().backupImagePath);
    EXPECT_EQ(expected, page.Text(CGhostDlg::kBackupEditId));
    EXPECT_TRUE(IsFolder(imageFolder + L"\\系统备份"));
    EXPECT_TRUE(page.Checked(CGhostDlg::kFormat1Id));
    EXPECT_TRUE(page.Checked(CGhostDlg::kAfterRebootId));
    EXPECT_FALSE(page.Visible(CGhostDlg::kStatusId));
    EXPECT_FALSE(page.Get().IsBusy());

    page.Click(CGhostDlg::kFormat2Id);
    ASSERT_TRUE(WaitUntil([&] { return page.Get().imageFormat == 2; }));
    // The format switch replaces only the last four characters: ".GHO" becomes ".WIM", and the
    // rest of the path is kept.
    EXPECT_EQ(expected.substr(0, expected.size() - 4) + L".WIM", page.Text(CGhostDlg::kBackupEditId));
    page.Click(CGhostDlg::kFormat1Id);
    ASSERT_TRUE(WaitUntil([&] { return page.Get().imageFormat == 1; }));
    EXPECT_EQ(expected, page.Text(CGhostDlg::kBackupEditId));

    // The pre-boot choice goes to the main window with the page's id.
    page.Call([&] { page.Get().SetPreBootChoice(2); });
    EXPECT_TRUE(page.Checked(CGhostDlg::kChoice0Id + 2));
    page.Click(CGhostDlg::kChoice0Id + 1);
    ASSERT_TRUE(WaitUntil([&] { return !page.Host().Messages(WM_USER + 10).empty(); }));
    const HostMessage choice = page.Host().Messages(WM_USER + 10)[0];
    // wp carries the page's id; lp carries the clicked choice, here 1 from kChoice0Id + 1.
    EXPECT_EQ(132u, choice.wp);
    EXPECT_EQ(1, static_cast<int>(choice.lp));
}

TEST_F(ImagingPage, BackupDownloadsThePreBootFileArmsTheBootAndAsksForTheRestartOnce) {
    // The third poll holds the download until the screenshot is taken.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The script has four polls: three running, then finished. duringQuery blocks inside query 3
    // until go is set, so the page stays busy long enough to check.
    engine.scripts[kLink].polls = {{kDownRunning}, {kDownRunning}, {kDownRunning}, {kDownFinished}};
    engine.duringQuery = [&](int number) {
        if (number != 3) return;
        SetEvent(held);
        WaitForSingleObject(go, 30000);
    };
    bool chosen = false;
    page.Call([&] { chosen = page.Get().ChooseBackupImage(L"D:\\备份\\我的系统"); });
    EXPECT_TRUE(chosen);
    // Format 1 is the default, so ChooseBackupImage appends ".GHO" to the extensionless name.
    EXPECT_EQ(L"D:\\备份\\我的系统.GHO", page.Text(CGhostDlg::kBackupEditId));
    page.Call([&] { page.Get().SetPreBootChoice(2); });
    page.Click(CGhostDlg::kAfterShutdownId);
    ASSERT_TRUE(WaitUntil([&] { return page.Checked(CGhostDlg::kAfterShutdownId); }));
    guitest::SaveScreenshot(page.Host().Handle(), L"imaging_page_idle");

    page.Click(CGhostDlg::kBackupId);
    // Once held is set, the engine is inside the third query and the status line should already
    // show the download at 50%.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 30000));
    ASSERT_TRUE(WaitUntil([&] { return page.Text(CGhostDlg::kStatusId) == L"正在下载：Win10PE 启动环境（50%）"; }));
    EXPECT_TRUE(page.Get().IsBusy());
    EXPECT_FALSE(page.Visible(CGhostDlg::kBackupId));
    EXPECT_TRUE(page.Visible(CGhostDlg::kStatusId));
    guitest::SaveScreenshot(page.Host().Handle(), L"imaging_page_downloading");
    SetEvent(go);

    // The 60-second limit covers the download finishing, arming the boot and writing the task.
    ASSERT_TRUE(WaitUntil([&] { return !page.Host().Messages(kRestart).empty(); }, 60000));
    EXPECT_EQ(GetText(lit::kRestartReady), page.Text(CGhostDlg::kStatusId));
    guitest::SaveScreenshot(page.Host().Handle(), L"imaging_page_finishing");
    EXPECT_EQ(std::vector<UINT>{kRestart}, HostProtocol());
    EXPECT_TRUE(page.Boxes().empty());
    EXPECT_EQ(L"1", TaskValue(L"Backup"));
    EXPECT_EQ(L"Shutdown", TaskValue(L"AfterTask"));
    // The drive letter is dropped: "D:\备份\我的系统.GHO" is stored as "\备份\我的系统.GHO".
    EXPECT_EQ(L"\\备份\\我的系统.GHO", TaskValue(L"ImagePath"));
    EXPECT_TRUE(FileExists(systemDrive + L"\\VevoreImaging.tag"));
    EXPECT_TRUE(FileExists(imageFolder + L"\\vpe.wim"));
    // No live tasks means the finished download's engine task was released.
    EXPECT_EQ(0u, engine.LiveTasks());
    CloseHandle(held);
    CloseHandle(go);
}

TEST_F(ImagingPage, RestoreAsksOnceAndRunsOnlyAfterYes) {
    // Nothing chosen yet: refused before anything runs.
    page.Click(CGhostDlg::kRestoreId);
    HWND box = page.WaitForBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(GetText(lit::kBoxTitleError), guitest::WindowText(box));
    Answer(box, true);
    ExpectIdle();

    // An image on the system drive is refused and the path stays empty.
    const std::wstring onSystem = systemDrive.substr(0, 2) + L"\\old.wim";
    // The refusal is a box on the page's thread: the call waits for it.
    std::thread choose([&] { page.Call([&] { page.Get().ChooseRestoreImage(onSystem); }); });
    box = page.WaitForBox();
    EXPECT_NE(nullptr, box);
    if (box) Answer(box, true);
    choose.join();
    EXPECT_EQ(L"", page.Get().restoreImagePath);

    // Because the pre-boot file is already present, restore downloads nothing; that is why
    // engine.Calls() is expected empty at the end.
    TestFolder::Write(imageFolder + L"\\vpe.wim", "pre-boot image");  // present: nothing to download
    page.Call([&] { page.Get().ChooseRestoreImage(L"E:\\镜像\\old.wim"); });
    EXPECT_EQ(L"E:\\镜像\\old.wim", page.Text(CGhostDlg::kRestoreEditId));
    page.Click(CGhostDlg::kRestoreId);
    box = page.WaitForBox();
    ASSERT_NE(nullptr, box) << "no restore question";
    EXPECT_EQ(GetText(lit::kBoxTitleWarning), guitest::WindowText(box));
    guitest::SaveScreenshot(box, L"imaging_page_restore_question");
    Answer(box, false);
    // Answering No leaves the page idle, writes no log entry and creates no task file.
    ExpectIdle();
    EXPECT_TRUE(harness.Log().empty());
    EXPECT_FALSE(FileExists(TaskFile()));

    page.Click(CGhostDlg::kRestoreId);
    box = page.WaitForBox();
    ASSERT_NE(nullptr, box);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(WaitUntil([&] { return !page.Host().Messages(kRestart).empty(); }, 60000));
    // After Yes the page records run mode 2, and the task file holds Restore=1 and the image path
    // without its drive letter.
    EXPECT_EQ(2, page.Get().runMode);
    EXPECT_EQ(L"1", TaskValue(L"Restore"));
    EXPECT_EQ(L"\\镜像\\old.wim", TaskValue(L"ImagePath"));
    EXPECT_TRUE(engine.Calls().empty());
}

TEST_F(ImagingPage, AFailedDownloadSaysSoAndTheCloseStopsARunningOne) {
    // The first poll already fails, with 404, so the failure box comes before any progress.
    engine.scripts[kLink].polls = {{kDownFailed, 404, 0}};
    page.Call([&] { page.Get().ChooseBackupImage(L"D:\\备份\\sys"); });
    page.Click(CGhostDlg::kBackupId);
    HWND box = page.WaitForBox(30000);
    ASSERT_NE(nullptr, box) << "no failure message";
    EXPECT_EQ(GetText(lit::kBoxTitleError), guitest::WindowText(box));
    guitest::SaveScreenshot(box, L"imaging_page_download_failed");
    Answer(box, true);
    ExpectIdle();
    EXPECT_TRUE(page.Host().Messages(kRestart).empty());

    // Again with a download that runs on; the main window stops the work.
    engine.scripts[kLink].polls = {{kDownRunning}};
    page.Click(CGhostDlg::kBackupId);
    ASSERT_TRUE(WaitUntil([&] { return engine.LiveTasks() == 1 && engine.Queries() > 3; }, 30000));
    // StopWork runs on the page's thread. When it returns, the engine task is gone, the partial
    // ".vdpart" file is removed and no task file exists.
    page.Call([&] { page.Get().StopWork(); });
    EXPECT_EQ(0u, engine.LiveTasks());
    EXPECT_FALSE(FileExists(imageFolder + L"\\vpe.wim.vdpart"));
    ExpectIdle();
    EXPECT_TRUE(page.Host().Messages(kRestart).empty());
    EXPECT_FALSE(FileExists(TaskFile()));
    EXPECT_TRUE(page.Boxes().empty());
}

}  // namespace
