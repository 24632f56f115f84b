/*
 * Backs up and restores the user's Documents, Desktop and Favorites folders, each to or from its
 * own subfolder of a chosen folder. The checks validate the folder and the choice before a run.
 * RunUserFilesJob walks the chosen kinds in kUserFolderOrder and calls CopyTree for each, in the
 * direction the mode gives. CopyTree decides file by file whether an existing destination is
 * replaced, from write times and CopyRules. Failures and stops collect in one UserFilesReport,
 * which the text functions turn into the message shown to the user.
 */
#include "backup/user_files.h"

#include "base/file_utils.h"
#include "base/text_store.h"

#include <shlobj.h>
#include <knownfolders.h>

#include <cwchar>
#include <vector>

namespace {

// One row per kind: the known folder id, the text keys of its subfolder and label, and the check
// returned when its backup subfolder cannot be made.
struct KindTexts {
    const GUID* folderId;
    const char* subfolder;
    const char* label;
    UserFilesCheck createFailed;
};

// Indexed by the numeric value of UserFolderKind, so the rows must stay in the enum's order 0, 1,
// 2.
const KindTexts kKinds[kUserFolderKinds] = {
    {&FOLDERID_Documents, lit::kBackupSubfolderDocuments, lit::kBackupLabelDocuments,
     UserFilesCheck::kDocumentsFolderFailed},
    {&FOLDERID_Desktop, lit::kBackupSubfolderDesktop, lit::kBackupLabelDesktop, UserFilesCheck::kDesktopFolderFailed},
    {&FOLDERID_Favorites, lit::kBackupSubfolderFavorites, lit::kBackupLabelFavorites,
     UserFilesCheck::kFavoritesFolderFailed},
};

const KindTexts& Texts(UserFolderKind kind) { return kKinds[static_cast<size_t>(kind)]; }

bool AnyChosen(const UserFolderChoice& chosen) {
    for (bool c : chosen)
        if (c) return true;
    return false;
}

}  // namespace

bool GetUserFolderPath(UserFolderKind kind, std::wstring& path) {
    PWSTR found = nullptr;
    // The default flags give the folder's current place, redirection included.
    HRESULT result = SHGetKnownFolderPath(*Texts(kind).folderId, 0, nullptr, &found);
    // A failed call, a null result and an empty path all count as no folder.
    bool ok = SUCCEEDED(result) && found != nullptr && found[0] != 0;
    if (ok) path = found;
    // Freed on every path; CoTaskMemFree accepts null.
    CoTaskMemFree(found);
    return ok;
}

std::wstring UserFolderSubfolder(const std::wstring& root, UserFolderKind kind) {
    return root + GetText(lit::kPathSeparator) + GetText(Texts(kind).subfolder);
}

const wchar_t* UserFolderLabel(UserFolderKind kind) { return GetText(Texts(kind).label); }

// Stops at the first chosen kind whose subfolder cannot be made, so earlier ones may already
// exist. With Documents and Favorites chosen and Favorites failing, it returns
// kFavoritesFolderFailed, with the Documents subfolder already made.
UserFilesCheck PrepareBackup(const std::wstring& backupFolder, const UserFolderChoice& chosen) {
    if (backupFolder.empty()) return UserFilesCheck::kNoFolder;
    if (!AnyChosen(chosen)) return UserFilesCheck::kNothingChosen;
    for (UserFolderKind kind : kUserFolderOrder) {
        if (!chosen[static_cast<size_t>(kind)]) continue;
        std::wstring subfolder = UserFolderSubfolder(backupFolder, kind);
        if (!IsFolder(subfolder) && !CreateFolderTree(subfolder)) return Texts(kind).createFailed;
    }
    return UserFilesCheck::kReady;
}

UserFilesCheck CheckRestore(const std::wstring& restoreFolder, const UserFolderChoice& chosen) {
    if (restoreFolder.empty()) return UserFilesCheck::kNoFolder;
    if (!AnyChosen(chosen)) return UserFilesCheck::kNothingChosen;
    // Any of the three subfolders makes the folder ready, whether or not its kind was chosen.
    for (UserFolderKind kind : kUserFolderOrder)
        if (IsFolder(UserFolderSubfolder(restoreFolder, kind))) return UserFilesCheck::kReady;
    return UserFilesCheck::kNoBackupFound;
}

