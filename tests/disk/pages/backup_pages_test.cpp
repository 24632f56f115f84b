// The user-file backup page and the data-folder notice page, driven as a
// user drives them, copying real trees onto a simulated volume.
#include "pages/backup/data_notice_page.h"
#include "pages/backup/user_files_page.h"
#include "fake_user.h"
#include "machine_fixture.h"
#include "page_thread.h"
#include "base/address_opener.h"
#include "controls/my_message_box.h"
#include "app/vevore_app.h"
#include "shell/vevore_dlg.h"

#include <gtest/gtest.h>


namespace {

using guitest::WaitUntil;

// Reports whether a folder holds anything besides "." and "..". A missing folder, or one that
// cannot be searched, counts as empty.
bool HasEntries(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    // Once `any` is true it stays true, so the rest of the search only runs to its end before the
    // handle is closed.
    do any = any || (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return any;
}

// Each test gets its own sandboxed copy of the fixture machine, empty fake user folders, and the
// page on its own thread. The page is told to find the user folders in the fake tree rather than
// the real ones.
class BackupPage : public ::testing::Test {
protected:
    // The D: paths below exist only when the machine opened and its letters are linked, so nothing
    // else is worth running otherwise.
    void SetUp() override { ASSERT_TRUE(machine.Ready()); }

    // Starts the run with the button and answers the completion box.
    void RunAndConfirm(int startId) {
        // Click posts the press, so the page can open its modal box while the test keeps polling
        // for it.
        page.Click(startId);
        HWND box = page.WaitForBox();
        ASSERT_NE(nullptr, box) << "no completion message";
        EXPECT_EQ(GetText(lit::kBoxTitleInformation), guitest::WindowText(box));
        // While the box is up the run is still the page's: the busy view.
        EXPECT_TRUE(page.Get().IsBusy());
        EXPECT_FALSE(page.Visible(CSBackupDlg::kStartBackupId));
        EXPECT_TRUE(page.Visible(CSBackupDlg::kStatusId));
        // The run ends only after the box is answered, which is why the busy view is checked
        // before this and the idle view after the wait.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return !page.Get().IsBusy(); }));
        EXPECT_TRUE(page.Visible(CSBackupDlg::kStartBackupId));
        EXPECT_FALSE(page.Visible(CSBackupDlg::kStatusId));
    }

    // Declaration order matters: `user` must exist before `page`, because the page's prepare
    // function, run on its thread, calls `user.Lookup()`.
    SimulatedMachine machine{L"mbr-basic.machine"};
    FakeUser user;
    PageThread<CSBackupDlg> page{[this](CSBackupDlg& p) { p.SetUserFolderLookup(user.Lookup()); }};
};

// The non-ASCII names check that nested wide-character paths survive the copy.
TEST_F(BackupPage, DesktopOnlyIntoAnEmptyFolder) {
    user.Put(UserFolderKind::Desktop, L"便条.txt", "note");
    user.Put(UserFolderKind::Desktop, L"项目\\计划\\plan.doc", std::string(50000, 'p'));
    user.Put(UserFolderKind::Documents, L"report.txt", "not chosen");
    const std::wstring target = L"D:\\备份";
    CreateFolderTree(target);
    page.Call([&] { page.Get().SetBackupFolder(target); });
    EXPECT_EQ(target, page.Text(CSBackupDlg::kBackupEditId));
    // Everything starts ticked; the user leaves only the desktop.
    for (int id = CSBackupDlg::kBackupDocumentsId; id <= CSBackupDlg::kRestoreOverwriteId; ++id)
        EXPECT_TRUE(page.Checked(id)) << id;
    // Unticks Documents and then the box two IDs on; the checks below show that box is Favorites.
    // Posted clicks are handled in order, so waiting on the second one covers both.
    page.Click(CSBackupDlg::kBackupDocumentsId);
    page.Click(CSBackupDlg::kBackupDocumentsId + 2);
    ASSERT_TRUE(WaitUntil([&] { return !page.Checked(CSBackupDlg::kBackupDocumentsId + 2); }));
    guitest::SaveScreenshot(page.Host().Handle(), L"backup_page_ready");

    RunAndConfirm(CSBackupDlg::kStartBackupId);
    // A backup run leaves `runMode` at 1; the restore test expects 2.
    EXPECT_EQ(1, page.Get().runMode);
    EXPECT_FALSE(IsFolder(target + L"\\我的文档"));
    EXPECT_FALSE(IsFolder(target + L"\\收藏夹"));
    // Tree keys are paths relative to each root, so this compares names and contents, including
    // the two-level-deep plan.doc.
    EXPECT_EQ(Tree(user.Folder(UserFolderKind::Desktop)), Tree(target + L"\\桌面"));
    EXPECT_EQ(2u, Tree(target + L"\\桌面").size());
}

TEST_F(BackupPage, OverwriteOffKeepsAnExistingFile) {
    user.Put(UserFolderKind::Documents, L"report.txt", "new");
    user.Put(UserFolderKind::Documents, L"other.txt", "other");
    const std::wstring target = L"D:\\旧备份";
    CreateFolderTree(target + L"\\我的文档");
    TestFolder::Write(target + L"\\我的文档\\report.txt", "old");
    page.Call([&] { page.Get().SetBackupFolder(target); });
    // Overwrite starts ticked, like every option box, so one click turns it off.
    page.Click(CSBackupDlg::kBackupOverwriteId);
    ASSERT_TRUE(WaitUntil([&] { return !page.Checked(CSBackupDlg::kBackupOverwriteId); }));

    RunAndConfirm(CSBackupDlg::kStartBackupId);
    // With overwrite off, the existing file keeps its old bytes while the missing one is still
    // copied.
    EXPECT_EQ("old", TestFolder::Read(target + L"\\我的文档\\report.txt"));
    EXPECT_EQ("other", TestFolder::Read(target + L"\\我的文档\\other.txt"));
}

// A restore folder with no backup subfolders gets an error box before any run starts, so the page
// never turns busy.
TEST_F(BackupPage, RestoreFromAFolderWithoutBackupsIsRefused) {
    const std::wstring folder = L"D:\\资料";  // the fixture's own files, no backup in it
    page.Call([&] { page.Get().SetRestoreFolder(folder); });
    page.Click(CSBackupDlg::kStartRestoreId);
    HWND box = page.WaitForBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(GetText(lit::kBoxTitleError), guitest::WindowText(box));
    EXPECT_FALSE(page.Get().IsBusy());
    EXPECT_TRUE(page.Visible(CSBackupDlg::kStartRestoreId));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));
    // The fake folders were created empty, so any entry here would mean something was restored
    // anyway.
    for (UserFolderKind kind : kUserFolderOrder) EXPECT_FALSE(HasEntries(user.Folder(kind)));
}

