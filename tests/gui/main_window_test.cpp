// The main window on a user-interface thread of its own, with pages that
// record what the window asks of them.
#include <windows.h>

#include <dbt.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/my_message_box.h"
#include "gui_support.h"
#include "base/address_opener.h"
#include "base/file_utils.h"
#include "base/text_cipher.h"
#include "app/vevore_app.h"
#include "shell/vevore_dlg.h"

using guitest::Pump;
using guitest::WaitUntil;

namespace {

// Thread-safe record of the calls the fake pages receive. The fakes run on the window's thread
// while the test thread reads, so every access takes the mutex. All returns a copy that tests can
// compare without holding the lock.
class CallLog {
public:
    void Add(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    int Count(const std::string& call) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (auto& c : calls_) n += c == call;
        return n;
    }
    std::vector<std::string> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Shared by every fake and cleared in SetUp, so each test starts with an empty log.
CallLog g_log;

// Choice buttons of a fake page: what was set and enabled.
struct ChoiceState {
    std::string name;
    // -1 means no choice has been set yet. The value is atomic because the UI thread writes it and
    // the test thread reads it.
    std::atomic<int> choice{-1};
    // One flag for each choice index 0 to 2, all enabled at start.
    std::atomic<int> enabled[3] = {1, 1, 1};
    // Stores the value and also logs it as <name>.choice=<c>, for example osinfo.choice=1.
    void Set(int c) {
        choice = c;
        g_log.Add(name + ".choice=" + std::to_string(c));
    }
};

// Fake system information page that logs choices and update notices instead of showing them. 130
// is the number the tests pass as sender for this page.
class FakeSystemInfo : public CPage, public SystemInfoRole {
public:
    FakeSystemInfo() : CPage(130, 0xEDEDED) { state.name = "osinfo"; }
    void SetPreBootChoice(int c) override { state.Set(c); }
    void EnablePreBootChoice(int i, bool e) override { state.enabled[i] = e; }
    void ShowUpdateNotice(const std::wstring&, const std::wstring&) override { g_log.Add("osinfo.notice"); }
    ChoiceState state;
};

class FakeNotice : public CPage, public DataNoticeRole {
public:
    FakeNotice() : CPage(134, 0xEDEDED) {}
    void PrepareNotice() override { g_log.Add("notice.prepare"); }
};

// Category returns 4, the value the download-start test expects to find in theApp.m_selectionKind.
class FakeSelection : public CPage, public SelectionRole {
public:
    FakeSelection() : CPage(135, 0xEDEDED) { state.name = "select"; }
    void SetPreBootChoice(int c) override { state.Set(c); }
    void EnablePreBootChoice(int i, bool e) override { state.enabled[i] = e; }
    void FillFromCatalog() override { g_log.Add("select.fill"); }
    void StoreOptions() override { g_log.Add("select.store"); }
    int Category() const override { return 4; }
    void FocusList() override { g_log.Add("select.focus"); }
    ChoiceState state;
};

// The tests set busy and preparing to steer the window's close and download-start paths; the other
// methods only log.
class FakeDownload : public CPage, public DownloadRole {
public:
    FakeDownload() : CPage(136, 0xEDEDED) {}
    bool IsBusy() const override { return busy; }
    bool IsPreparing() const override { return preparing; }
    void StopWork() override { g_log.Add("download.stop"); }
    void RunCatalogRoutine() override { g_log.Add("download.catalog"); }
    void StartPreparation() override { g_log.Add("download.start"); }
    std::atomic<bool> busy{false};
    std::atomic<bool> preparing{false};
};

class FakeUsb : public CPage, public UsbMakerRole {
public:
    // Only the three tool pages (USB maker, imaging, file backup) pass the third CPage argument
    // {309, 177}.
    FakeUsb() : CPage(131, 0xEDEDED, {309, 177}) {}
    bool IsBusy() const override { return busy; }
    void StopWork() override { g_log.Add("usb.stop"); }
    void SetDefaultImagePath() override { g_log.Add("usb.imagepath"); }
    void CheckLocalBootEntry() override { g_log.Add("usb.bootentry"); }
    void RefreshStickList() override { g_log.Add("usb.refresh"); }
    void FillSystemLists() override { g_log.Add("usb.lists"); }
    std::atomic<bool> busy{false};
};

class FakeImaging : public CPage, public ImagingRole {
public:
    FakeImaging() : CPage(132, 0xEDEDED, {309, 177}) { state.name = "ghost"; }
    bool IsBusy() const override { return busy; }
    void StopWork() override { g_log.Add("ghost.stop"); }
    void SetDefaultBackupPath() override { g_log.Add("ghost.backuppath"); }
    void SetPreBootChoice(int c) override { state.Set(c); }
    void EnablePreBootChoice(int i, bool e) override { state.enabled[i] = e; }
    std::atomic<bool> busy{false};
    ChoiceState state;
};

class FakeFileBackup : public CPage, public FileBackupRole {
public:
    FakeFileBackup() : CPage(133, 0xEDEDED, {309, 177}) {}
    bool IsBusy() const override { return busy; }
    void SetDefaultFolders() override { g_log.Add("files.folders"); }
    std::atomic<bool> busy{false};
};

// Addresses the window opened, captured by RecordAddress in place of a real opener. The UI thread
// writes the vector and the test reads it after Sync; RecordAddress always reports 1.
std::vector<std::wstring> g_opened;
int RecordAddress(const std::wstring& address) {
    g_opened.push_back(address);
    return 1;
}

// The main window running modally on its own thread.
class MainWindowTest : public ::testing::Test {
protected:
    // Saves the theApp fields the tests change, builds a PageSet of fakes while keeping raw
    // pointers to them, then runs the window modally on its own thread. TearDown reads saved_ back
    // by index, so the order here must match the order there.
    void SetUp() override {
        g_log.Clear();
        g_opened.clear();
        SetAddressOpener(RecordAddress);
        saved_ = {theApp.m_imageChoice, theApp.m_systemDiskIsGpt, theApp.m_watchDevices, theApp.m_catalogLoaded,
                  theApp.m_imageFolderStage};
        PageSet set;
        // Own stores each fake in set.pages, which owns it; role pointers such as set.systemInfo
        // point at the same object.
        osinfo_ = Own(set, PageSet::kOsInfo, new FakeSystemInfo);
        set.systemInfo = osinfo_;
        set.dataNotice = Own(set, PageSet::kDataNotice, new FakeNotice);
        select_ = Own(set, PageSet::kSelection, new FakeSelection);
        set.selection = select_;
        download_ = Own(set, PageSet::kDownload, new FakeDownload);
        set.download = download_;
        // The restart page is a plain CPage with no role to fake.
        set.pages[PageSet::kRestart] = std::make_unique<CPage>(137, 0xFFFFFF);
        usb_ = Own(set, PageSet::kUsbMaker, new FakeUsb);
        set.usbMaker = usb_;
        ghost_ = Own(set, PageSet::kImaging, new FakeImaging);
        set.imaging = ghost_;
        files_ = Own(set, PageSet::kFileBackup, new FakeFileBackup);
        set.fileBackup = files_;
        // The thread records its id, builds the window from the moved page set and blocks in
        // RunModal until the window ends. ended_ is set only after the dialog is deleted, so a
        // join afterwards means the thread has finished with it.
        ui_ = std::thread([this, pages = std::make_shared<PageSet>(std::move(set))]() mutable {
            uiThread_ = GetCurrentThreadId();
            dialog_ = new CVevoreDlg(std::move(*pages));
            result_ = dialog_->RunModal(nullptr);
            delete dialog_;
            ended_ = true;
        });
        // The test thread waits until the window exists and shows a page before any test touches
        // main_ or dialog_.
        ASSERT_TRUE(WaitUntil([&] { return fw::MainWindow() != nullptr && dialog_ && dialog_->CurrentPage(); }));
        main_ = fw::MainWindow();
    }