const wchar_t* UserFilesCheckMessage(UserFilesCheck check, bool restore) {
    switch (check) {
    // A passed check has an empty message.
    case UserFilesCheck::kReady: return L"";
    case UserFilesCheck::kNoFolder: return GetText(restore ? lit::kRestoreNoFolder : lit::kBackupNoFolder);
    case UserFilesCheck::kNothingChosen:
        return GetText(restore ? lit::kRestoreNothingChosen : lit::kBackupNothingChosen);
    case UserFilesCheck::kDocumentsFolderFailed: return GetText(lit::kBackupDocumentsFolderFailed);
    case UserFilesCheck::kDesktopFolderFailed: return GetText(lit::kBackupDesktopFolderFailed);
    case UserFilesCheck::kFavoritesFolderFailed: return GetText(lit::kBackupFavoritesFolderFailed);
    case UserFilesCheck::kNoBackupFound: return GetText(lit::kRestoreNoBackupFound);
    }
    return L"";
}

namespace {

// True when a folder between `root` and the file, or the file itself, is a
// junction or symbolic link: copying there would write wherever it points.
bool DestinationCrossesLink(const std::wstring& root, const std::wstring& relative) {
    // Checks each prefix after root, then the whole path; the root itself is not checked. With
    // root "D:\B" and relative "\a\b.txt": the search from 1 finds 2, giving "D:\B\a"; the next
    // search gives npos, so the last part checked is "D:\B\a\b.txt" and the loop ends.
    size_t at = 0;
    while (at != std::wstring::npos) {
        at = relative.find(L'\\', at + 1);
        std::wstring part = root + relative.substr(0, at);
        if (IsLinkPath(part)) return true;
    }
    return false;
}

// -1 older, 0 same time (or unknown), 1 newer: `a` against `b`.
int CompareWriteTimes(const std::wstring& a, const std::wstring& b) {
    WIN32_FILE_ATTRIBUTE_DATA da = {}, db = {};
    // When either time cannot be read, the files count as equal, so only the overwrite flag
    // decides.
    if (!GetFileAttributesExW(a.c_str(), GetFileExInfoStandard, &da) ||
        !GetFileAttributesExW(b.c_str(), GetFileExInfoStandard, &db))
        return 0;
    return CompareFileTime(&da.ftLastWriteTime, &db.ftLastWriteTime);
}

// Destinations newer than their sources, for the one question.
std::vector<std::wstring> NewerAtDestination(const std::vector<FilePathInfo>& files, const std::wstring& sourceRoot,
                                             const std::wstring& destinationRoot) {
    std::vector<std::wstring> newer;
    for (const FilePathInfo& file : files) {
        const std::wstring target = destinationRoot + file.path.substr(sourceRoot.size());
        if (FileExists(target) && CompareWriteTimes(target, file.path) > 0) newer.push_back(target);
    }
    return newer;
}

// `age` is the source against the existing destination. Source newer: replaced with overwrite or
// replaceOlder. Destination newer: only with overwrite and a yes. Same time: only with overwrite.
// So a backup without overwrite renews an older copy but keeps one of the same time.
bool Replaces(int age, const CopyRules& rules, bool replaceNewer) {
    if (age > 0) return rules.overwrite || rules.replaceOlder;
    if (age < 0) return rules.overwrite && replaceNewer;
    return rules.overwrite;
}

}  // namespace

