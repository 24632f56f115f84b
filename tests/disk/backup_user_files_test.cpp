// The user-file backup's checks and copying, onto a simulated volume.
#include "backup/user_files.h"
#include "fake_user.h"
#include "machine_fixture.h"
#include "../unit/win/test_links.h"

#include <gtest/gtest.h>


namespace {

// Puts the file through FakeUser, which makes its folders.
void Put(const std::wstring& path, const std::string& bytes) { FakeUser::PutFile(path, bytes); }

// Last written on 1 June of `year`, noon.
void SetWriteTime(const std::wstring& path, int year) {
    // Fields not set stay zero, so the time is exactly 12:00:00 of the date. SystemTimeToFileTime
    // reads it as UTC.
    SYSTEMTIME at = {};
    at.wYear = static_cast<WORD>(year);
    at.wMonth = 6;
    at.wDay = 1;
    at.wHour = 12;
    FILETIME time;
    SystemTimeToFileTime(&at, &time);
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Only the last-write time changes; the null arguments leave creation and access times as they
    // are.
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Lists only the folders directly under `root`, unsorted and without "." and "..". A missing root
// gives an empty list.
std::vector<std::wstring> Subfolders(const std::wstring& root) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((root + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

class UserFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(machine.Ready()); }

    // The job finds user folders through FakeUser's lookup, so no real user folder is read or
    // written. A test may replace it afterwards.
    UserFilesJob Job(UserFilesMode mode, const std::wstring& folder, UserFolderChoice chosen, bool overwrite) {
        UserFilesJob job;
        job.mode = mode;
        job.folder = folder;
        job.chosen = chosen;
        job.overwrite = overwrite;
        job.userFolder = user.Lookup();
        return job;
    }
    // Every status text is kept in the order it came.
    UserFilesReport Run(const UserFilesJob& job) {
        return RunUserFilesJob(job, [this](const std::wstring& text) { statuses.push_back(text); });
    }

    SimulatedMachine machine{L"mbr-basic.machine"};
    FakeUser user;
    std::vector<std::wstring> statuses;
};

TEST_F(UserFiles, DesktopOnlyIntoAnEmptyFolder) {
    std::wstring desktop = user.Folder(UserFolderKind::Desktop);
    Put(desktop + L"\\便条.txt", "note");
    Put(desktop + L"\\项目\\plan.doc", std::string(70000, 'p'));
    Put(desktop + L"\\项目\\深\\层\\x.bin", std::string("\0\1\2", 3));
    Put(user.Folder(UserFolderKind::Documents) + L"\\not-chosen.txt", "no");
    const std::wstring target = L"D:\\用户备份";
    ASSERT_TRUE(CreateFolderTree(target));

    // As the tests use them, the three flags choose Documents, Desktop and Favorites.
    UserFolderChoice desktopOnly = {false, true, false};
    ASSERT_EQ(UserFilesCheck::kReady, PrepareBackup(target, desktopOnly));
    Run(Job(UserFilesMode::kBackup, target, desktopOnly, true));

    // Only the chosen folder is made, so the Documents file is not copied.
    EXPECT_EQ(std::vector<std::wstring>{L"桌面"}, Subfolders(target));
    EXPECT_EQ(Tree(desktop), Tree(target + L"\\桌面"));
    // The three files include the two in nested folders.
    EXPECT_EQ(3u, Tree(target + L"\\桌面").size());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(GetText(lit::kBackupStarted), statuses.front());
    // The last counting status reads 3/3, and the run ends with an empty status.
    EXPECT_EQ(L"正在复制“桌面”中的文件（3/3）", statuses[statuses.size() - 2]);
    EXPECT_EQ(L"", statuses.back());
}

TEST_F(UserFiles, ExistingFilesAreReplacedOnlyWhenOverwriteIsOn) {
    std::wstring documents = user.Folder(UserFolderKind::Documents);
    Put(documents + L"\\report.txt", "new");
    Put(documents + L"\\other.txt", "other");
    const std::wstring target = L"D:\\备份";
    Put(target + L"\\我的文档\\report.txt", "old");
    UserFolderChoice documentsOnly = {true, false, false};

    ASSERT_EQ(UserFilesCheck::kReady, PrepareBackup(target, documentsOnly));
    // With overwrite off, the existing copy is kept and the other file is still copied.
    Run(Job(UserFilesMode::kBackup, target, documentsOnly, false));
    EXPECT_EQ("old", TestFolder::Read(target + L"\\我的文档\\report.txt"));
    EXPECT_EQ("other", TestFolder::Read(target + L"\\我的文档\\other.txt"));  // the run went on

    Run(Job(UserFilesMode::kBackup, target, documentsOnly, true));
    EXPECT_EQ("new", TestFolder::Read(target + L"\\我的文档\\report.txt"));
}

// Before a reinstall the data folder may hold copies of an earlier pass: a
// file edited since is copied again, an unchanged one is left; a file that
// cannot be read is listed and the rest goes on.
TEST_F(UserFiles, ABackupRenewsOlderCopiesAndListsWhatItCouldNotCopy) {
    const std::wstring documents = user.Folder(UserFolderKind::Documents);
    const std::wstring target = L"D:\\资料";
    // The source files are written now, so edited.txt is newer than its 2020 copy and is copied
    // again, though overwrite is off.
    Put(documents + L"\\edited.txt", "edited today");
    Put(documents + L"\\same.txt", "unchanged");
    Put(documents + L"\\locked.txt", "in use");
    Put(target + L"\\我的文档\\edited.txt", "last week");
    SetWriteTime(target + L"\\我的文档\\edited.txt", 2020);
    // Copied on an earlier pass and unchanged since: the same time.
    Put(target + L"\\我的文档\\same.txt", "the copy");
    SetWriteTime(documents + L"\\same.txt", 2021);
    // same.txt's copy has different bytes but the same time, and it is kept. The choice goes by
    // write time, not by contents.
    SetWriteTime(target + L"\\我的文档\\same.txt", 2021);
    // Share mode 0 keeps any other open from reading locked.txt while the run goes on.
    HANDLE lock = CreateFileW((documents + L"\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);

    const UserFolderChoice documentsOnly = {true, false, false};
    ASSERT_EQ(UserFilesCheck::kReady, PrepareBackup(target, documentsOnly));
    const UserFilesReport report = Run(Job(UserFilesMode::kBackup, target, documentsOnly, false));
    // The lock is released only after the run, before the checks.
    CloseHandle(lock);
    EXPECT_EQ("edited today", TestFolder::Read(target + L"\\我的文档\\edited.txt"));
    EXPECT_EQ("the copy", TestFolder::Read(target + L"\\我的文档\\same.txt"));
    EXPECT_EQ(std::vector<std::wstring>{documents + L"\\locked.txt"}, report.failed);
    EXPECT_FALSE(report.Complete());
    // The report text gives the count, then each failed source path on its own line.
    EXPECT_EQ(L"1 个文件未能备份：\n" + documents + L"\\locked.txt\n", UserFilesReportText(report, false));
}

// A folder of the copy that cannot be made (a file holds its name) stops
// the run there: nothing after it is copied and the run is not complete.
TEST_F(UserFiles, AFolderThatCannotBeMadeStopsTheRun) {
    const std::wstring desktop = user.Folder(UserFolderKind::Desktop);
    Put(desktop + L"\\项目\\a.txt", "a");
    Put(user.Folder(UserFolderKind::Favorites) + L"\\site.url", "url");
    const std::wstring target = L"D:\\备份";
    Put(target + L"\\桌面\\项目", "a file where the folder goes");
    // Desktop is copied before Favorites, so the failure on Desktop leaves Favorites uncopied.
    const UserFolderChoice both = {false, true, true};
    ASSERT_EQ(UserFilesCheck::kReady, PrepareBackup(target, both));
    const UserFilesReport report = Run(Job(UserFilesMode::kBackup, target, both, true));
    EXPECT_EQ(target + L"\\桌面\\项目", report.folderFailed);
    EXPECT_FALSE(FileExists(target + L"\\收藏夹\\site.url"));
    EXPECT_FALSE(report.Complete());
}

// A restore over files the user changed after the backup asks first, once,
// naming them; "no" keeps them and restores the rest.
TEST_F(UserFiles, RestoreAsksBeforeReplacingNewerFiles) {
    const std::wstring saved = L"D:\\资料";
    const std::wstring desktop = user.Folder(UserFolderKind::Desktop);
    Put(saved + L"\\桌面\\todo.txt", "from backup");
    Put(saved + L"\\桌面\\old.txt", "old from backup");
    SetWriteTime(saved + L"\\桌面\\todo.txt", 2020);
    Put(desktop + L"\\todo.txt", "changed since");
    Put(desktop + L"\\old.txt", "older than the backup");
    SetWriteTime(desktop + L"\\old.txt", 2019);
    const UserFolderChoice desktopOnly = {false, true, false};
    for (bool answer : {false, true}) {
        std::vector<std::vector<std::wstring>> asked;
        UserFilesJob job = Job(UserFilesMode::kRestore, saved, desktopOnly, true);
        job.askNewer = [&](const std::vector<std::wstring>& newer) {
            asked.push_back(newer);
            return answer;
        };
        // The run is complete even when the answer is no. A file kept at the user's word is not a
        // failure.
        EXPECT_TRUE(Run(job).Complete());
        // The whole list is asked about once per run, not once per file.
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(std::vector<std::wstring>{desktop + L"\\todo.txt"}, asked[0]);
        EXPECT_EQ(answer ? "from backup" : "changed since", TestFolder::Read(desktop + L"\\todo.txt"));
        EXPECT_EQ("old from backup", TestFolder::Read(desktop + L"\\old.txt"));
        if (!answer) Put(desktop + L"\\todo.txt", "changed since");
    }
}

TEST_F(UserFiles, RestoreBringsFilesBackKeepingTheUsersOwn) {
    const std::wstring saved = L"D:\\资料";
    Put(saved + L"\\收藏夹\\链接\\site.url", "[InternetShortcut]");
    Put(saved + L"\\桌面\\todo.txt", "from backup");
    Put(saved + L"\\我的文档\\skipped.txt", "not chosen");
    std::wstring desktop = user.Folder(UserFolderKind::Desktop);
    Put(desktop + L"\\todo.txt", "mine");

    UserFolderChoice chosen = {false, true, true};
    // Without a backup in the folder this would be kNoBackupFound, as the checks test shows.
    ASSERT_EQ(UserFilesCheck::kReady, CheckRestore(saved, chosen));
    Run(Job(UserFilesMode::kRestore, saved, chosen, false));
    EXPECT_EQ("mine", TestFolder::Read(desktop + L"\\todo.txt"));
    EXPECT_EQ("[InternetShortcut]", TestFolder::Read(user.Folder(UserFolderKind::Favorites) + L"\\链接\\site.url"));
    EXPECT_TRUE(Tree(user.Folder(UserFolderKind::Documents)).empty());
    EXPECT_EQ(GetText(lit::kRestoreStarted), statuses.front());
}

// A link in the user's folder points elsewhere (another user's files, the
// system folder): the backup copies nothing through it, and a restore never
// writes through one planted where the backup's folders go.
TEST_F(UserFiles, NoCopyThroughALinkEitherWay) {
    TestFolder elsewhere;
    Put(elsewhere / L"secret.txt", "not the user's");
    std::wstring desktop = user.Folder(UserFolderKind::Desktop);
    Put(desktop + L"\\own.txt", "own");
    // When no junction can be made the test is skipped, not failed.
    if (!MakeJunction(desktop + L"\\linked", elsewhere.Path())) GTEST_SKIP() << "junctions cannot be made here";
    const std::wstring target = L"D:\\备份";
    UserFolderChoice desktopOnly = {false, true, false};
    ASSERT_EQ(UserFilesCheck::kReady, PrepareBackup(target, desktopOnly));
    Run(Job(UserFilesMode::kBackup, target, desktopOnly, true));
    EXPECT_EQ("own", TestFolder::Read(target + L"\\桌面\\own.txt"));
    EXPECT_FALSE(FileExists(target + L"\\桌面\\linked"));

    // In the backup, "linked" is a real folder. On the restore side the same name is the junction.
    Put(target + L"\\桌面\\linked\\planted.txt", "planted");
    Run(Job(UserFilesMode::kRestore, target, desktopOnly, true));
    EXPECT_FALSE(FileExists(elsewhere / L"planted.txt"));
    EXPECT_EQ("not the user's", TestFolder::Read(elsewhere / L"secret.txt"));
    // Removing the junction removes only the link, not `elsewhere`'s files.
    RemoveDirectoryW((desktop + L"\\linked").c_str());
}

TEST_F(UserFiles, ChecksBeforeARun) {
    Put(L"D:\\a-file", "x");
    Put(L"D:\\no-backup\\随便\\x.txt", "x");
    const UserFolderChoice none = {false, false, false}, all = {true, true, true}, desktop = {false, true, false};
    struct Case {
        bool restore;
        const wchar_t* folder;
        UserFolderChoice chosen;
        UserFilesCheck want;
    };
    // An empty folder fails before anything else. A folder under a file cannot be made, and
    // Documents is tried before Desktop, so choosing all reports Documents. A folder holding only
    // an unknown subfolder counts as no backup, like a missing one.
    const Case cases[] = {
        {false, L"", all, UserFilesCheck::kNoFolder},
        {false, L"D:\\b", none, UserFilesCheck::kNothingChosen},
        {false, L"D:\\a-file\\sub", all, UserFilesCheck::kDocumentsFolderFailed},
        {false, L"D:\\a-file\\sub", desktop, UserFilesCheck::kDesktopFolderFailed},
        {true, L"", all, UserFilesCheck::kNoFolder},
        {true, L"D:\\no-backup", none, UserFilesCheck::kNothingChosen},
        {true, L"D:\\no-backup", all, UserFilesCheck::kNoBackupFound},
        {true, L"D:\\missing", all, UserFilesCheck::kNoBackupFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.folder)));
        UserFilesCheck got = c.restore ? CheckRestore(c.folder, c.chosen) : PrepareBackup(c.folder, c.chosen);
        // Compared as ints, so a mismatch prints numbers.
        EXPECT_EQ(static_cast<int>(c.want), static_cast<int>(got));
        EXPECT_STRNE(L"", UserFilesCheckMessage(got, c.restore));
    }
    EXPECT_EQ(std::wstring(GetText(lit::kRestoreNoBackupFound)),
              UserFilesCheckMessage(UserFilesCheck::kNoBackupFound, true));
    EXPECT_FALSE(IsFolder(L"D:\\b"));  // nothing made when nothing was chosen
}

TEST_F(UserFiles, EmptyOrUnknownUserFolders) {
    const std::wstring target = L"D:\\空";
    UserFolderChoice all = {true, true, true};
    ASSERT_EQ(UserFilesCheck::kReady, PrepareBackup(target, all));
    UserFilesJob job = Job(UserFilesMode::kBackup, target, all, true);
    // The lookup returns false for Favorites. That folder is skipped and gets no status at all.
    job.userFolder = [this](UserFolderKind kind, std::wstring& path) {
        path = user.Folder(kind);
        return kind != UserFolderKind::Favorites;  // the system knows no favourites folder
    };
    Run(job);
    // A folder with no files gets its status without a count.
    const std::vector<std::wstring> want = {GetText(lit::kBackupStarted), L"正在复制“我的文档”中的文件",
                                            L"正在复制“桌面”中的文件", L""};
    EXPECT_EQ(want, statuses);
    EXPECT_TRUE(Tree(target).empty());
}

TEST(UserFolders, RedirectedDocumentsAreFollowed) {
    const wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ | KEY_WRITE, &key));
    wchar_t saved[MAX_PATH] = {};
    DWORD savedSize = sizeof(saved), type = REG_EXPAND_SZ;
    // savedSize is in bytes, and `type` keeps the value's own kind for putting it back.
    bool hadValue = RegQueryValueExW(key, L"Personal", nullptr, &type, reinterpret_cast<BYTE*>(saved), &savedSize) ==
                    ERROR_SUCCESS;
    TestFolder elsewhere;
    std::wstring redirected = elsewhere / L"重定向的文档";
    CreateFolderTree(redirected);
    RegSetValueExW(key, L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(redirected.c_str()),
                   static_cast<DWORD>((redirected.size() + 1) * sizeof(wchar_t)));
    std::wstring path;
    bool found = GetUserFolderPath(UserFolderKind::Documents, path);
    // The value is put back before any assert, so a failed check never leaves Documents
    // redirected.
    if (hadValue)
        RegSetValueExW(key, L"Personal", 0, type, reinterpret_cast<const BYTE*>(saved), savedSize);
    else
        RegDeleteValueW(key, L"Personal");
    RegCloseKey(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(redirected, path);
    std::wstring desktop;
    EXPECT_TRUE(GetUserFolderPath(UserFolderKind::Desktop, desktop));
    // Redirecting Documents must leave the Desktop lookup on its own folder.
    EXPECT_NE(redirected, desktop);
}

}  // namespace
