/*
 * Lists USB disks and the drive letters of their volumes for the stick pages. Refresh clears both
 * lists, then scans the disk interfaces and keeps only numbered USB disks, sorted by number, and
 * then maps every letter volume to its disk and partition. The lookups read those lists, and some
 * rescan the letters first. The descriptor and media buffers are allocated once and reused for
 * each disk, and deviceNumber_ receives each disk's number during the scan.
 */
#include "usb/usb_disk_scanner.h"

#include "base/text_store.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

const int kUsbBus = 7;
// Read-only, and sharing everything, so a stick in use elsewhere still opens.
const DWORD kOpenAccess = GENERIC_READ;
const DWORD kOpenShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

const char* const kUnits[] = {lit::kUnitBytes, lit::kUnitKB, lit::kUnitMB, lit::kUnitGB, lit::kUnitTB,
                              lit::kUnitPB,    lit::kUnitEB, lit::kUnitZB, lit::kUnitYB};

}  // namespace

UsbDiskScanner::UsbDiskScanner(platform::Storage* storage)
    : storage_(storage),
      descriptorBuffer_(new BYTE[disk::kDescriptorBufferSize]()),
      mediaBuffer_(new BYTE[disk::kMediaTypesBufferSize]()) {
    // The descriptor's Size field is preset to the whole buffer it is read into.
    reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(descriptorBuffer_.get())->Size = disk::kDescriptorBufferSize;
}

void UsbDiskScanner::Refresh() {
    disks.clear();
    letters.clear();
    interfaceCount = 0;
    ScanDisks();
    ScanDriveLetters();
}

void UsbDiskScanner::ScanDisks() {
    disks.clear();
    interfaceCount = disk::EnumerateDiskInterfaces(Storage(), interfacePaths);
    for (int i = 0; i < interfaceCount; ++i) {
        const std::wstring& path = interfacePaths[static_cast<size_t>(i)];
        HANDLE device = Storage().OpenDevice(path.c_str(), kOpenAccess, kOpenShare);
        if (device == INVALID_HANDLE_VALUE) continue;
        disk::DescriptorFacts facts;
        // A disk whose descriptor cannot be read counts as not USB and is skipped.
        bool isUsb = disk::ReadDescriptor(Storage(), device, descriptorBuffer_.get(), GetText(lit::kUsbDefaultVendor),
                                          GetText(lit::kUsbDefaultProduct), facts) &&
                     facts.busType == kUsbBus;
        usb_disk_info record;
        // A USB disk whose media size cannot be read is still listed, with size 0.
        if (isUsb && !disk::ReadMediaSize(Storage(), device, mediaBuffer_.get(), geometry_, record.sizeBytes))
            record.sizeBytes = 0;
        // Every later step addresses the stick by its number; a disk without
        // one could only be confused with another, so it is not offered.
        bool numbered = isUsb && Storage().GetDeviceNumber(device, &deviceNumber_);
        Storage().CloseDevice(device);
        if (!numbered) continue;
        record.diskNumber = static_cast<int>(deviceNumber_.DeviceNumber);
        record.devicePath = path;
        record.model = std::move(facts.model);
        record.removable = facts.removable;
        disks.push_back(std::move(record));
    }
    std::stable_sort(disks.begin(), disks.end(), [](const usb_disk_info& a, const usb_disk_info& b) {
        // Numbers are compared as DWORD, the type DeviceNumber came in. The stable sort keeps scan
        // order for equal numbers.
        return static_cast<DWORD>(a.diskNumber) < static_cast<DWORD>(b.diskNumber);
    });
}