    void TearDown() override {
        // Close what a failed test may have left open, then the window.
        WaitUntil([&] {
            // On each pass, Cancel is posted to every other dialog of the UI thread and the
            // restart message to the main window. This repeats until the thread ends or 15 s have
            // passed.
            for (HWND box : guitest::DialogsOfThread(uiThread_))
                if (box != main_) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            if (main_) PostMessageW(main_, CVevoreDlg::kRestart, 0, 0);
            return ended_.load();
        }, 15000);
        // A thread that did not end in time is detached so the process can go on; a std::thread
        // must be joined or detached before it is destroyed.
        if (ended_)
            ui_.join();
        else
            ui_.detach();
        // kRestart sets m_rebootOnExit, as RestartMessageClosesWithoutQuestion checks, so it is
        // cleared here along with the saved fields.
        theApp.m_rebootOnExit = 0;
        theApp.m_imageChoice = saved_[0];
        theApp.m_systemDiskIsGpt = saved_[1];
        theApp.m_watchDevices = saved_[2];
        theApp.m_catalogLoaded = saved_[3];
        theApp.m_imageFolderStage = saved_[4];
        SetAddressOpener(nullptr);
    }

    template <typename T>
    static T* Own(PageSet& set, PageSet::Index index, T* page) {
        set.pages[index].reset(page);
        return page;
    }