// The restore folder holds only the favourites subfolder, and it is copied into the fake Favorites
// folder with its nested layout.
TEST_F(BackupPage, RestoreBringsTheBackupBack) {
    const std::wstring folder = L"D:\\资料备份";
    CreateFolderTree(folder + L"\\收藏夹\\链接");
    TestFolder::Write(folder + L"\\收藏夹\\链接\\site.url", "[InternetShortcut]");
    page.Call([&] { page.Get().SetRestoreFolder(folder); });
    RunAndConfirm(CSBackupDlg::kStartRestoreId);
    EXPECT_EQ(2, page.Get().runMode);
    EXPECT_EQ("[InternetShortcut]", TestFolder::Read(user.Folder(UserFolderKind::Favorites) + L"\\链接\\site.url"));
}

// Before a folder is chosen, the edit shows a hint instead of a path, and starting a backup is
// refused with an error box.
TEST_F(BackupPage, NoFolderChosenAndDefaultFolders) {
    EXPECT_EQ(GetText(lit::kBackupFolderHint), page.Text(CSBackupDlg::kBackupEditId));
    page.Click(CSBackupDlg::kStartBackupId);
    HWND box = page.WaitForBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(GetText(lit::kBoxTitleError), guitest::WindowText(box));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));

    // The default folders are built from the image folder plus fixed subpaths, set here before
    // SetDefaultFolders reads it.
    theApp.m_imageDir = L"D:\\VevoreImages";
    page.Call([&] { page.Get().SetDefaultFolders(); });
    EXPECT_EQ(L"D:\\VevoreImages" + std::wstring(GetText(lit::kBackupDefaultSubpath)),
              page.Text(CSBackupDlg::kBackupEditId));
    EXPECT_EQ(L"D:\\VevoreImages" + std::wstring(GetText(lit::kBackupDataSubpath)),
              page.Text(CSBackupDlg::kRestoreEditId));
    // The page's own `backupFolder` field follows the edit's text.
    EXPECT_EQ(page.Get().backupFolder, page.Text(CSBackupDlg::kBackupEditId));
}

