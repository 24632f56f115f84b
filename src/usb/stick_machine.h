// The two views of the stick the procedures work on: the storage itself
// (the real disks, or the simulated machine under Wine), and the planned
// stick of the plan verb, which follows the recorded partitioner and table
// commands to tell which letters the new partitions would get.
#pragma once
#include "core/mbr_layout.h"
#include "platform/storage.h"
#include "platform/storage_writer.h"
#include "usb/stick_job.h"
#include "usb/usb_disk_scanner.h"

#include <set>

// File operations of the stick on the file system.
class FileStickMachine : public StickMachine {
public:
    bool FileExists(const std::wstring& path) override;
    uint64_t FileSize(const std::wstring& path) override;
    bool CopyFileTo(const std::wstring& source, const std::wstring& target, bool overwrite) override;
    bool WriteTextFile(const std::wstring& path, const std::wstring& text) override;
    bool HideFile(const std::wstring& path) override;
    bool DeleteFileAt(const std::wstring& path) override;
    bool DeleteFolderTree(const std::wstring& path) override;
    bool CreateFolder(const std::wstring& path) override;
    std::wstring LocalTimeText() override;
};

class StorageStickMachine : public FileStickMachine {
public:
    StorageStickMachine(platform::Storage& storage, platform::StorageWriter& writer);

    bool LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) override;
    void LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) override;
    bool IsFixedUsbDisk(int diskNumber) override;
    bool ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) override;
    bool SetLabel(const std::wstring& root, const std::wstring& label) override;

private:
    platform::Storage& storage_;
    platform::StorageWriter& writer_;
    UsbDiskScanner scanner_;
};

// The stick as the plan verb expects it after each recorded command: files
// are taken as present and copies as done (nothing is written), the
// partitions and letters follow the partitioner as the simulated machine
// would (a new mountable partition takes the next free letter from D:).
class PlannedStickMachine : public FileStickMachine {
public:
    PlannedStickMachine(platform::Storage& storage, int diskNumber, uint64_t diskBytes);

    // Feed of the recording runner: every command that ended with 0.
    void Follow(const std::wstring& name, const std::wstring& arguments);

    bool LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) override;
    void LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) override;
    bool IsFixedUsbDisk(int diskNumber) override;
    bool ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) override;
    bool SetLabel(const std::wstring&, const std::wstring&) override { return true; }

    bool FileExists(const std::wstring&) override { return true; }
    uint64_t FileSize(const std::wstring&) override { return 0; }
    bool CopyFileTo(const std::wstring&, const std::wstring&, bool) override { return true; }
    bool WriteTextFile(const std::wstring&, const std::wstring&) override { return true; }
    bool HideFile(const std::wstring&) override { return true; }
    bool DeleteFileAt(const std::wstring&) override { return true; }
    bool DeleteFolderTree(const std::wstring&) override { return true; }
    bool CreateFolder(const std::wstring&) override { return true; }
    std::wstring LocalTimeText() override { return L"2000-01-01 00:00"; }

private:
    void Partitioner(const std::vector<std::wstring>& arguments);
    void Table(const std::vector<std::wstring>& arguments);
    void BootRecord(const std::vector<std::wstring>& arguments);
    wchar_t NextFreeLetter() const;

    platform::Storage& storage_;
    UsbDiskScanner scanner_;
    int disk_;
    uint64_t diskBytes_;
    bool fixed_ = false;
    bool planned_ = false;  // the table is the plan's, not the disk's
    core::mbr::Table table_{};
    wchar_t letters_[4] = {};
    std::set<wchar_t> othersLetters_;  // letters of the other disks and drives
};