    HWND Item(int id) const { return GetDlgItem(main_, id); }
    HWND PageWindow(int index) const { return dialog_->PageAt(index)->Handle(); }
    bool Shown(int index) const { return IsWindowVisible(PageWindow(index)) != FALSE; }
    // Counts the visible page windows over all kCount indexes; the tests expect exactly one.
    int VisiblePages() const {
        int n = 0;
        for (int i = 0; i < PageSet::kCount; ++i) n += Shown(i);
        return n;
    }
    bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void ClickNav(int id) {
        // Posting rather than sending keeps a box opened by the click from blocking the test
        // thread; Sync then lets the UI thread handle it.
        PostMessageW(Item(id), BM_CLICK, 0, 0);
        Sync();
    }
    // Lets the window's thread handle everything posted so far.
    void Sync() {
        // A cross-thread SendMessage returns only after the UI thread has taken it from its
        // message loop. The pump in between keeps the test thread's own messages moving.
        SendMessageW(main_, WM_NULL, 0, 0);
        Pump(50);
        SendMessageW(main_, WM_NULL, 0, 0);
    }
    bool WaitEnded(DWORD ms = 10000) { return WaitUntil([&] { return ended_.load(); }, ms); }

    std::thread ui_;
    std::atomic<DWORD> uiThread_{0};
    // Written on the UI thread; tests use it only after SetUp's wait has seen it non-null.
    CVevoreDlg* volatile dialog_ = nullptr;
    // Stays -2 until RunModal returns.
    std::atomic<INT_PTR> result_{-2};
    std::atomic<bool> ended_{false};
    HWND main_ = nullptr;
    FakeSystemInfo* osinfo_ = nullptr;
    FakeSelection* select_ = nullptr;
    FakeDownload* download_ = nullptr;
    FakeUsb* usb_ = nullptr;
    FakeImaging* ghost_ = nullptr;
    FakeFileBackup* files_ = nullptr;
    // Holds m_imageChoice, m_systemDiskIsGpt, m_watchDevices, m_catalogLoaded and
    // m_imageFolderStage, in that order.
    std::vector<int> saved_;
};

}  // namespace

// Checks the frameless 900 by 580 window, each control's client rectangle and visibility, and that
// every page fills the area below the 120-pixel header. The link buttons 10109 and 10103 start
// hidden, and only the system information page is shown.
TEST_F(MainWindowTest, LayoutOfTheWindowAndItsControls) {
    RECT window;
    GetWindowRect(main_, &window);
    EXPECT_EQ(window.right - window.left, 900);
    EXPECT_EQ(window.bottom - window.top, 580);
    EXPECT_FALSE(GetWindowLongPtrW(main_, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(guitest::WindowText(main_), theApp.m_windowTitle);
    struct Control {
        int id;
        RECT rect;
        bool visible;
    };
    const Control controls[] = {
        {10100, {0, 0, 800, 120}, true},     {10102, {844, 0, 872, 24}, true},
        {10101, {872, 0, 900, 24}, true},    {10104, {800, 50, 900, 150}, true},
        {10105, {800, 150, 900, 250}, true}, {10106, {800, 250, 900, 350}, true},
        {10107, {800, 350, 900, 450}, true}, {10109, {813, 475, 887, 497}, false},
        {10103, {813, 520, 887, 542}, false}, {10120, {800, 558, 900, 578}, true},
    };
    for (const Control& c : controls) {
        HWND item = Item(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        RECT rect = guitest::ChildRect(item);
        EXPECT_TRUE(EqualRect(&rect, &c.rect)) << c.id;
        EXPECT_EQ(IsWindowVisible(item) != FALSE, c.visible) << c.id;
    }
    EXPECT_FALSE(IsWindowEnabled(Item(10100)));
    EXPECT_TRUE(Checked(10104));
    // The version label is a fixed prefix followed by m_currentVersion.
    EXPECT_EQ(guitest::WindowText(Item(10120)), L"版本 " + theApp.m_currentVersion);
    for (int i = 0; i < PageSet::kCount; ++i) {
        RECT rect = guitest::ChildRect(PageWindow(i));
        RECT area = {0, 120, 800, 580};
        EXPECT_TRUE(EqualRect(&rect, &area)) << i;
    }
    EXPECT_TRUE(Shown(PageSet::kOsInfo));
    EXPECT_EQ(VisiblePages(), 1);
    EXPECT_TRUE(guitest::SaveScreenshot(main_, L"main_start"));
}

// Each click shows exactly one page and leaves only the clicked navigation button checked.
// Clicking 10104 twice keeps the system information page.
TEST_F(MainWindowTest, NavigationSwitchesPagesAndTheSameButtonDoesNothing) {
    struct Step {
        int nav;
        int page;
    };
    for (const Step& step : {Step{10105, PageSet::kUsbMaker}, Step{10106, PageSet::kImaging},
                             Step{10107, PageSet::kFileBackup}, Step{10104, PageSet::kOsInfo},
                             Step{10104, PageSet::kOsInfo}}) {
        ClickNav(step.nav);
        EXPECT_TRUE(Shown(step.page)) << step.nav;
        EXPECT_EQ(VisiblePages(), 1) << step.nav;
        EXPECT_EQ(dialog_->NavSelection(), step.nav);
        for (int id = 10104; id <= 10107; ++id) EXPECT_EQ(Checked(id), id == step.nav) << id;
    }
    // The wizard button brings back the wizard page last shown.
    SendMessageW(main_, CVevoreDlg::kWizardStep, 130, 2);
    ClickNav(10106);
    ClickNav(10104);
    EXPECT_TRUE(Shown(PageSet::kSelection));
}

// While the USB page reports busy, a click on another button opens a notice that closes itself,
// and the selection stays on 10105. Once the page is free, the same click switches pages.
TEST_F(MainWindowTest, BusyPageKeepsThePageAndItsCheckMark) {
    ClickNav(10105);
    usb_->busy = true;
    PostMessageW(Item(10106), BM_CLICK, 0, 0);
    HWND box = guitest::FindDialog(uiThread_, L"提示");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));  // closes itself after 3 s
    Sync();
    EXPECT_TRUE(Shown(PageSet::kUsbMaker));
    EXPECT_EQ(VisiblePages(), 1);
    EXPECT_EQ(dialog_->NavSelection(), 10105);
    EXPECT_TRUE(Checked(10105));
    EXPECT_FALSE(Checked(10106));
    usb_->busy = false;
    ClickNav(10106);
    EXPECT_TRUE(Shown(PageSet::kImaging));
}

// Keys sent to both the window and a page, plus the IDCANCEL and IDOK commands, must neither end
// the modal loop nor open any box. The main window stays the UI thread's only visible dialog.
TEST_F(MainWindowTest, EscapeAndEnterDoNotClose) {
    SetForegroundWindow(main_);
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        PostMessageW(main_, WM_KEYDOWN, key, 0);
        PostMessageW(PageWindow(PageSet::kOsInfo), WM_KEYDOWN, key, 0);
    }
    PostMessageW(main_, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(main_, WM_COMMAND, IDOK, 0);
    Sync();
    Pump(300);
    EXPECT_FALSE(ended_);
    EXPECT_TRUE(IsWindowVisible(main_));
    EXPECT_TRUE(guitest::DialogsOfThread(uiThread_).size() == 1);
}

// The close command asks first. The second button keeps the window; the first ends RunModal with
// IDCANCEL, without the reboot flag and without stopping the idle download.
TEST_F(MainWindowTest, CloseAsksAndYesEnds) {
    PostMessageW(main_, WM_COMMAND, CVevoreDlg::kCloseId, 0);
    HWND box = guitest::FindDialog(uiThread_, L"询问");
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kSecondButtonId, 0);  // no: stay
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    Sync();
    EXPECT_FALSE(ended_);

    PostMessageW(main_, WM_COMMAND, CVevoreDlg::kCloseId, 0);
    box = guitest::FindDialog(uiThread_, L"询问");
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);  // yes
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(result_.load(), IDCANCEL);
    EXPECT_EQ(theApp.m_rebootOnExit, 0);
    EXPECT_EQ(g_log.Count("download.stop"), 0);
}

