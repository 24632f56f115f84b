/*
 * Builds the disk model from the storage stack. Refresh empties every list and the interface
 * count, then scans in a fixed order: interface paths, drive letters, disks, partitions. ScanDisks
 * walks only the paths that ScanInterfacePaths stored. Each letter record carries a key from
 * PartitionKey, and FindLetterByKey matches that key exactly, so every key must come from that one
 * function. The scratch buffers, geometry_ and deviceNumber_ are shared by every query and
 * overwritten each time, so they hold only the last answer.
 */
#include "disk/disk_scanner.h"

#include "base/text_store.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

// Disks and letter volumes are both opened with read and write access, shared for reading and
// writing.
const DWORD kOpenAccess = GENERIC_READ | GENERIC_WRITE;
const DWORD kOpenShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A disk whose number cannot be read must not share a number, and with it
// partition keys, letters and mount targets, with a real disk.
const DWORD kUnknownDiskNumber = 0xFFFFFFFF;

}  // namespace

DiskScanner::DiskScanner(platform::Storage* storage)
    : storage_(storage),
      descriptorBuffer_(new BYTE[disk::kDescriptorBufferSize]()),
      mediaBuffer_(new BYTE[disk::kMediaTypesBufferSize]()),
      layoutBuffer_(new BYTE[kLayoutBufferSize]()) {
    // The descriptor buffer's Size field is set to its full length once, before any query uses the
    // buffer.
    reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(descriptorBuffer_.get())->Size = disk::kDescriptorBufferSize;
}

void DiskScanner::Refresh() {
    disks.clear();
    letters.clear();
    partitions.clear();
    totalPartitions.clear();
    interfaceCount = 0;
    ScanInterfacePaths();
    ScanDriveLetters();
    ScanDisks();
    ScanPartitions();
}

// interfaceCount becomes the number of paths stored, at most kMaxDiskInterfaces; it is zero when
// the interface set cannot be opened.
void DiskScanner::ScanInterfacePaths() { interfaceCount = disk::EnumerateDiskInterfaces(Storage(), interfacePaths); }

void DiskScanner::ScanDriveLetters() {
    letters.clear();
    disk::ForEachLetterVolume(Storage(), kOpenAccess, kOpenShare, deviceNumber_,
                              [this](const wchar_t* letter, const STORAGE_DEVICE_NUMBER& number) {
                                  letters.push_back(driver_letter_info{
                                      letter, number.DeviceNumber, number.PartitionNumber,
                                      PartitionKey(number.DeviceNumber, number.PartitionNumber)});
                              });
}

void DiskScanner::ScanDisks() {
    disks.clear();
    for (int i = 0; i < interfaceCount; ++i) {
        disk_info record;
        record.devicePath = interfacePaths[static_cast<size_t>(i)];
        HANDLE device = Storage().OpenDevice(record.devicePath.c_str(), kOpenAccess, kOpenShare);
        // A disk that does not open is skipped, so disks can hold fewer records than
        // interfaceCount.
        if (device == INVALID_HANDLE_VALUE) continue;
        disk::DescriptorFacts facts;
        // When the descriptor query fails, busType and removable stay 0 and model stays empty.
        if (disk::ReadDescriptor(Storage(), device, descriptorBuffer_.get(), GetText(lit::kDiskDefaultVendor),
                                 GetText(lit::kDiskDefaultProduct), facts)) {
            record.busType = facts.busType;
            record.removable = facts.removable;
            record.model = disk::TrimmedText(facts.model);
        }
        // The result is not checked: when the media query fails, sizeBytes keeps its default of 0.
        disk::ReadMediaSize(Storage(), device, mediaBuffer_.get(), geometry_, record.sizeBytes);
        record.diskNumber = Storage().GetDeviceNumber(device, &deviceNumber_) ? deviceNumber_.DeviceNumber
                                                                             : kUnknownDiskNumber;
        Storage().CloseDevice(device);
        disks.push_back(std::move(record));
    }
    // stable_sort keeps enumeration order among equal numbers, so two disks whose number could not
    // be read both sort last, in the order they were found.
    std::stable_sort(disks.begin(), disks.end(),
                     [](const disk_info& a, const disk_info& b) { return a.diskNumber < b.diskNumber; });
}

std::wstring DiskScanner::FindLetterByKey(const std::wstring& key) const {
    for (const driver_letter_info& letter : letters)
        if (letter.partitionKey == key) return letter.letter;
    // When no letter has the key, the text store's none value is returned.
    return GetText(lit::kNone);
}

bool DiskScanner::ReadLayout(HANDLE disk, BYTE* layoutBuffer) {
    // The whole buffer is zeroed first, so no entry left over from the previous disk survives a
    // shorter layout.
    std::memset(layoutBuffer, 0, kLayoutBufferSize);
    return Storage().GetDriveLayout(disk, layoutBuffer, kLayoutBufferSize);
}

std::wstring DiskScanner::PartitionKey(DWORD diskNumber, DWORD partitionNumber) {
    wchar_t key[64];
    swprintf(key, 64, GetText(lit::kDiskKeyFormat), diskNumber, partitionNumber);
    return key;
}