// Filled by RecordAddress while it is the installed opener, so the test can see which address the
// link tried to open.
std::vector<std::wstring> g_opened;
int RecordAddress(const std::wstring& address) {
    g_opened.push_back(address);
    return 1;
}

// Same setup as BackupPage, except the image folder is placed on D:. This only happens after the
// page exists, so the tests call PrepareNotice themselves.
class NoticePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.Ready());
        theApp.m_imageDir = L"D:\\VevoreImages";
    }
    // The host records every message in the WM_USER..WM_APP range; only the wizard-step ones are
    // kept here.
    std::vector<HostMessage> Steps() { return page.Host().Messages(CVevoreDlg::kWizardStep); }

    SimulatedMachine machine{L"mbr-basic.machine"};
    FakeUser user;
    PageThread<CbackupDlg> page{[this](CbackupDlg& p) { p.SetUserFolderLookup(user.Lookup()); }};
};

TEST_F(NoticePage, TickedFoldersAreCopiedToTheDataFolderBeforeTheNextStep) {
    user.Put(UserFolderKind::Desktop, L"照片\\1.jpg", "jpeg");
    user.Put(UserFolderKind::Documents, L"cv.doc", "cv");
    page.Call([&] { page.Get().PrepareNotice(); });
    const std::wstring data = L"D:\\VevoreImages" + std::wstring(GetText(lit::kBackupDataSubpath));
    EXPECT_EQ(data, page.Get().DataFolder());
    EXPECT_TRUE(IsFolder(data));
    EXPECT_EQ(GetText(lit::kNoticeFolderPrefix) + data, page.Text(CbackupDlg::kFolderLinkId));
    guitest::SaveScreenshot(page.Host().Handle(), L"data_notice_page");

    // The recording opener replaces the real one for this one click and is removed straight after.
    SetAddressOpener(&RecordAddress);
    page.Call([&] {
        // Sent inside Call so the fake link click is handled on the page's thread before Call
        // returns.
        SendMessageW(page.Get().Handle(), WM_COMMAND, MAKEWPARAM(CbackupDlg::kFolderLinkId, STN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page.Get().Handle(), CbackupDlg::kFolderLinkId)));
    });
    SetAddressOpener(nullptr);
    EXPECT_EQ(std::vector<std::wstring>{data}, g_opened);

    page.Click(CbackupDlg::kDocumentsId + 2);  // favourites off
    page.Click(CbackupDlg::kNextId);
    ASSERT_TRUE(WaitUntil([&] { return !Steps().empty(); }));
    EXPECT_EQ(134u, Steps()[0].wp);
    // Next posts the step with lParam 1; Back in SelectAllAndBack posts -1.
    EXPECT_EQ(1, static_cast<int>(Steps()[0].lp));
    EXPECT_EQ("jpeg", TestFolder::Read(data + L"\\桌面\\照片\\1.jpg"));
    EXPECT_EQ("cv", TestFolder::Read(data + L"\\我的文档\\cv.doc"));
    // Favourites were unticked, so no subfolder for them is created in the data folder.
    EXPECT_FALSE(IsFolder(data + L"\\收藏夹"));
}

