// The INI boot menu side of BootTask, for the systems that still start
// through one: the menu entry of the pre-boot loader and its removal.
#include "backup/boot_task.h"

#include "base/file_utils.h"
#include "base/text_store.h"

namespace {

constexpr DWORD kProtected = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
constexpr DWORD kSystemHidden = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN;

void SetAttributes(const std::wstring& path, DWORD attributes) { SetFileAttributesW(path.c_str(), attributes); }

std::wstring ReadMenuDefault(const std::wstring& menu) {
    wchar_t value[512] = {};
    GetPrivateProfileStringW(GetText(lit::kPreIniLoaderSection), GetText(lit::kPreIniDefaultKey), L"", value, 512,
                             menu.c_str());
    return value;
}

}  // namespace

// A menu entry naming a loader that is not on the partition would start
// nothing: without the loader in the work folder the menu is left alone.
bool BootTask::AddIniBootEntry(const std::wstring& letter, bool keepDefault) {
    const std::wstring menu = letter + GetText(lit::kPreIniMenu);
    if (!FileExists(menu) || !IniMenuLoaderPresent()) return false;
    const std::wstring loader = letter + GetText(lit::kPreIniLoader);
    CopyFile(in_.workDir + GetText(lit::kPreIniLoader), loader, true);
    if (!FileExists(loader) || !FileExists(letter + GetText(lit::kPreIniSecondLoader))) return false;
    ArmedMenu armed;
    armed.letter = letter;
    armed.replacedDefault = !keepDefault;
    // Read before anything in the menu changes, so the armed record keeps the default as it was;
    // an absent default comes back as an empty string.
    armed.oldDefault = ReadMenuDefault(menu);
    // Recorded before the first write: from here on the menu may already be changed.
    menus_.push_back(armed);
    SetAttributes(letter + GetText(lit::kPreIniProtected), kProtected);
    // A read-only menu would refuse the profile writes below; its attributes are put back at the
    // end.
    SetAttributes(menu, FILE_ATTRIBUTE_NORMAL);
    // The backup and the new default are written only when the menu's default is replaced; with
    // keepDefault the entry is only added to the list.
    if (!keepDefault) {
        std::wstring backup = letter + GetText(lit::kPreIniMenuBackup);
        CopyFile(menu, backup, true);
        SetAttributes(backup, kProtected);
        WritePrivateProfileStringW(GetText(lit::kPreIniLoaderSection), GetText(lit::kPreIniDefaultKey),
                                   GetText(lit::kPreIniEntry), menu.c_str());
    }
    WritePrivateProfileStringW(GetText(lit::kPreIniLoaderSection), GetText(lit::kPreIniTimeoutKey),
                               GetText(lit::kPreMenuTimeout), menu.c_str());
    WritePrivateProfileStringW(GetText(lit::kPreIniSystemsSection), GetText(lit::kPreIniEntry),
                               GetText(lit::kHiddenBootEntryTitle), menu.c_str());
    // The menu is protected again only after all three writes.
    SetAttributes(menu, kProtected);
    CopyFile(in_.workDir + GetText(lit::kPreIniBootFile1), letter + GetText(lit::kPreIniBootFile1), true);
    CopyFile(in_.workDir + GetText(lit::kPreIniBootFile2), letter + GetText(lit::kPreIniBootFile2), true);
    SetAttributes(letter + GetText(lit::kPreIniHiddenFile), kSystemHidden);
    return true;
}

// A null oldDefault leaves the menu's default as it is; an empty one deletes the default key, and
// any other value is written back as the default.
bool BootTask::RemoveIniBootEntry(const std::wstring& letter, const std::wstring* oldDefault) {
    const std::wstring menu = letter + GetText(lit::kPreIniMenu);
    if (!FileExists(menu)) return false;
    // The loader cannot be deleted while its attributes still protect it.
    SetAttributes(letter + GetText(lit::kPreIniProtected), FILE_ATTRIBUTE_NORMAL);
    DeleteFileForced((letter + GetText(lit::kPreIniLoader)).c_str());
    SetAttributes(menu, FILE_ATTRIBUTE_NORMAL);
    // A null value deletes the entry's key from the systems section.
    WritePrivateProfileStringW(GetText(lit::kPreIniSystemsSection), GetText(lit::kPreIniEntry), nullptr, menu.c_str());
    if (oldDefault)
        WritePrivateProfileStringW(GetText(lit::kPreIniLoaderSection), GetText(lit::kPreIniDefaultKey),
                                   oldDefault->empty() ? nullptr : oldDefault->c_str(), menu.c_str());
    // The menu ends system and hidden but no longer read-only, unlike AddIniBootEntry, which
    // leaves it with kProtected.
    SetAttributes(menu, kSystemHidden);
    return true;
}
