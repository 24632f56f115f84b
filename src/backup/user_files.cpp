#include "backup/user_files.h"

#include "base/file_utils.h"
#include "base/text_store.h"

#include <shlobj.h>
#include <knownfolders.h>

#include <cwchar>
#include <vector>

namespace {

struct KindTexts {
    const GUID* folderId;
    const char* subfolder;
    const char* label;
    UserFilesCheck createFailed;
};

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
    bool ok = SUCCEEDED(result) && found != nullptr && found[0] != 0;
    if (ok) path = found;
    CoTaskMemFree(found);
    return ok;
}

std::wstring UserFolderSubfolder(const std::wstring& root, UserFolderKind kind) {
    return root + GetText(lit::kPathSeparator) + GetText(Texts(kind).subfolder);
}

const wchar_t* UserFolderLabel(UserFolderKind kind) { return GetText(Texts(kind).label); }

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
    for (UserFolderKind kind : kUserFolderOrder)
        if (IsFolder(UserFolderSubfolder(restoreFolder, kind))) return UserFilesCheck::kReady;
    return UserFilesCheck::kNoBackupFound;
}

const wchar_t* UserFilesCheckMessage(UserFilesCheck check, bool restore) {
    switch (check) {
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
    size_t at = 0;
    while (at != std::wstring::npos) {
        at = relative.find(L'\\', at + 1);
        std::wstring part = root + relative.substr(0, at);
        if (IsLinkPath(part)) return true;
    }
    return false;
}

}  // namespace

void CopyTree(const std::wstring& sourceRoot, const std::wstring& destinationRoot, const std::wstring& label,
              bool failIfExists, const StatusSink& status, const std::atomic<bool>* cancel) {
    const std::wstring head = GetText(lit::kBackupCopyHead) + label + GetText(lit::kBackupCopyTail);
    status(head);
    std::vector<FilePathInfo> files;
    CollectFiles(sourceRoot, files);
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count && !(cancel && *cancel); ++i) {
        const std::wstring& source = files[static_cast<size_t>(i)].path;
        wchar_t progress[64];
        swprintf(progress, 64, GetText(lit::kBackupProgressFormat), i + 1, count);
        status(head + progress);
        // A failed copy (or a file kept because overwriting is off) is skipped.
        std::wstring relative = source.substr(sourceRoot.size());
        if (DestinationCrossesLink(destinationRoot, relative)) continue;
        CopyFileTo(source, destinationRoot + relative, failIfExists);
    }
}

void RunUserFilesJob(const UserFilesJob& job, const StatusSink& status) {
    bool restore = job.mode == UserFilesMode::kRestore;
    status(GetText(restore ? lit::kRestoreStarted : lit::kBackupStarted));
    for (UserFolderKind kind : kUserFolderOrder) {
        if (!job.chosen[static_cast<size_t>(kind)]) continue;
        std::wstring userFolder;
        if (!job.userFolder || !job.userFolder(kind, userFolder)) continue;
        std::wstring saved = UserFolderSubfolder(job.folder, kind);
        if (job.cancel && *job.cancel) break;
        if (restore)
            CopyTree(saved, userFolder, UserFolderLabel(kind), !job.overwrite, status, job.cancel);
        else
            CopyTree(userFolder, saved, UserFolderLabel(kind), !job.overwrite, status, job.cancel);
    }
    status(L"");
}