// WM_CLOSE asks the same question; with a busy download, the yes path calls StopWork exactly once
// before ending.
TEST_F(MainWindowTest, ClosingDuringADownloadStopsItFirst) {
    download_->busy = true;
    PostMessageW(main_, WM_CLOSE, 0, 0);
    HWND box = guitest::FindDialog(uiThread_, L"询问");
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(g_log.Count("download.stop"), 1);
    EXPECT_EQ(result_.load(), IDCANCEL);
}

TEST_F(MainWindowTest, RestartMessageClosesWithoutQuestion) {
    // No box appears: the window ends with IDOK and sets m_rebootOnExit to 1.
    SendMessageW(main_, CVevoreDlg::kRestart, 0, 0);
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(result_.load(), IDOK);
    EXPECT_EQ(theApp.m_rebootOnExit, 1);
}

TEST_F(MainWindowTest, WizardStepsMoveWithinTheWizardOnly) {
    struct Case {
        int sender;
        int step;
        int shown;
    };
    // Each step is taken relative to the sender's place in the wizard order 130, 134, 135, 136,
    // 137. So 130 with 1 shows the data notice, and 130 with 3 shows the download page. Rows that
    // expect kRestart after it is already shown (130 with 5, sender 131, 134 with -2) prove that
    // out-of-range steps and the non-wizard sender change nothing.
    for (const Case& c : {Case{130, 1, PageSet::kDataNotice}, Case{134, -1, PageSet::kOsInfo},
                          Case{136, 1, PageSet::kRestart}, Case{130, 5, PageSet::kRestart},
                          Case{131, 1, PageSet::kRestart}, Case{134, -2, PageSet::kRestart},
                          Case{130, 3, PageSet::kDownload}}) {
        EXPECT_EQ(SendMessageW(main_, CVevoreDlg::kWizardStep, c.sender, c.step), 0);
        EXPECT_TRUE(Shown(c.shown)) << c.sender << " " << c.step;
        EXPECT_EQ(VisiblePages(), 1);
    }
    // Wizard moves never change the navigation selection.
    EXPECT_EQ(dialog_->NavSelection(), 10104);
    SendMessageW(main_, CVevoreDlg::kWizardStep, 130, 2);
    EXPECT_TRUE(Shown(PageSet::kSelection));
    // Reaching the selection page asks it to focus its list once.
    EXPECT_EQ(g_log.Count("select.focus"), 1);
}

