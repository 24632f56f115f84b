/*
 * Connects the stick procedures to this machine. Programs run with a time limit, and one that
 * overruns is ended with exit code 1. Letters come from the USB disk scanner, the first sector
 * from the platform storage, and labels, file copies, writes, hiding and deletion from Win32 and
 * the file utilities. Files hidden by HideFile get their attributes reset to normal before they
 * are overwritten, so later refreshes can replace them.
 */
#include "usb/stick_seams.h"

#include "base/child_process.h"
#include "base/file_utils.h"
#include "disk/storage_queries.h"
#include "platform/platform.h"
#include "platform/storage.h"

#include <cstdio>

int ProcessStickRunner::Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) {
    ChildProcess child = StartProcess(program, arguments);
    if (!child.Started()) return kRunNotStarted;
    const int code = child.Wait(timeoutMs);
    // The timed-out child is terminated and waited for, but the function still returns the timeout
    // code, so the caller treats the step as timed out.
    if (code == kRunTimedOut) {
        child.Terminate(1);
        child.Wait(kEndBoundMs);
    }
    return code;
}

CapturedRun ProcessStickRunner::Capture(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) {
    return RunAndCapture(program, arguments, timeoutMs);
}

bool ScannerStickMachine::LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) {
    // The scanner's key combines disk and partition number; `rescan` is passed through to the
    // scanner's lookup.
    return scanner_.FindLetterByKey(UsbDiskScanner::PartitionKey(diskNumber, partitionNumber), letter, rescan);
}

void ScannerStickMachine::LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) {
    scanner_.GetLastLetterOfDisk(diskNumber, count, letter);
}

bool ScannerStickMachine::ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) {
    platform::Storage& storage = disk::StorageOr(platform::Current().storage);
    std::wstring path;
    // The loop does not break, so if several scanner entries share the number, the last one's
    // device path is used.
    for (const usb_disk_info& disk : scanner_.disks)
        if (disk.diskNumber == diskNumber) path = disk.devicePath;
    if (path.empty()) return false;
    HANDLE device = storage.OpenDevice(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    // Both an invalid handle and a null handle count as failure, so either convention of the
    // storage layer is caught.
    if (device == INVALID_HANDLE_VALUE || device == nullptr) return false;
    BYTE bytes[512] = {};
    const bool read = storage.ReadFirstSector(device, bytes);
    storage.CloseDevice(device);
    // `sector` is left untouched when the read fails; the device is already closed at this point.
    if (read) std::copy(bytes, bytes + 512, sector);
    return read;
}

bool ScannerStickMachine::SetLabel(const std::wstring& root, const std::wstring& label) {
    return SetVolumeLabelW(root.c_str(), label.c_str()) != FALSE;
}

bool ScannerStickMachine::FileExists(const std::wstring& path) { return ::FileExists(path); }

bool ScannerStickMachine::CopyFileTo(const std::wstring& source, const std::wstring& target, bool overwrite) {
    // Resets attributes so that a target made read-only by HideFile can be replaced.
    if (overwrite && ::FileExists(target)) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::CopyFileTo(source, target, !overwrite) > 0;
}

bool ScannerStickMachine::WriteTextFile(const std::wstring& path, const std::string& text) {
    if (::FileExists(path)) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Binary mode writes the bytes unchanged, with no newline translation.
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    // Success needs both a complete write and a successful close, since buffered data can fail at
    // close.
    return fclose(file) == 0 && written;
}

bool ScannerStickMachine::HideFile(const std::wstring& path) {
    return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY) !=
           FALSE;
}

bool ScannerStickMachine::DeleteFileAt(const std::wstring& path) { return DeleteFileForced(path.c_str()) != 0; }

bool ScannerStickMachine::DeleteFolderTree(const std::wstring& path) { return ::DeleteFolderTree(path.c_str()) != 0; }

std::wstring ScannerStickMachine::LocalTimeText() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t text[32];
    // Produces "YYYY-MM-DD HH:MM" with zero padding: 16 characters, well within the 32-character
    // buffer.
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    return text;
}
