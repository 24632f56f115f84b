// The USB maker page under Xvfb on the USB fixture machine: its three views
// (written to build/screenshots for review), the stick list with and
// without USB hard disks, the category tabs and system lists, that No on
// any question starts nothing, and closing the program in the middle of a
// disk step. The work itself is exercised without a page in
// stick_work_test; here its procedures are recorded.
#include "app/vevore_app.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "core/stick_check.h"
#include "machine_fixture.h"
#include "page_thread.h"
#include "platform/platform.h"
#include "platform/simulated/simulated_system.h"
#include "usb/stick_commands.h"
#include "pages/usb/usb_maker_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using guitest::WaitUntil;

COnlinefileinfo System(const wchar_t* title, uint8_t flags) {
    COnlinefileinfo record;
    record.usbOffer = 1;
    record.categoryFlags = flags;
    record.usbTitle = title;
    record.displayName = title;
    record.detailText = L"22H2 64位";
    record.fileName = L"win10.gho";
    record.usbDescription = L"适合大多数电脑，安装后自动激活驱动，办公游戏两相宜。";
    return record;
}

// Stands in for our tools: records each run. The deletion of the stick's
// partitions is the disk step the user closes the program in: it goes on
// until the close has been asked for, then ends well.
class ClosingRunner : public StickRunner {
public:
    int Run(const std::wstring& program, const std::wstring& arguments, DWORD) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(StickCommand{program, arguments}.Name() + L" " + arguments);
        }
        if (arguments.find(L"/del") != std::wstring::npos) {
            SetEvent(inStep);
            for (int i = 0; i < 3000 && !(cancelled && cancelled()); ++i) Sleep(10);
        }
        return 0;
    }
    CapturedRun Capture(const std::wstring& program, const std::wstring& arguments, DWORD limit) override {
        CapturedRun run;
        run.code = Run(program, arguments, limit);
        return run;
    }
    int RunWatched(const std::wstring& program, const std::wstring& arguments, DWORD limit,
                   const std::function<void(int)>&) override {
        return Run(program, arguments, limit);
    }
    void Pause(DWORD) override {}
    std::vector<std::wstring> Lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

    std::function<bool()> cancelled;
    HANDLE inStep = CreateEventW(nullptr, TRUE, FALSE, nullptr);

private:
    std::mutex lock_;
    std::vector<std::wstring> lines_;
};

class UsbMakerPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.Ready());
        saved = platform::Current();
        platform::Platform current = saved;
        current.storage = &machine.Storage();
        current.writer = &machine.Storage();
        platform::Install(current);
        theApp.m_imageDir = images.Path();
        theApp.m_workDir = images / L"work";
        theApp.m_usbCategoryOrder = L"zgpm";
        theApp.m_usbCategoryShow = L"1010";
        theApp.m_stickSettings = StickSettings();
        theApp.m_stickSettings.offerSystems = true;
        theApp.m_entryList = {System(L"Windows 10 专业版 装机推荐", 0x90), System(L"Windows 7 旗舰版", 0x90),
                              System(L"隐藏的系统", 0x10), System(L"Windows 11 品牌机专用", 0x84)};
        const std::wstring folder = theApp.m_stickSettings.DownloadFolder(theApp.m_imageDir);
        CreateFolderTree(folder);
        for (int i = 0; i < 5; ++i) {
            StickRecord component;
            component.record.fileName = std::to_wstring(i) + L".wim";
            component.record.verifyMode = 0;
            TestFolder::Write(folder + L"\\" + component.record.fileName, "component");
            theApp.m_stickSettings.components.push_back(component);
        }
        page = std::make_unique<PageThread<CUsbMaker>>([this](CUsbMaker& p) {
            p.SetOrderAdjuster([this](StickWorkOrder& order) {
                ++orders;
                order.fetch.engine = nullptr;  // every component is there
                order.checkStick = [] { return true; };
                if (realProcedures) return;
                order.calls.make = [this](StickMode) {
                    SetEvent(making);
                    WaitForSingleObject(go, 30000);
                    return StickResult{};
                };
            });
        });
        page->Call([&] {
            page->Get().RefreshStickList();
            page->Get().FillSystemLists();
        });
    }
    void TearDown() override {
        SetEvent(go);
        page.reset();
        platform::Install(saved);
        theApp.m_entryList.clear();
        theApp.m_stickSettings = StickSettings();
    }
    void Answer(bool yes) {
        HWND box = page->WaitForBox();
        ASSERT_NE(nullptr, box);
        PostMessageW(box, WM_COMMAND, yes ? CMyMessageBox::kFirstButtonId : CMyMessageBox::kSecondButtonId, 0);
        ASSERT_TRUE(WaitUntil([&] { return page->Boxes().empty(); }));
    }
    HWND Control(int id) const { return GetDlgItem(page->Get().Handle(), id); }
    // The text of the question button `id` asks, answered No.
    std::wstring QuestionOf(int id, const wchar_t* shot = nullptr) {
        page->Click(id);
        HWND box = page->WaitForBox();
        auto* shown = dynamic_cast<CMyMessageBox*>(fw::Window::FromHandle(box));
        const std::wstring text = shown ? shown->Message() : L"(no box)";
        if (shot) guitest::SaveScreenshot(box, shot);
        Answer(false);
        return text;
    }

    SimulatedMachine machine{L"usb.machine"};
    platform::Platform saved;
    TestFolder images;
    std::atomic<int> orders{0};
    std::atomic<bool> realProcedures{false};
    HANDLE making = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::unique_ptr<PageThread<CUsbMaker>> page;
};

TEST_F(UsbMakerPage, StickListWithAndWithoutUsbHardDisks) {
    EXPECT_EQ(1, page->Get().StickList().Count());
    EXPECT_TRUE(page->Visible(CUsbMaker::kStickListId));
    EXPECT_TRUE(IsWindowEnabled(Control(CUsbMaker::kMakeId)));
    page->Click(CUsbMaker::kShowFixedId);
    ASSERT_TRUE(WaitUntil([&] { return page->Get().StickList().Count() == 2; }));
    EXPECT_TRUE(page->Get().showFixedUsbDisks);
    guitest::SaveScreenshot(page->Host().Handle(), L"usb_stick_page");
    page->Click(CUsbMaker::kShowFixedId);
    ASSERT_TRUE(WaitUntil([&] { return page->Get().StickList().Count() == 1; }));
}

TEST_F(UsbMakerPage, NoOnEveryQuestionStartsNothing) {
    for (int id : {CUsbMaker::kMakeId, CUsbMaker::kRefreshId, CUsbMaker::kRestoreId, CUsbMaker::kFileSystemId}) {
        SCOPED_TRACE(id);
        page->Click(id);
        Answer(false);
        EXPECT_EQ(1, page->Get().page);
        EXPECT_FALSE(page->Get().IsBusy());
    }
    // The image file exists: overwriting it is asked first.
    page->Click(CUsbMaker::kModeAutoId + 3);
    ASSERT_TRUE(WaitUntil([&] { return page->Visible(CUsbMaker::kBuildImageId); }));
    page->Call([&] { page->Get().SetDefaultImagePath(); });
    const std::wstring image = page->Get().imagePath;
    EXPECT_EQ(theApp.m_stickSettings.DownloadFolder(images.Path()) + L"\\Vevore.img", image);
    TestFolder::Write(image, "old image");
    page->Click(CUsbMaker::kBuildImageId);
    Answer(false);
    EXPECT_EQ(0, orders.load());
    EXPECT_EQ("old image", TestFolder::Read(image));
    guitest::SaveScreenshot(page->Host().Handle(), L"usb_stick_page_writer_mode");
}