TEST_F(MainWindowTest, PreBootChoiceIsKeptInStepOnTheThreePages) {
    theApp.m_imageChoice = 2;
    // With m_imageChoice at 2, the value 2 is the current one and 3 is out of range, so neither
    // reaches any page.
    SendMessageW(main_, CVevoreDlg::kPreBootChoice, 130, 2);  // the current choice: nothing
    EXPECT_TRUE(g_log.All().empty());
    SendMessageW(main_, CVevoreDlg::kPreBootChoice, 130, 3);  // out of range
    EXPECT_TRUE(g_log.All().empty());

    // A change from sender 135 stores the choice and pushes it to the other two pages but not back
    // to the sender. Sender -2 pushes it to all three.
    SendMessageW(main_, CVevoreDlg::kPreBootChoice, 135, 1);
    EXPECT_EQ(theApp.m_imageChoice, 1);
    EXPECT_EQ(g_log.All(), (std::vector<std::string>{"osinfo.choice=1", "ghost.choice=1"}));

    g_log.Clear();
    SendMessageW(main_, CVevoreDlg::kPreBootChoice, static_cast<WPARAM>(-2), 1);
    EXPECT_EQ(g_log.All(), (std::vector<std::string>{"osinfo.choice=1", "select.choice=1", "ghost.choice=1"}));

    // -1 enables all choices (the first only on MBR disks) and keeps the value.
    theApp.m_systemDiskIsGpt = 1;
    osinfo_->state.enabled[1] = 0;
    // Here the lparam 0 reaches the pages as their choice while m_imageChoice stays 1, and on a
    // GPT disk choice 0 stays disabled.
    SendMessageW(main_, CVevoreDlg::kPreBootChoice, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(theApp.m_imageChoice, 1);
    EXPECT_EQ(osinfo_->state.choice.load(), 0);
    EXPECT_EQ(osinfo_->state.enabled[1].load(), 1);
    EXPECT_EQ(ghost_->state.enabled[0].load(), 0);
}

TEST_F(MainWindowTest, ChoiceButtonsFollowTheEnableMessage) {
    theApp.m_systemDiskIsGpt = 0;
    // lparam -1 disables every choice on all three pages. wparam 1 then enables only the choice
    // index given in lparam and leaves the others as they were.
    SendMessageW(main_, CVevoreDlg::kEnableChoices, 0, static_cast<LPARAM>(-1));
    for (auto* state : {&osinfo_->state, &select_->state, &ghost_->state})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(state->enabled[i].load(), 0);
    SendMessageW(main_, CVevoreDlg::kEnableChoices, 1, 2);
    EXPECT_EQ(select_->state.enabled[2].load(), 1);
    EXPECT_EQ(select_->state.enabled[0].load(), 0);
    theApp.m_systemDiskIsGpt = 1;
    SendMessageW(main_, CVevoreDlg::kEnableChoices, 1, 1);
    EXPECT_EQ(select_->state.enabled[1].load(), 1);
    EXPECT_EQ(select_->state.enabled[0].load(), 0);
}

TEST_F(MainWindowTest, FeatureButtonsAndDeviceEvents) {
    // Feature index 3 disables nav button 10106, index 5 is ignored, and index 2 with 1 enables
    // 10105. Enabling the USB feature also makes that page set its image path and check the boot
    // entry.
    SendMessageW(main_, CVevoreDlg::kEnableFeature, 3, 0);
    EXPECT_FALSE(IsWindowEnabled(Item(10106)));
    SendMessageW(main_, CVevoreDlg::kEnableFeature, 5, 0);  // ignored
    SendMessageW(main_, CVevoreDlg::kEnableFeature, 2, 1);
    EXPECT_TRUE(IsWindowEnabled(Item(10105)));
    EXPECT_EQ(g_log.All(), (std::vector<std::string>{"usb.imagepath", "usb.bootentry"}));

    DEV_BROADCAST_HDR volume = {sizeof(volume), DBT_DEVTYP_VOLUME, 0};
    theApp.m_watchDevices = 0;
    // While m_watchDevices is 0, a volume arrival is answered with 0 and causes no refresh.
    // kWatchDevices turns watching on and refreshes once; the two later events return 1 and bring
    // the refresh count to 2.
    EXPECT_EQ(SendMessageW(main_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume)), 0);
    EXPECT_EQ(g_log.Count("usb.refresh"), 0);
    SendMessageW(main_, CVevoreDlg::kWatchDevices, 0, 0);
    EXPECT_EQ(theApp.m_watchDevices, 1);
    EXPECT_EQ(g_log.Count("usb.refresh"), 1);
    EXPECT_EQ(SendMessageW(main_, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume)), 1);
    DEV_BROADCAST_HDR port = {sizeof(port), DBT_DEVTYP_PORT, 0};
    EXPECT_EQ(SendMessageW(main_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&port)), 1);
    EXPECT_EQ(g_log.Count("usb.refresh"), 2);
}

