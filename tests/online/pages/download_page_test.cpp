// The download page over the real engine and the local test server: a
// reinstall's two files downloaded with progress, pause and resume, the
// install question answered no and then yes; a link that answers 404; and
// a download cancelled while paused, then one the page's end cuts short.
#include "controls/my_message_box.h"
#include "framework/window.h"
#include "pages/online/download_page.h"
#include "online/image_store.h"
#include "base/file_utils.h"
#include "base/text_format.h"
#include "base/text_store.h"
#include "app/vevore_app.h"
#include "page_thread.h"
#include "test_folder.h"
#include "test_servers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

using guitest::WaitUntil;

// Counts StartPreparation calls in an atomic, because the page calls it on its own thread while
// the test polls the count.
class FakeRestart : public RestartRole {
public:
    void StartPreparation() override { ++started; }
    std::atomic<int> started{0};
};

// Builds one catalogue entry. Its link is an index into theApp.m_linkList: 0 is the system image
// link, 1 is the first pre-boot link, and 2 is the pre-boot link that the first test appends
// later. linkCount 1 means each entry has exactly one link to try.
COnlinefileinfo Record(const wchar_t* section, const wchar_t* name, const wchar_t* file, const std::string& md5,
                       int link) {
    COnlinefileinfo record;
    record.sectionName = section;
    record.displayName = name;
    record.fileName = file;
    record.expectedHash = std::wstring(md5.begin(), md5.end());
    record.verifyMode = 2;
    record.linkCount = 1;
    record.linkIndex = link;
    return record;
}

class DownloadPage : public ::testing::Test {
protected:
    // Saves the two application folders so TearDown can restore them. The images go to a fresh
    // test folder, and every catalogue record is reset so that state from an earlier test cannot
    // carry into this one.
    void SetUp() override {
        ASSERT_TRUE(TestServers::Get().Ready()) << "local test servers are not running";
        saved_ = {theApp.m_imageDir, theApp.m_workDir};
        theApp.m_imageDir = images_.Path();
        theApp.m_workDir = ProgramFolder();  // the engine library lies beside the tests
        ConfigureImageStore(images_.Path(), L"");
        theApp.m_directDownload = 0;
        theApp.m_listSelection = 0;
        theApp.m_selectionKind = 1;
        theApp.m_imageChoice = 0;
        for (COnlinefileinfo& record : theApp.m_catalogRecords) record.Reset();
    }
    // Clears the three lists that Catalogue fills and restores the saved folders, so the shared
    // theApp leaves this fixture as it found it.
    void TearDown() override {
        theApp.m_entryList.clear();
        theApp.m_prebootList.clear();
        theApp.m_linkList.clear();
        theApp.m_imageDir = saved_.imageDir;
        theApp.m_workDir = saved_.workDir;
        ConfigureImageStore(L"", L"");
    }
    // The catalogue of the test: one system image and one pre-boot image.
    void Catalogue(const std::wstring& osLink, const std::string& osMd5, const std::string& peMd5) {
        // The order of this list has to match the link indexes that Record receives below: the
        // system image uses index 0 and the pre-boot image uses index 1.
        theApp.m_linkList = {{0, osLink}, {0, TestServers::Get().Http(L"/dlpage_pe.wim")}};
        theApp.m_entryList = {Record(L"os_dlpage", L"Windows 10 专业版", L"dlpage_os.iso", osMd5, 0)};
        theApp.m_prebootList = {Record(L"10pe", L"", L"dlpage_pe.wim", peMd5, 1)};
    }
    void Start() {
        page.Call([&] {
            // Makes the host the main window, which is where the wizard messages that WizardSteps
            // reads are sent.
            fw::SetMainWindow(page.Host().Handle());
            page.Get().StartPreparation();
        });
    }
    // Turns every WM_USER+2 message the host received into "(wParam,lParam)". For example, wParam
    // 136 with lParam 1 gives "(136,1)". The result is an empty string when no such message
    // arrived.
    std::string WizardSteps() {
        std::string text;
        for (const HostMessage& m : page.Host().Messages(WM_USER + 2)) {
            char step[40];
            snprintf(step, sizeof step, "(%u,%d)", static_cast<unsigned>(m.wp), static_cast<int>(m.lp));
            text += step;
        }
        return text;
    }
    // True only when the job is running, the progress bar has moved and the done row no longer
    // shows its "--" placeholder, so the page has shown at least one real progress update.
    bool Downloading() {
        return page.Get().State() == DownloadState::kRunning && page.Get().ProgressPosition() > 0 &&
               page.Text(COsDownloadDlg::ValueId(COsDownloadDlg::kRowDone)) != L"--";
    }

    TestFolder images_;
    struct {
        std::wstring imageDir;
        std::wstring workDir;
    } saved_;
    FakeRestart restart;
    // Runs on the page thread before the page starts. It wires in the fake restart page and raises
    // the poll interval to 250 ms for every download this page begins.
    PageThread<COsDownloadDlg> page{[this](COsDownloadDlg& p) {
        p.SetRestartPage(&restart);
        p.SetSettingsAdjuster([](DownloadSettings& settings) { settings.pollMilliseconds = 250; });
    }};
};