// On 32-bit Windows every job that puts this Windows' boot files on a stick
// says first where the stick will boot; the restore and a user's own image
// written as it is do not.
TEST_F(UsbMakerPage, On32BitWindowsTheQuestionSaysWhereTheStickBoots) {
    platform::SimulatedSystem windows32;
    windows32.SetWindows32Bit(true);
    platform::Platform current = platform::Current();
    current.system = &windows32;
    platform::Install(current);
    const std::wstring notice = L"此U盘只能在传统BIOS或32位UEFI电脑上启动";
    auto question = [&](int id, const wchar_t* shot) { return QuestionOf(id, shot); };
    EXPECT_NE(std::wstring::npos, question(CUsbMaker::kMakeId, L"usb_make_question_32bit").find(notice));
    EXPECT_NE(std::wstring::npos, question(CUsbMaker::kRefreshId, nullptr).find(notice));
    EXPECT_EQ(std::wstring::npos, question(CUsbMaker::kRestoreId, nullptr).find(notice));
    page->Click(CUsbMaker::kModeAutoId + 3);
    ASSERT_TRUE(WaitUntil([&] { return page->Visible(CUsbMaker::kBuildImageId); }));
    page->Call([&] { page->Get().SetDefaultImagePath(); });
    EXPECT_NE(std::wstring::npos, question(CUsbMaker::kBuildImageId, nullptr).find(notice)) << "a new image";
    TestFolder::Write(page->Get().imagePath, "the user's own image");
    EXPECT_NE(std::wstring::npos, question(CUsbMaker::kBuildImageId, nullptr).find(notice)) << "overwritten";
    EXPECT_EQ(std::wstring::npos, question(CUsbMaker::kMakeId, nullptr).find(notice)) << "the user's image as it is";
    EXPECT_EQ(0, orders.load());
}

// Converting the partition that holds the UEFI loader (the only partition
// of a stick written as one image) is asked with that loss named.
TEST_F(UsbMakerPage, ConvertingThePartitionWithTheUefiLoaderSaysUefiBootIsLost) {
    EXPECT_EQ(GetText(lit::kUsbConvertQuestion), QuestionOf(CUsbMaker::kFileSystemId));
    ASSERT_TRUE(CreateFolderTree(L"E:\\EFI\\Boot"));
    TestFolder::Write(L"E:\\EFI\\Boot\\bootx64.efi", "loader");
    EXPECT_EQ(GetText(lit::kUsbConvertUefiQuestion), QuestionOf(CUsbMaker::kFileSystemId, L"usb_convert_uefi_question"));
    DeleteFileW(L"E:\\EFI\\Boot\\bootx64.efi");
    EXPECT_EQ(0, orders.load());
}

// A stick the work folder is on is listed with that reason, greyed, and
// cannot be chosen by click, key or selection; a stick that may be made
// is chosen instead.
TEST_F(UsbMakerPage, AProtectedStickIsListedWithItsReasonAndCannotBeChosen) {
    theApp.m_workDir = L"E:\\Vevore\\work";
    page->Call([&] { page->Get().RefreshStickList(); });
    CMyusbListbox& list = page->Get().StickList();
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(lit::kStickProtectedWork, list.ProtectionOf(0));
    EXPECT_EQ(-1, list.Selection());
    EXPECT_FALSE(IsWindowEnabled(Control(CUsbMaker::kMakeId)));
    HWND box = Control(CUsbMaker::kStickListId);
    EXPECT_EQ(LB_ERR, SendMessageW(box, LB_SETCURSEL, 0, 0));
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 15));
    SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(100, 15));
    SendMessageW(box, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(-1, list.Selection());

    page->Click(CUsbMaker::kShowFixedId);
    ASSERT_TRUE(WaitUntil([&] { return list.Count() == 2; }));
    const int stick = list.ProtectionOf(0) ? 0 : 1;
    EXPECT_EQ(lit::kStickProtectedWork, list.ProtectionOf(stick));
    EXPECT_EQ(nullptr, list.ProtectionOf(1 - stick));
    EXPECT_EQ(1 - stick, list.Selection()) << "the USB hard disk may be made";
    EXPECT_TRUE(IsWindowEnabled(Control(CUsbMaker::kMakeId)));
    SendMessageW(box, WM_KEYDOWN, stick == 0 ? VK_HOME : VK_END, 0);
    EXPECT_EQ(1 - stick, list.Selection()) << "a key moved onto the protected stick";
    guitest::SaveScreenshot(page->Host().Handle(), L"usb_stick_page_protected");
}

