// The USB maker's view of the storage: the disks on the USB bus and the
// drive letters of all fixed and removable volumes, rebuilt on every
// Refresh. Callers get copies of texts, never pointers into the arrays.
#pragma once
#include "disk/storage_queries.h"

#include <memory>
#include <string>
#include <vector>

struct usb_disk_info {
    int diskNumber = 0;
    std::wstring devicePath;  // also the key by which a chosen stick is found again
    std::wstring model;       // vendor and product texts as the descriptor has them
    int busType = 7;
    int removable = 0;
    std::wstring reserved;
    ULONGLONG sizeBytes = 0;  // 0: no medium (a card reader without a card)
};

struct usb_driver_letter_info {
    std::wstring letter;  // "E:"
    int diskNumber = 0;
    int partitionNumber = 0;
    std::wstring partitionKey;
};

class UsbDiskScanner {
public:
    explicit UsbDiskScanner(platform::Storage* storage = nullptr);
    UsbDiskScanner(const UsbDiskScanner&) = delete;
    UsbDiskScanner& operator=(const UsbDiskScanner&) = delete;

    std::vector<usb_disk_info> disks;
    std::vector<usb_driver_letter_info> letters;
    int interfaceCount = 0;
    disk::InterfacePathTable interfacePaths;

    void Refresh();
    void ScanDisks();
    void ScanDriveLetters();

    // -1 when no disk has that path.
    int FindDiskNumber(const std::wstring& devicePath) const;
    // Appends the letters of the disk ("E:F:"); false when the path is unknown.
    bool GetLettersOfDisk(const std::wstring& devicePath, std::wstring& lettersText) const;
    // Rescans the letters; count of the disk's volumes and the last letter.
    void GetLastLetterOfDisk(int diskNumber, int& count, std::wstring& letter);
    bool GetFirstLetterOfDisk(int diskNumber, std::wstring& letter) const;
    bool FindLetterByKey(const std::wstring& key, std::wstring& letter, bool rescan);
    // A USB hard disk rather than a stick.
    bool IsFixedUsbDisk(int diskNumber) const;

    static std::wstring FormatByteSize(ULONGLONG bytes);
    static std::wstring PartitionKey(int diskNumber, int partitionNumber);

private:
    platform::Storage& Storage() { return disk::StorageOr(storage_); }

    platform::Storage* storage_;
    std::unique_ptr<BYTE[]> descriptorBuffer_;
    std::unique_ptr<BYTE[]> mediaBuffer_;
    DISK_GEOMETRY geometry_ = {};
    STORAGE_DEVICE_NUMBER deviceNumber_ = {};
};
