/*
 * Carries out the stick operations on the real system. FileStickMachine maps file work onto the
 * base file helpers and Win32 attribute calls. StorageStickMachine adds the disk side: it answers
 * letter questions through a USB disk scanner filled at construction, and reads sector 0 and sets
 * labels through the storage writer.
 */
#include "usb/stick_machine.h"

#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "core/tool_grammar.h"
#include "platform/platform.h"
#include "usb/stick_commands.h"

#include <cwchar>

bool FileStickMachine::FileExists(const std::wstring& path) { return ::FileExists(path); }

uint64_t FileStickMachine::FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // A path whose attributes cannot be read gives 0, the same answer as a missing file.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // A folder also reports 0, so it is never taken for a present file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    // The two 32-bit halves are joined: high 1 and low 5 give 4294967301 bytes.
    return static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

bool FileStickMachine::CopyFileTo(const std::wstring& source, const std::wstring& target, bool overwrite) {
    // Our own named files are replaced even when a user made them read-only.
    if (overwrite) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::CopyFileTo(source, target, !overwrite) > 0;
}

bool FileStickMachine::WriteTextFile(const std::wstring& path, const std::wstring& text) {
    size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos) CreateFolderTree(path.substr(0, slash));
    // Attributes are reset first so that a file left system, hidden and read-only by HideFile can
    // be rewritten; on a file not yet there the call fails harmlessly.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return WriteWholeFile(path, ToUtf8(text));
}

bool FileStickMachine::HideFile(const std::wstring& path) {
    return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
}

bool FileStickMachine::DeleteFileAt(const std::wstring& path) { return DeleteFileForced(path.c_str()) == 1; }

bool FileStickMachine::DeleteFolderTree(const std::wstring& path) {
    // A path that is not there counts as already deleted and returns true.
    if (!::FileExists(path) && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    return ::DeleteFolderTree(path.c_str()) != 0;
}

// An existing folder answers true without any attempt to create it.
bool FileStickMachine::CreateFolder(const std::wstring& path) { return IsFolder(path) || CreateFolderTree(path); }

std::wstring FileStickMachine::LocalTimeText() {
    SYSTEMTIME now = {};
    // The platform's system clock is preferred when one is installed, so the simulated machine
    // gives its own time; otherwise Windows' local time is used.
    if (platform::System* system = platform::Current().system) now = system->LocalTime();
    else GetLocalTime(&now);
    return StickFormat(L"%04u-%02u-%02u %02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
}

StorageStickMachine::StorageStickMachine(platform::Storage& storage, platform::StorageWriter& writer)
    : storage_(storage), writer_(writer), scanner_(&storage) {
    // The scanner is filled once here; later letter lookups read again only when the caller asks
    // for a rescan.
    scanner_.Refresh();
}

bool StorageStickMachine::LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) {
    return scanner_.FindLetterByKey(UsbDiskScanner::PartitionKey(diskNumber, partitionNumber), letter, rescan);
}

void StorageStickMachine::LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) {
    scanner_.GetLastLetterOfDisk(diskNumber, count, letter);
}

bool StorageStickMachine::IsFixedUsbDisk(int diskNumber) {
    // The disks are scanned again before answering, so a change since construction is seen.
    scanner_.ScanDisks();
    return scanner_.IsFixedUsbDisk(diskNumber);
}

bool StorageStickMachine::ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) {
    // Disk 1 opens "\\.\PhysicalDrive1"; the share flags let other handles keep the disk open
    // meanwhile.
    std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(diskNumber);
    HANDLE disk = storage_.OpenDevice(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (disk == INVALID_HANDLE_VALUE) return false;
    bool ok = writer_.ReadSectors(disk, 0, sector, sizeof sector);
    // The handle is closed whether or not the read succeeded.
    storage_.CloseDevice(disk);
    return ok;
}

bool StorageStickMachine::SetLabel(const std::wstring& root, const std::wstring& label) {
    return writer_.SetLabel(root.c_str(), label.c_str());
}