// With image folder stage 3 and no catalogue, the check only runs the catalogue routine: both
// links stay hidden and no hidden ini is written.
TEST_F(MainWindowTest, EndOfCheckShowsLinksOnlyWithACatalogue) {
    std::wstring folder = guitest::MakeTempFolder(L"check");
    std::wstring savedDir = theApp.m_imageDir;
    theApp.m_imageDir = folder;
    theApp.m_imageFolderStage = 3;
    theApp.m_catalogLoaded = 0;
    SendMessageW(main_, CVevoreDlg::kCheckDone, 0, 0);
    EXPECT_FALSE(IsWindowVisible(Item(10103)));
    EXPECT_FALSE(IsWindowVisible(Item(10109)));
    EXPECT_EQ(g_log.All(), (std::vector<std::string>{"download.catalog"}));
    EXPECT_FALSE(FileExists(folder + L"\\" + theApp.m_hiddenIniName));

    g_log.Clear();
    // With stage 1 and a catalogue, link 10103 shows and the file-backup folders and the notice
    // are prepared. A hidden, not read-only ini appears whose Vevore/Task value decrypts with
    // m_cipherKey to m_taskKey, and the module file exists in a Vevore subfolder.
    theApp.m_imageFolderStage = 1;
    theApp.m_catalogLoaded = 1;
    SendMessageW(main_, CVevoreDlg::kCheckDone, 0, 0);
    EXPECT_TRUE(IsWindowVisible(Item(10103)));
    EXPECT_FALSE(IsWindowVisible(Item(10109)));
    EXPECT_EQ(g_log.All(), (std::vector<std::string>{"download.catalog", "files.folders", "notice.prepare"}));
    std::wstring hidden = folder + L"\\" + theApp.m_hiddenIniName;
    DWORD attributes = GetFileAttributesW(hidden.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
    wchar_t value[1024] = {};
    std::wstring key = L"Task";
    GetPrivateProfileStringW(L"Vevore", key.c_str(), L"", value, 1024, hidden.c_str());
    EXPECT_EQ(DecryptFromHex(value, theApp.m_cipherKey), theApp.m_taskKey);
    EXPECT_TRUE(FileExists(folder + L"\\Vevore\\" + theApp.m_moduleName));

    // Clicking the shown link opens m_link1Url through the recording opener.
    PostMessageW(Item(10103), BM_CLICK, 0, 0);
    Sync();
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], theApp.m_link1Url);
    theApp.m_imageDir = savedDir;
    DeleteFolderTree(folder.c_str());
}