bool CopyTree(const std::wstring& sourceRoot, const std::wstring& destinationRoot, const std::wstring& label,
              const CopyRules& rules, const StatusSink& status, UserFilesReport& report,
              const std::atomic<bool>* cancel) {
    const std::wstring head = GetText(lit::kBackupCopyHead) + label + GetText(lit::kBackupCopyTail);
    status(head);
    std::vector<FilePathInfo> files;
    CollectFiles(sourceRoot, files);
    // Stays true when there is no question or no newer file, so newer destinations are replaced
    // whenever overwrite is set. The question is asked at most once per tree, before any copying.
    bool replaceNewer = true;
    if (rules.overwrite && rules.askNewer) {
        const std::vector<std::wstring> newer = NewerAtDestination(files, sourceRoot, destinationRoot);
        replaceNewer = newer.empty() || rules.askNewer(newer);
    }
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i) {
        // Checked before each file, so a stop lets the file in hand finish and leaves the rest
        // uncopied.
        if (cancel && *cancel) {
            report.stopped = true;
            return false;
        }
        const std::wstring& source = files[static_cast<size_t>(i)].path;
        wchar_t progress[64];
        swprintf(progress, 64, GetText(lit::kBackupProgressFormat), i + 1, count);
        status(head + progress);
        const std::wstring relative = source.substr(sourceRoot.size());
        const std::wstring target = destinationRoot + relative;
        // A path through a link is counted as failed and skipped; the run goes on with the next
        // file.
        if (DestinationCrossesLink(destinationRoot, relative)) {
            report.failed.push_back(source);
            continue;
        }
        const std::wstring folder = ParentFolder(target);
        // A folder that cannot be made ends this tree and, through the false result, the whole
        // job.
        if (!IsFolder(folder) && !CreateFolderTree(folder)) {
            report.folderFailed = folder;
            return false;
        }
        if (FileExists(target) && !Replaces(CompareWriteTimes(source, target), rules, replaceNewer)) continue;
        // Only a result of 1 counts as copied; anything else lists the source as failed.
        if (CopyFileTo(source, target, false) != 1) report.failed.push_back(source);
    }
    return true;
}

UserFilesReport RunUserFilesJob(const UserFilesJob& job, const StatusSink& status) {
    const bool restore = job.mode == UserFilesMode::kRestore;
    status(GetText(restore ? lit::kRestoreStarted : lit::kBackupStarted));
    CopyRules rules;
    rules.overwrite = job.overwrite;
    // A backup always renews a copy older than its file; a restore replaces
    // the user's files only when told to.
    rules.replaceOlder = !restore;
    // Only a restore can ask about newer files; a backup never asks.
    if (restore) rules.askNewer = job.askNewer;
    UserFilesReport report;
    for (UserFolderKind kind : kUserFolderOrder) {
        if (!job.chosen[static_cast<size_t>(kind)]) continue;
        std::wstring userFolder;
        // A kind with no user folder is skipped and not reported.
        if (!job.userFolder || !job.userFolder(kind, userFolder)) continue;
        const std::wstring saved = UserFolderSubfolder(job.folder, kind);
        // Also checked between kinds, before the next tree's question or copying starts.
        if (job.cancel && *job.cancel) {
            report.stopped = true;
            break;
        }
        const bool goOn = restore ? CopyTree(saved, userFolder, UserFolderLabel(kind), rules, status, report, job.cancel)
                                  : CopyTree(userFolder, saved, UserFolderLabel(kind), rules, status, report, job.cancel);
        // False means a folder failed or the user stopped, and the remaining kinds are not copied.
        if (!goOn) break;
    }
    // Clears the status line once the run has ended or stopped.
    status(L"");
    return report;
}

std::wstring FileListText(const std::vector<std::wstring>& files) {
    constexpr size_t kShown = 10;
    std::wstring text;
    for (size_t i = 0; i < files.size() && i < kShown; ++i) text += files[i] + L"\n";
    // With 13 files, ten are listed one per line, then one line giving 3 through the "more"
    // format.
    if (files.size() > kShown) {
        wchar_t more[64];
        swprintf(more, 64, GetText(lit::kBackupListMore), static_cast<int>(files.size() - kShown));
        text += more;
        text += L"\n";
    }
    return text;
}

std::wstring UserFilesReportText(const UserFilesReport& report, bool restore) {
    std::wstring text;
    wchar_t line[1024];
    // A failed folder is reported in place of the stop message. The list of failed files follows
    // either one, and a complete report gives empty text.
    if (!report.folderFailed.empty()) {
        swprintf(line, 1024, GetText(lit::kBackupFolderFailed), report.folderFailed.c_str());
        text = line;
    } else if (report.stopped) {
        text = GetText(lit::kBackupStopped);
    }
    if (!report.failed.empty()) {
        if (!text.empty()) text += L"\n";
        swprintf(line, 1024, GetText(restore ? lit::kRestoreFailedCount : lit::kBackupFailedCount),
                 static_cast<int>(report.failed.size()));
        text += std::wstring(line) + L"\n" + FileListText(report.failed);
    }
    return text;
}