TEST_F(DownloadPage, DownloadsPausesResumesThenAsksAndHandsOver) {
    const TestServers& servers = TestServers::Get();
    const std::string osMd5 = servers.MakeFile(L"dlpage_os.iso", 6u << 20, 41);
    const std::string peMd5 = servers.MakeFile(L"dlpage_pe.wim", (5u << 20) + 1, 42);
    // Only the system image is throttled, so the pause and resume below happen while the first of
    // the two files is still arriving.
    Catalogue(servers.Http(L"/throttle/dlpage_os.iso?rate=1048576"), osMd5, peMd5);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Downloading(); }, 30000));
    EXPECT_EQ(L"正在下载：Windows 10 专业版", page.Text(COsDownloadDlg::kStatusId));
    EXPECT_EQ(L"Windows 10 专业版", page.Text(COsDownloadDlg::ValueId(COsDownloadDlg::kRowFile)));
    // The queue line counts both catalogue files, the system image and the pre-boot image.
    EXPECT_EQ(L"第 1 个文件，共 2 个", page.Text(COsDownloadDlg::kQueueId));
    EXPECT_EQ(FormatSizeFixed(6u << 20), page.Text(COsDownloadDlg::ValueId(COsDownloadDlg::kRowTotal)));
    EXPECT_NE(std::wstring::npos, page.Text(COsDownloadDlg::ValueId(COsDownloadDlg::kRowSpeed)).find(L"/s"));
    EXPECT_TRUE(page.Get().IsBusy());
    guitest::SaveScreenshot(page.Host().Handle(), L"download_page_progress");

    page.Click(COsDownloadDlg::kPauseId);
    ASSERT_TRUE(WaitUntil([&] { return page.Get().State() == DownloadState::kPaused; }));
    EXPECT_EQ(L"已暂停：Windows 10 专业版", page.Text(COsDownloadDlg::kStatusId));
    EXPECT_EQ(L"继续下载", page.Text(COsDownloadDlg::kPauseId));
    EXPECT_TRUE(page.Get().IsBusy()) << "a paused download still holds the page";
    page.Click(COsDownloadDlg::kPauseId);
    ASSERT_TRUE(WaitUntil([&] { return page.Get().State() == DownloadState::kRunning; }));
    EXPECT_EQ(L"暂停下载", page.Text(COsDownloadDlg::kPauseId));

    // The automatic-install box is checked: the question comes by itself.
    HWND box = page.WaitForBox(60000);
    // The question appears only after both files are downloaded and verified, which is why the
    // wait allows 60 seconds.
    ASSERT_NE(nullptr, box) << "no install question";
    EXPECT_EQ(GetText(lit::kBoxTitleQuestion), guitest::WindowText(box));
    EXPECT_EQ(L"所需文件已全部下载并校验完成", page.Text(COsDownloadDlg::kStatusId));
    EXPECT_EQ(100, page.Get().ProgressPosition());
    // After verification the page no longer holds a running download, even while the question box
    // is open.
    EXPECT_FALSE(page.Get().IsBusy());
    guitest::SaveScreenshot(page.Host().Handle(), L"download_page_question");
    // These checks compare the bytes on disk with the server's MD5 in upper-case hex, for each of
    // the two files.
    EXPECT_EQ(osMd5, TestServers::Md5Upper(TestFolder::Read(images_ / L"dlpage_os.iso")));
    EXPECT_EQ(peMd5, TestServers::Md5Upper(TestFolder::Read(images_ / L"dlpage_pe.wim")));

    // No: the files stay, nothing is handed over, the install button waits.
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kSecondButtonId, 0);
    // The second button answers no. The test waits for the box to close before it checks what
    // followed.
    ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));
    // An empty string means the page sent no wizard message.
    EXPECT_EQ("", WizardSteps());
    EXPECT_EQ(0, restart.started.load());
    EXPECT_TRUE(page.Visible(COsDownloadDlg::kInstallId));
    EXPECT_FALSE(page.Visible(COsDownloadDlg::kPauseId));
    EXPECT_TRUE(FileExists(images_ / L"dlpage_os.iso"));
    EXPECT_TRUE(FileExists(images_ / L"dlpage_pe.wim"));

    // The pre-boot choice changes after the download: install fetches and
    // checks the newly chosen image first, then asks.
    const std::string pe7Md5 = servers.MakeFile(L"dlpage_7pe.wim", (5u << 20) + 3, 43);
    // The catalogue is changed on the page thread so that the page never reads theApp while the
    // test writes it. Choice 1 selects the appended entry at index 1 of m_prebootList, and its
    // link is index 2.
    page.Call([&] {
        theApp.m_linkList.push_back({0, servers.Http(L"/dlpage_7pe.wim")});
        theApp.m_prebootList.push_back(Record(L"7pe", L"", L"dlpage_7pe.wim", pe7Md5, 2));
        theApp.m_imageChoice = 1;
    });
    page.Click(COsDownloadDlg::kInstallId);
    box = page.WaitForBox(60000);
    ASSERT_NE(nullptr, box) << "no install question after the new pre-boot image";
    EXPECT_EQ(pe7Md5, TestServers::Md5Upper(TestFolder::Read(images_ / L"dlpage_7pe.wim")));
    // The new pre-boot record is marked downloaded before the question is asked again, and nothing
    // is handed to the restart page yet.
    EXPECT_EQ(kFileDownloaded, theApp.m_prebootList[1].state);
    EXPECT_EQ(0, restart.started.load());
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kSecondButtonId, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));

    // Yes: the wizard moves on and the restart page prepares.
    page.Click(COsDownloadDlg::kInstallId);
    // The file is already in place, so the default wait is enough for this question.
    box = page.WaitForBox();
    ASSERT_NE(nullptr, box);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(WaitUntil([&] { return restart.started.load() == 1; }));
    // Yes sends exactly one wizard message, (136,1); cancelling on an idle page sends (136,-1)
    // instead.
    EXPECT_EQ("(136,1)", WizardSteps());
    // Clears the main window so that no later code sends messages to this host.
    page.Call([] { fw::SetMainWindow(nullptr); });
}