// With six entries, starting entry 5 from the selection page stores the index and the page's
// category 4. The selection page stores its options before the download starts, and the download
// page is shown.
TEST_F(MainWindowTest, StartOfADownloadStoresTheSelectionAndMovesOn) {
    theApp.m_entryList.resize(6);
    SendMessageW(main_, CVevoreDlg::kWizardStep, 130, 2);
    g_log.Clear();
    PostMessageW(main_, CVevoreDlg::kStartDownload, 5, 0);
    Sync();
    EXPECT_EQ(theApp.m_listSelection, 5);
    EXPECT_EQ(theApp.m_selectionKind, 4);
    EXPECT_EQ(g_log.All(), (std::vector<std::string>{"select.store", "download.start"}));
    EXPECT_TRUE(Shown(PageSet::kDownload));
    theApp.m_entryList.clear();
}

TEST_F(MainWindowTest, StartOfADownloadIgnoresBadIndexesAndASecondClick) {
    theApp.m_entryList.resize(3);
    theApp.m_listSelection = -1;
    SendMessageW(main_, CVevoreDlg::kWizardStep, 130, 2);
    g_log.Clear();
    // Indexes 3, -1 and 1000 lie outside the three entries. Entry 1 is refused while preparing and
    // entry 2 while busy, so none of these log anything or change m_listSelection.
    for (WPARAM entry : {WPARAM(3), WPARAM(-1), WPARAM(1000)}) PostMessageW(main_, CVevoreDlg::kStartDownload, entry, 0);
    download_->preparing = true;
    PostMessageW(main_, CVevoreDlg::kStartDownload, 1, 0);
    Sync();
    download_->preparing = false;
    download_->busy = true;
    PostMessageW(main_, CVevoreDlg::kStartDownload, 2, 0);
    Sync();
    EXPECT_TRUE(g_log.All().empty());
    EXPECT_EQ(-1, theApp.m_listSelection);
    EXPECT_TRUE(Shown(PageSet::kSelection));
    download_->busy = false;
    // Only once the download page is idle does entry 2 go through.
    PostMessageW(main_, CVevoreDlg::kStartDownload, 2, 0);
    Sync();
    EXPECT_EQ(2, theApp.m_listSelection);
    theApp.m_entryList.clear();
}

