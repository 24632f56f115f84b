// Facts of the volume behind a drive letter: label, file system, free space
// and the Windows version installed on it.
#include "disk/disk_scanner.h"

#include "base/file_utils.h"
#include "base/redirection_guard.h"
#include "base/text_store.h"

namespace {

// Capacity in characters for both the label and the file-system buffer, passed to the query as
// their lengths.
const DWORD kVolumeTextLength = 261;

// Pairs a version prefix with the display name of the system it stands for.
struct SystemVersion {
    const char* prefix;
    const char* name;
};

// Searched in order and the first matching prefix wins, so an earlier entry shadows a later one
// with the same prefix.
const SystemVersion kSystemVersions[] = {
    {lit::kDiskOsPrefix1, lit::kDiskOsName1}, {lit::kDiskOsPrefix2, lit::kDiskOsName2},
    {lit::kDiskOsPrefix3, lit::kDiskOsName3}, {lit::kDiskOsPrefix4, lit::kDiskOsName4},
    {lit::kDiskOsPrefix5, lit::kDiskOsName5}, {lit::kDiskOsPrefix6, lit::kDiskOsName6},
    {lit::kDiskOsPrefix7, lit::kDiskOsName7},
};

}  // namespace

void DiskScanner::GetVolumeInfo(const std::wstring& letter, std::wstring& label, std::wstring& fileSystem) {
    std::wstring root = letter + GetText(lit::kDiskRootSuffix);
    wchar_t labelText[kVolumeTextLength] = {};
    wchar_t fileSystemText[kVolumeTextLength] = {};
    // When the volume does not answer, label and fileSystem keep the values the caller passed in.
    if (!Storage().VolumeInformation(root.c_str(), labelText, kVolumeTextLength, fileSystemText, kVolumeTextLength))
        return;
    label = labelText;
    fileSystem = fileSystemText;
}

void DiskScanner::GetFreeSpaceMiB(const std::wstring& letter, double& freeMiB) {
    std::wstring root = letter + GetText(lit::kDiskRootSuffix);
    ULONGLONG freeBytes = 0;
    if (Storage().FreeBytesAvailable(root.c_str(), &freeBytes))
        freeMiB = static_cast<double>(freeBytes) / 1024.0 / 1024.0;
}

std::wstring DiskScanner::DetectInstalledSystem(const std::wstring& letter) {
    std::wstring path = letter + GetText(lit::kDiskRootSuffix) + GetText(lit::kDiskSystemFile);
    std::wstring version;
    {
        // On the running system's own drive, a 32-bit program would
        // otherwise look in SysWOW64, which holds no smss.exe.
        FileRedirectionOff systemFolder;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(path.c_str(), &found);
        // This early return leaves the scope, so the guard's destructor restores redirection
        // before the none value is returned.
        if (search == INVALID_HANDLE_VALUE) return GetText(lit::kNone);
        FindClose(search);
        version = GetProductVersionText(path);
    }
    // An unreadable product version means no system was detected, the same result as a missing
    // file.
    if (version == GetText(lit::kVersionUnknown)) return GetText(lit::kNone);
    // Only the first three characters are compared; substr returns the whole text when the version
    // is shorter than that.
    std::wstring head = version.substr(0, 3);
    for (const SystemVersion& system : kSystemVersions)
        if (head == GetText(system.prefix)) return GetText(system.name);
    // A version that was read but matches no prefix gives the unknown-system text, which is
    // distinct from the none value.
    return GetText(lit::kDiskOsUnknown);
}
