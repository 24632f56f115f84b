// The user-file backup without its page: the three user folders, the checks
// before a run, and the run itself, which copies file by file and tells its
// progress through a status callback. A file that exists at the destination
// is only replaced when the user allowed overwriting.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

enum class UserFolderKind { Documents = 0, Desktop = 1, Favorites = 2 };
constexpr size_t kUserFolderKinds = 3;
constexpr UserFolderKind kUserFolderOrder[kUserFolderKinds] = {UserFolderKind::Documents, UserFolderKind::Desktop,
                                                               UserFolderKind::Favorites};

// The current user's folder of that kind where it is now (a redirected
// folder gives its new place); false when the system knows none.
bool GetUserFolderPath(UserFolderKind kind, std::wstring& path);

// Which kinds the user ticked, in kUserFolderOrder.
using UserFolderChoice = std::array<bool, kUserFolderKinds>;

// The backup's subfolder of a kind below a backup or restore folder.
std::wstring UserFolderSubfolder(const std::wstring& root, UserFolderKind kind);
// The kind's name in status texts.
const wchar_t* UserFolderLabel(UserFolderKind kind);

enum class UserFilesCheck {
    kReady,
    kNoFolder,
    kNothingChosen,
    kDocumentsFolderFailed,
    kDesktopFolderFailed,
    kFavoritesFolderFailed,
    kNoBackupFound,
};

// Backup: a folder and at least one kind are needed; the chosen kinds'
// subfolders are created.
UserFilesCheck PrepareBackup(const std::wstring& backupFolder, const UserFolderChoice& chosen);
// Restore: a folder, at least one kind, and at least one of the three
// subfolders in it.
UserFilesCheck CheckRestore(const std::wstring& restoreFolder, const UserFolderChoice& chosen);
// The error message of a failed check (backup or restore wording).
const wchar_t* UserFilesCheckMessage(UserFilesCheck check, bool restore);

using StatusSink = std::function<void(const std::wstring& text)>;

// What a run could not do. A run is complete only when this is empty.
struct UserFilesReport {
    std::vector<std::wstring> failed;  // source paths of the files not copied
    std::wstring folderFailed;         // the folder that could not be made: the run stopped there
    bool stopped = false;              // stopped by the user before the end
    bool Complete() const { return failed.empty() && folderFailed.empty() && !stopped; }
};

// What the user is told about an incomplete run: the count and the list
// of files not copied, or the folder that stopped it; empty when complete.
std::wstring UserFilesReportText(const UserFilesReport& report, bool restore);
// The files of a list, one a line, at most a screenful.
std::wstring FileListText(const std::vector<std::wstring>& files);

// Asked once per folder before files newer than the copies about to
// replace them are replaced (their paths); false keeps them.
using ReplaceNewerQuestion = std::function<bool(const std::vector<std::wstring>& newer)>;

// When an existing file at the destination is replaced.
struct CopyRules {
    bool overwrite = false;    // always
    bool replaceOlder = true;  // when it is older than the source (a copy of a file edited since)
    // A newer one (overwrite set) only after this said yes; none: replaced.
    ReplaceNewerQuestion askNewer;
};

// Copies every file below sourceRoot to the same place below
// destinationRoot under `rules`. Files that cannot be copied are listed in
// `report`; a folder that cannot be made stops the copying (false), and so
// does a set cancel flag, between two files.
bool CopyTree(const std::wstring& sourceRoot, const std::wstring& destinationRoot, const std::wstring& label,
              const CopyRules& rules, const StatusSink& status, UserFilesReport& report,
              const std::atomic<bool>* cancel = nullptr);

enum class UserFilesMode { kBackup = 1, kRestore = 2 };

struct UserFilesJob {
    UserFilesMode mode = UserFilesMode::kBackup;
    std::wstring folder;  // the backup folder, or the folder restored from
    UserFolderChoice chosen = {};
    bool overwrite = false;
    // Where the user's folders are; tests point it at folders of their own.
    std::function<bool(UserFolderKind, std::wstring&)> userFolder = GetUserFolderPath;
    // Set by the page when the program closes during a run.
    const std::atomic<bool>* cancel = nullptr;
    // Restore: asked before a file the user changed after the backup is
    // replaced by its older copy (on the worker thread).
    ReplaceNewerQuestion askNewer;
};

// The worker's copying: start text, each chosen kind in order, status
// cleared at the end. A kind without a user folder is skipped.
UserFilesReport RunUserFilesJob(const UserFilesJob& job, const StatusSink& status);