TEST_F(MainWindowTest, UpdateCheckArmsTheVersionLinkOrForcesTheUpdate) {
    theApp.m_latestVersion = L"9.0.0.0";
    theApp.m_minimumVersion = L"";
    theApp.m_forcedVersions = L"0.9.0.0|";
    theApp.m_updateUrl = L"https://127.0.0.1/new";
    theApp.m_updateNotice = L"新版本已发布";
    // A newer latest version that is not forced relabels 10120 and passes the notice to the system
    // information page once. A click on the label opens the update URL.
    PostMessageW(main_, CVevoreDlg::kUpdateCheck, 0, 0);
    Sync();
    EXPECT_FALSE(ended_);
    EXPECT_EQ(guitest::WindowText(Item(10120)), L"发现新版本");
    EXPECT_EQ(g_log.Count("osinfo.notice"), 1);
    PostMessageW(Item(10120), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(Item(10120), WM_LBUTTONUP, 0, 0);
    Sync();
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], L"https://127.0.0.1/new");

    // This version is on the forced list: tell, open the page, end.
    theApp.m_forcedVersions = L"0.9.0.0|" + theApp.m_currentVersion + L"|";
    PostMessageW(main_, CVevoreDlg::kUpdateCheck, 0, 0);
    HWND box = guitest::FindDialog(uiThread_, L"询问");
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kSecondButtonId, 0);  // the answer is not consulted
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(result_.load(), IDCANCEL);
    EXPECT_EQ(g_opened.size(), 2u);
    theApp.m_latestVersion = theApp.m_forcedVersions = theApp.m_updateUrl = theApp.m_updateNotice = L"";
}

TEST_F(MainWindowTest, RightDoubleClickOnTheHotSpotFlipsTheConsoles) {
    unsigned char before = theApp.m_showConsoles;
    // A right double-click at (200, 300) changes nothing. One at (860, 45) flips m_showConsoles
    // and shows a notice.
    PostMessageW(main_, WM_RBUTTONDBLCLK, 0, MAKELPARAM(200, 300));  // elsewhere: nothing
    Sync();
    EXPECT_EQ(theApp.m_showConsoles, before);
    PostMessageW(main_, WM_RBUTTONDBLCLK, 0, MAKELPARAM(860, 45));
    HWND box = guitest::FindDialog(uiThread_, L"提示");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(theApp.m_showConsoles, before);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    // Restored by hand because SetUp does not save m_showConsoles.
    theApp.m_showConsoles = before;
}
