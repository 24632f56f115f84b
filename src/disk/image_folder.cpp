// The folder for images, downloads and task files: on an NTFS partition
// other than the system partition when one has room, else on the system
// drive.
#include "disk/disk_scanner.h"

#include "base/file_utils.h"
#include "platform/own_folder.h"
#include "base/text_store.h"
#include "core/text_utils.h"

namespace {

const int kUsbBus = 7;

}  // namespace

bool DiskScanner::CreateImageFolder(const std::wstring& path) const { return platform::EnsureOwnFolder(path); }

int DiskScanner::PartitionIndexOfLetter(const std::wstring& letter) const {
    for (size_t i = 0; i < totalPartitions.size(); ++i)
        if (core::SameDriveLetter(totalPartitions[i].letter, letter)) return static_cast<int>(i);
    return -1;
}

std::wstring DiskScanner::FindImageFolder(const std::wstring& folderName, int systemPartitionIndex,
                                          double minimumMiB, const std::wstring& systemDrive, int& stage) {
    const wchar_t* none = GetText(lit::kNone);
    const int count = static_cast<int>(totalPartitions.size());
    const bool hasSystemPartition = systemPartitionIndex >= 0 && systemPartitionIndex < count;
    // Searched from the last partition to the first; a temporary letter is
    // never a home for images.
    auto search = [&](const wchar_t* fileSystem, bool systemDiskOnly, std::wstring& path) {
        for (int i = count - 1; i >= 0; --i) {
            const total_partition_info& record = totalPartitions[static_cast<size_t>(i)];
            if (i == systemPartitionIndex || record.busType == kUsbBus || record.letter == none ||
                record.mountedLetter != none || record.fileSystem != fileSystem || record.freeMiB < minimumMiB)
                continue;
            if (systemDiskOnly &&
                record.diskNumber != totalPartitions[static_cast<size_t>(systemPartitionIndex)].diskNumber)
                continue;
            path = record.letter + GetText(lit::kDiskRootSuffix) + folderName;
            if (CreateImageFolder(path)) return true;
        }
        return false;
    };
    std::wstring path;
    stage = 1;
    if (hasSystemPartition && search(GetText(lit::kDiskMbrType07), true, path)) return path;
    stage = 2;
    if (search(GetText(lit::kDiskImageFileSystem2), false, path)) return path;
    stage = 3;
    // Without a system drive the path would name the current drive's root.
    if (!systemDrive.empty() && systemDrive != none) {
        path = systemDrive + GetText(lit::kPathSeparator) + folderName;
        if (CreateImageFolder(path)) return path;
    }
    stage = 0;
    return none;
}