// A file that cannot be copied (kept open by a program) is named in a
// question; the wizard stays until the user answers it, and goes on only
// on "yes". A file edited since an earlier pass is copied again.
TEST_F(NoticePage, AFileNotBackedUpIsNamedAndTheWizardWaitsForAnAnswer) {
    user.Put(UserFolderKind::Documents, L"cv.doc", "cv edited");
    user.Put(UserFolderKind::Desktop, L"open.xls", "in use");
    page.Call([&] { page.Get().PrepareNotice(); });
    const std::wstring data = page.Get().DataFolder();
    // A copy of cv.doc already sits in the data folder, as if from an earlier pass.
    FakeUser::PutFile(data + L"\\我的文档\\cv.doc", "cv of last week");
    // An early last-write time makes the stale copy look older than the user's edited file.
    FILETIME old = {0, 30000000};  // long before the user's edit
    HANDLE copy = CreateFileW((data + L"\\我的文档\\cv.doc").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    SetFileTime(copy, nullptr, nullptr, &old);
    CloseHandle(copy);
    const std::wstring locked = user.Folder(UserFolderKind::Desktop) + L"\\open.xls";
    // Share mode 0 holds open.xls exclusively, so the page cannot read it while the handle is
    // open.
    HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    // Each pass clicks Next again. The first is answered No and must post no step; the second is
    // answered Yes and must post exactly one.
    for (bool goOn : {false, true}) {
        page.Click(CbackupDlg::kNextId);
        // The copy runs before the question appears, so a longer wait is allowed here.
        HWND box = page.WaitForBox(30000);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(GetText(lit::kBoxTitleWarning), guitest::WindowText(box));
        if (!goOn) guitest::SaveScreenshot(box, L"data_notice_not_backed_up");
        EXPECT_TRUE(Steps().empty());
        PostMessageW(box, WM_COMMAND, goOn ? CMyMessageBox::kFirstButtonId : CMyMessageBox::kSecondButtonId, 0);
        ASSERT_TRUE(WaitUntil([&] { return page.Boxes().empty(); }));
        if (goOn) EXPECT_TRUE(WaitUntil([&] { return Steps().size() == 1; }, 10000));
        else EXPECT_FALSE(WaitUntil([&] { return !Steps().empty(); }, 1000));
    }
    CloseHandle(lock);
    // The newer source replaced the stale copy even though another file in the pass failed.
    EXPECT_EQ("cv edited", TestFolder::Read(data + L"\\我的文档\\cv.doc"));
}

TEST_F(NoticePage, SelectAllAndBack) {
    page.Call([&] { page.Get().PrepareNotice(); });
    // The range includes the select-all box itself, which also starts ticked.
    for (int id = CbackupDlg::kDocumentsId; id <= CbackupDlg::kSelectAllId; ++id) EXPECT_TRUE(page.Checked(id));
    page.Click(CbackupDlg::kSelectAllId);
    ASSERT_TRUE(WaitUntil([&] { return !page.Checked(CbackupDlg::kSelectAllId); }));
    // `<` leaves out the select-all box, which was already checked to be unticked.
    for (int id = CbackupDlg::kDocumentsId; id < CbackupDlg::kSelectAllId; ++id) EXPECT_FALSE(page.Checked(id));
    page.Click(CbackupDlg::kSelectAllId);
    // The Desktop box turning ticked again signals that the second click has been handled.
    ASSERT_TRUE(WaitUntil([&] { return page.Checked(CbackupDlg::kDocumentsId + 1); }));

    page.Click(CbackupDlg::kBackId);
    ASSERT_TRUE(WaitUntil([&] { return !Steps().empty(); }));
    EXPECT_EQ(-1, static_cast<int>(Steps()[0].lp));
}

// The image folder is on D: here, but without PrepareNotice the page shows no folder and starts
// with its boxes unticked. Next then moves on without copying and without creating the image
// folder.
TEST_F(NoticePage, WithoutADataFolderNothingIsCopied) {
    // The image folder is on the system drive: PrepareNotice never runs.
    user.Put(UserFolderKind::Desktop, L"a.txt", "a");
    EXPECT_EQ(GetText(lit::kNoticeNoFolder), page.Text(CbackupDlg::kFolderLinkId));
    EXPECT_FALSE(page.Checked(CbackupDlg::kDocumentsId + 1));
    page.Click(CbackupDlg::kNextId);
    ASSERT_TRUE(WaitUntil([&] { return !Steps().empty(); }));
    EXPECT_EQ(1, static_cast<int>(Steps()[0].lp));
    EXPECT_FALSE(IsFolder(L"D:\\VevoreImages"));
}

}  // namespace