TEST_F(UsbMakerPage, SystemChoiceAndProgressViews) {
    // Tabs: '1' at positions 0 and 2 of the flag text.
    EXPECT_EQ(100, guitest::ChildRect(Control(CUsbMaker::kFirstTabId)).top);
    EXPECT_EQ(150, guitest::ChildRect(Control(CUsbMaker::kFirstTabId + 2)).top);
    EXPECT_EQ(2u, page->Get().SystemList(1).VisibleItems().size());  // the 0x10 record is kept, not shown
    EXPECT_EQ(3u, page->Get().SystemList(1).ItemCount());
    EXPECT_EQ(1u, page->Get().SystemList(3).VisibleItems().size());

    page->Click(CUsbMaker::kMakeId);
    Answer(true);
    // The view's controls appear one after another on the page's thread:
    // the visible system list is the last of them.
    ASSERT_TRUE(WaitUntil([&] { return page->Visible(CUsbMaker::kWithSystemId) && page->Visible(CUsbMaker::kFirstListId); }));
    EXPECT_EQ(2, page->Get().page);
    EXPECT_TRUE(page->Visible(CUsbMaker::kFirstTabId));
    EXPECT_FALSE(page->Visible(CUsbMaker::kFirstTabId + 1));
    EXPECT_TRUE(page->Visible(CUsbMaker::kFirstListId));
    // The first item's title area marks it.
    HWND list = Control(CUsbMaker::kFirstListId);
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(120, 10));
    EXPECT_EQ(0, page->Get().SystemList(1).selectedSystem);
    SendMessageW(list, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(0, page->Get().SystemList(1).selectedSystem);
    guitest::SaveScreenshot(page->Host().Handle(), L"usb_system_page");

    page->Click(CUsbMaker::kWithoutSystemId);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(making, 30000));
    EXPECT_EQ(3, page->Get().page);
    EXPECT_TRUE(page->Get().IsBusy());
    EXPECT_TRUE(page->Visible(CUsbMaker::kStatus1Id));
    EXPECT_FALSE(page->Visible(CUsbMaker::kMakeId));
    page->Call([&] { SetWindowTextW(Control(CUsbMaker::kStatus1Id), L"正在制作启动U盘，请勿拔出U盘……"); });
    guitest::SaveScreenshot(page->Host().Handle(), L"usb_progress_page");
    SetEvent(go);
    HWND box = page->WaitForBox(30000);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(1, page->Get().page);
    EXPECT_FALSE(page->Get().IsBusy());
    Answer(true);
    EXPECT_EQ(1, orders.load());
}