TEST_F(DownloadPage, EveryLinkMissingEndsWithTheFailureAndAnIdlePage) {
    // The system image's only link answers 404, so the first file fails before anything is
    // written.
    Catalogue(TestServers::Get().Http(L"/status/404"), std::string(32, '0'), std::string(32, '0'));
    Start();
    HWND box = page.WaitForBox(30000);
    ASSERT_NE(nullptr, box) << "no failure message";
    EXPECT_EQ(GetText(lit::kBoxTitleError), guitest::WindowText(box));
    EXPECT_EQ(L"下载失败：Windows 10 专业版", page.Text(COsDownloadDlg::kStatusId));
    EXPECT_FALSE(page.Get().IsBusy()) << "the close routine would ask to stop a download that is over";
    EXPECT_FALSE(page.Get().IsPreparing());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));
    // After a failure the pause button stays disabled and the install button stays hidden.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.Get().Handle(), COsDownloadDlg::kPauseId)));
    EXPECT_FALSE(page.Visible(COsDownloadDlg::kInstallId));
    // A failed link leaves no partial file in the image folder.
    EXPECT_FALSE(FileExists(images_ / L"dlpage_os.iso"));
    // Cancel on an idle page goes straight back to the selection.
    page.Click(COsDownloadDlg::kCancelId);
    ASSERT_TRUE(WaitUntil([&] { return WizardSteps() == "(136,-1)"; }));
    EXPECT_TRUE(page.Boxes().empty());
    page.Call([] { fw::SetMainWindow(nullptr); });
}

TEST_F(DownloadPage, CancelWhilePausedAndClosingMidDownload) {
    const TestServers& servers = TestServers::Get();
    const std::string osMd5 = servers.MakeFile(L"dlpage_os.iso", 6u << 20, 41);
    // The slower throttle here keeps the file arriving for the whole pause-and-cancel sequence.
    Catalogue(servers.Http(L"/throttle/dlpage_os.iso?rate=262144"), osMd5, std::string(32, '0'));
    theApp.m_directDownload = 0;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Downloading(); }, 30000));
    page.Click(COsDownloadDlg::kPauseId);
    ASSERT_TRUE(WaitUntil([&] { return page.Get().State() == DownloadState::kPaused; }));
    // Paused: no question, the task and its partial file go.
    page.Click(COsDownloadDlg::kCancelId);
    // Cancelling while paused asks nothing and goes straight back to the selection with (136,-1).
    ASSERT_TRUE(WaitUntil([&] { return WizardSteps() == "(136,-1)"; }));
    EXPECT_TRUE(page.Boxes().empty());
    EXPECT_EQ(DownloadState::kIdle, page.Get().State());
    std::vector<FilePathInfo> left;
    CollectFiles(images_.Path(), left);
    EXPECT_TRUE(left.empty()) << "the partial file stays";

    // Again, and this time the page goes while the file arrives.
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Downloading(); }, 30000));
    // The timing covers only the window's destruction, which must stop the transfer itself.
    const auto started = std::chrono::steady_clock::now();
    page.Call([&] {
        fw::SetMainWindow(nullptr);
        // Destroying the window mid-download must end the job promptly and remove the partial
        // file.
        DestroyWindow(page.Get().Handle());
    });
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 5);
    // The page object outlives its window, so its state can still be read here and must be idle.
    EXPECT_EQ(DownloadState::kIdle, page.Get().State());
    left.clear();
    CollectFiles(images_.Path(), left);
    EXPECT_TRUE(left.empty());
}

}  // namespace