void UsbDiskScanner::ScanDriveLetters() {
    letters.clear();
    disk::ForEachLetterVolume(Storage(), kOpenAccess, kOpenShare, deviceNumber_,
                              [this](const wchar_t* letter, const STORAGE_DEVICE_NUMBER& number) {
                                  int diskNumber = static_cast<int>(number.DeviceNumber);
                                  int partitionNumber = static_cast<int>(number.PartitionNumber);
                                  // The key is built from the disk and partition numbers with
                                  // PartitionKey, which FindLetterByKey matches later.
                                  letters.push_back(usb_driver_letter_info{letter, diskNumber, partitionNumber,
                                                                           PartitionKey(diskNumber, partitionNumber)});
                              });
}

int UsbDiskScanner::FindDiskNumber(const std::wstring& devicePath) const {
    for (const usb_disk_info& disk : disks)
        if (disk.devicePath == devicePath) return disk.diskNumber;
    return -1;
}

bool UsbDiskScanner::GetLettersOfDisk(const std::wstring& devicePath, std::wstring& lettersText) const {
    // Looked up by path rather than through FindDiskNumber's -1, which a
    // letter entry could never mean.
    auto disk = std::find_if(disks.begin(), disks.end(),
                             [&](const usb_disk_info& d) { return d.devicePath == devicePath; });
    // A path that is not in the list returns false. Letters are appended to lettersText without
    // clearing it first.
    if (disk == disks.end()) return false;
    for (const usb_driver_letter_info& letter : letters)
        if (letter.diskNumber == disk->diskNumber) lettersText += letter.letter;
    return true;
}

void UsbDiskScanner::GetLastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) {
    // Letters are rescanned first. With E: and G: on disk 2 and F: on disk 3, disk 2 gives count 2
    // and the letter G:.
    ScanDriveLetters();
    letter = GetText(lit::kNone);
    count = 0;
    for (const usb_driver_letter_info& entry : letters) {
        if (entry.diskNumber != diskNumber) continue;
        letter = entry.letter;
        ++count;
    }
}

// The result is true even when no letter matched, and letter then holds the none text. A non-empty
// letter does not prove a match.
bool UsbDiskScanner::GetFirstLetterOfDisk(int diskNumber, std::wstring& letter) const {
    letter = GetText(lit::kNone);
    for (const usb_driver_letter_info& entry : letters) {
        if (entry.diskNumber != diskNumber) continue;
        letter = entry.letter;
        break;
    }
    return true;
}

// rescan reads the letters again before the lookup. False means no volume has that key, and letter
// then holds the none text.
bool UsbDiskScanner::FindLetterByKey(const std::wstring& key, std::wstring& letter, bool rescan) {
    if (rescan) ScanDriveLetters();
    letter = GetText(lit::kNone);
    for (const usb_driver_letter_info& entry : letters) {
        if (entry.partitionKey != key) continue;
        letter = entry.letter;
        return true;
    }
    return false;
}

bool UsbDiskScanner::IsFixedUsbDisk(int diskNumber) const {
    // A disk number that is not in the list gives false.
    for (const usb_disk_info& disk : disks)
        if (disk.diskNumber == diskNumber) return disk.removable == 0;
    return false;
}

// The value is divided by 1000 while it is above 999, up to the last unit. For example,
// 15,500,000,000 bytes becomes 15.5 GB and is rounded up to 16, while 2.5 TB is rounded down to 2.
// 999 bytes stays in bytes.
std::wstring UsbDiskScanner::FormatByteSize(ULONGLONG bytes) {
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    while (value > 999.0 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
        value /= 1000.0;
        ++unit;
    }
    wchar_t text[64];
    if (unit <= 3)
        swprintf(text, 64, GetText(lit::kUsbSizeFormatUp), std::ceil(value), GetText(kUnits[unit]));
    else
        swprintf(text, 64, GetText(lit::kUsbSizeFormatDown), std::floor(value), GetText(kUnits[unit]));
    return text;
}

std::wstring UsbDiskScanner::PartitionKey(int diskNumber, int partitionNumber) {
    wchar_t key[64];
    swprintf(key, 64, GetText(lit::kUsbKeyFormat), diskNumber, partitionNumber);
    return key;
}
