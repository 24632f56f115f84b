// The partition scan: one raw record and one summary record per numbered
// entry of each disk's layout.
#include "disk/disk_scanner.h"

#include "base/text_store.h"

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace {

// The device is opened for reading and writing while sharing both with other handles.
const DWORD kOpenAccess = GENERIC_READ | GENERIC_WRITE;
const DWORD kOpenShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
const size_t kLayoutHeaderSize = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
// Entries the layout buffer holds after the header; with the sizes asserted below, 101 means a
// buffer of 14592 to 14735 bytes.
const size_t kMaxLayoutEntries = (DiskScanner::kLayoutBufferSize - kLayoutHeaderSize) / sizeof(PARTITION_INFORMATION_EX);
static_assert(kLayoutHeaderSize == 48 && sizeof(PARTITION_INFORMATION_EX) == 144, "the layout records' sizes");
static_assert(kMaxLayoutEntries == 101, "the layout buffer holds 101 entries");

// Any style other than MBR or GPT is shown as raw.
const wchar_t* StyleText(DWORD style) {
    switch (style) {
    case PARTITION_STYLE_MBR: return GetText(lit::kDiskStyleMbr);
    case PARTITION_STYLE_GPT: return GetText(lit::kDiskStyleGpt);
    default: return GetText(lit::kDiskStyleRaw);
    }
}

// format is a text key, and the format string itself comes from GetText.
template <typename... Args>
std::wstring Format(const char* format, Args... args) {
    wchar_t text[64];
    swprintf(text, 64, GetText(format), args...);
    return text;
}

}  // namespace

void DiskScanner::ScanPartitions() {
    totalPartitions.clear();
    for (disk_info& disk : disks) {
        // A disk that cannot be opened, or whose layout cannot be read, is skipped and keeps its
        // previous style text.
        HANDLE device = Storage().OpenDevice(disk.devicePath.c_str(), kOpenAccess, kOpenShare);
        if (device == INVALID_HANDLE_VALUE) continue;
        if (!ReadLayout(device, layoutBuffer_.get())) {
            Storage().CloseDevice(device);
            continue;
        }
        const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(layoutBuffer_.get());
        DWORD style = layout->PartitionStyle;
        // Set before the style check so that raw disks still show their style.
        disk.partitionStyleText = StyleText(style);
        if (style != PARTITION_STYLE_MBR && style != PARTITION_STYLE_GPT) {
            Storage().CloseDevice(device);
            continue;
        }
        // A count beyond the buffer would read past it; take what is there.
        size_t count = layout->PartitionCount < kMaxLayoutEntries ? layout->PartitionCount : kMaxLayoutEntries;
        const auto* entries =
            reinterpret_cast<const PARTITION_INFORMATION_EX*>(layoutBuffer_.get() + kLayoutHeaderSize);
        for (size_t i = 0; i < count; ++i)
            if (entries[i].PartitionNumber != 0) AddPartition(disk, static_cast<int>(style), entries[i]);
        Storage().CloseDevice(device);
    }
}

void DiskScanner::AddPartition(const disk_info& disk, int style, const PARTITION_INFORMATION_EX& entry) {
    const wchar_t* none = GetText(lit::kNone);
    total_partition_info record;
    record.diskNumber = disk.diskNumber;
    record.devicePath = disk.devicePath;
    record.model = disk.model;
    record.busType = disk.busType;
    record.partitionStyle = style;
    record.partitionNumber = entry.PartitionNumber;
    // The key built from the disk and partition numbers is what finds the drive letter.
    record.partitionKey = PartitionKey(disk.diskNumber, entry.PartitionNumber);
    record.startingOffset = entry.StartingOffset.QuadPart;
    record.letter = FindLetterByKey(record.partitionKey);
    // Fields with no volume behind them keep the none text; a letter equal to it means the
    // partition has no letter, and its volume is not read.
    record.mountedLetter = none;
    record.label = none;
    record.fileSystem = none;
    record.installedSystem = none;
    record.freeMiB = 0.0;
    if (record.letter != none) ReadVolumeFacts(record.letter, record);
    // Converts bytes to MiB: a 1 GiB partition gives 1024.0.
    record.sizeMiB = static_cast<double>(entry.PartitionLength.QuadPart) / 1024.0 / 1024.0;

    partition_info raw;
    raw.diskNumber = disk.diskNumber;
    raw.partitionStyle = style;
    raw.startingOffset = entry.StartingOffset.QuadPart;
    raw.partitionLength = entry.PartitionLength.QuadPart;
    raw.partitionNumber = entry.PartitionNumber;
    // GPT keeps the whole Gpt record in the raw entry, while MBR copies only the first 8 bytes of
    // Mbr.
    if (style == PARTITION_STYLE_GPT) {
        raw.styleInfo.Gpt = entry.Gpt;
        record.typeName = GptTypeName(GuidToText(entry.Gpt.PartitionType));
        record.idText = GuidToText(entry.Gpt.PartitionId);
        record.attributesText = Format(lit::kDiskAttributesFormat, entry.Gpt.Attributes);
        // The GPT name is a fixed 36-character field that need not end in a terminator, so its
        // length is bounded.
        record.nameText.assign(entry.Gpt.Name, wcsnlen(entry.Gpt.Name, 36));
    } else {
        std::memcpy(raw.styleInfo.raw, &entry.Mbr, 8);
        record.typeName = MbrTypeName(entry.Mbr.PartitionType);
        // For MBR, idText carries the active flag instead of an identifier.
        record.idText = GetText(entry.Mbr.BootIndicator ? lit::kDiskActive : lit::kDiskInactive);
        record.attributesText = Format(lit::kDiskRecognizedFormat, static_cast<int>(entry.Mbr.RecognizedPartition));
        record.nameText = Format(lit::kDiskHiddenSectorsFormat, entry.Mbr.HiddenSectors);
    }
    // True when the type name's first six characters (all of it, if shorter) equal the whole
    // hidden-prefix text.
    record.typePrefixFlag = record.typeName.compare(0, 6, GetText(lit::kDiskHiddenPrefix)) == 0;
    // A raw record and a summary record for each partition, appended in the same order.
    partitions.push_back(raw);
    totalPartitions.push_back(std::move(record));
}

void DiskScanner::ReadVolumeFacts(const std::wstring& letter, total_partition_info& record) {
    // Hands the label, file-system and free-space fields to the volume queries, then stores the
    // detected installed system.
    GetVolumeInfo(letter, record.label, record.fileSystem);
    GetFreeSpaceMiB(letter, record.freeMiB);
    record.installedSystem = DetectInstalledSystem(letter);
}