// The stick test: our check program starts visible for the chosen stick,
// the page knows it runs from the click on, and refuses a disk job with a
// message until its window is closed.
TEST_F(UsbMakerPage, TheStickTestRunsVisibleAndHoldsOffDiskJobs) {
    std::string tools = VEVORE_SIM_TOOLS;
    ASSERT_TRUE(CreateFolderTree(theApp.m_workDir));
    ASSERT_TRUE(CopyFileW(guitest::FromUnixPath((tools + "/vcheck.exe").c_str()).c_str(),
                          (theApp.m_workDir + L"\\vcheck.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"VEVORE_SIM_MACHINE", machine.Storage().MachineFile().c_str());
    PostMessageW(page->Get().Handle(), WM_COMMAND, CUsbMaker::kTestFullId, 0);
    HWND check = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        check = FindWindowW(core::stickcheck::kWindowClass, nullptr);
        return check != nullptr && IsWindowVisible(check);
    }, 20000)) << "the stick test did not show";
    SetEnvironmentVariableW(L"VEVORE_SIM_MACHINE", nullptr);
    EXPECT_TRUE(page->Get().testRunning);
    EXPECT_EQ(1, page->Get().testVariant);
    EXPECT_NE(std::wstring::npos, guitest::WindowText(check).find(L"磁盘 2（完整测试）")) << "not the chosen stick";
    for (int id : {CUsbMaker::kMakeId, CUsbMaker::kRestoreId}) {
        page->Click(id);
        Answer(true);  // the refusal, not the job's question
        EXPECT_EQ(1, page->Get().page);
        EXPECT_FALSE(page->Get().IsBusy());
    }
    // A second click while it runs starts nothing more.
    PostMessageW(page->Get().Handle(), WM_COMMAND, CUsbMaker::kTestQuickId, 0);
    guitest::Pump(500);
    EXPECT_EQ(1, page->Get().testVariant);
    PostMessageW(check, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !page->Get().testRunning; }, 10000)) << "the page never saw the test end";
    page->Click(CUsbMaker::kMakeId);
    Answer(false);  // now the job's own question
    EXPECT_EQ(0, orders.load());
}

// The user closes the program while the old partitions are being deleted:
// the job stops before its next disk step, the close waits for that, and
// the one message says the job stopped at a safe point.
TEST_F(UsbMakerPage, ClosingDuringADiskStepStopsBeforeTheNextOne) {
    // The procedures' tools and Windows' files, present for the preflight.
    const std::wstring work = theApp.m_workDir, windows = images / L"Windows";
    CreateFolderTree(work);
    for (const wchar_t* tool : {L"vpart.exe", L"vboot.exe", L"vtable.exe", L"varea.exe", L"vimage.exe",
                                L"VevoreBcd.exe", L"mbr.bin"})
        TestFolder::Write(work + L"\\" + tool, "tool");
    CreateFolderTree(windows + L"\\Boot\\DVD\\PCAT");
    CreateFolderTree(windows + L"\\System32");
    TestFolder::Write(windows + L"\\Boot\\DVD\\PCAT\\boot.sdi", "support");
    TestFolder::Write(windows + L"\\System32\\bcdboot.exe", "tool");
    realProcedures = true;
    ClosingRunner runner;
    page->Call([&] {
        page->Get().SetJobAdjuster([&](StickJob& job) {
            runner.cancelled = job.cancelled;
            job.runner = &runner;
            job.windowsFolder = windows;
            job.bootFileProgram = windows + L"\\System32\\bcdboot.exe";
            job.settleMs = 0;
        });
    });
    page->Click(CUsbMaker::kMakeId);
    Answer(true);
    ASSERT_TRUE(WaitUntil([&] { return page->Visible(CUsbMaker::kWithoutSystemId); }));
    page->Click(CUsbMaker::kWithoutSystemId);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(runner.inStep, 30000));

    // What the main window does on Yes to its question: stop, then close.
    std::thread closing([&] { page->Call([&] { page->Get().StopWork(); }); });
    HWND box = page->WaitForBox(30000);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(GetText(lit::kBoxTitleWarning), guitest::WindowText(box));
    EXPECT_FALSE(page->Get().Work().Busy()) << "the message came before the job had stopped";
    const std::vector<std::wstring> expected = {L"varea /disk=2 /prepare", L"vpart 3 /del /all /y"};
    EXPECT_EQ(expected, runner.Lines());
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    closing.join();
    // The stopped job's own end says nothing more: the program is closing.
    EXPECT_FALSE(WaitUntil([&] { return !page->Boxes().empty(); }, 1500)) << "a second message at close";
}

}  // namespace
