// Temporary drive letters for the partitions Windows shows without one (the
// EFI system partition, a small active partition), so boot files can be
// written there; they are removed again when the work is done.
#include "disk/disk_scanner.h"

#include "base/text_store.h"

#include <cwchar>

namespace {

const int kUsbBus = 7;

struct TargetTexts {
    const char* prefix;
    const char* keyChars;
    const char* diskChars;
    const char* partitionChars;
    const char* format;
};

const TargetTexts kMountTexts = {lit::kDiskMountPrefix, lit::kDiskMountKeyChars, lit::kDiskMountDiskChars,
                                 lit::kDiskMountPartitionChars, lit::kDiskMountFormat};
const TargetTexts kRemovalTexts = {lit::kDiskUnmountPrefix, lit::kDiskUnmountKeyChars, lit::kDiskUnmountDiskChars,
                                   lit::kDiskUnmountPartitionChars, lit::kDiskUnmountFormat};

bool OnlyOf(const std::wstring& text, const char* allowed) {
    return text.find_first_not_of(GetText(allowed)) == std::wstring::npos;
}

}  // namespace

std::wstring DiskScanner::FindFreeLetter() {
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        wchar_t drive[8];
        swprintf(drive, 8, GetText(lit::kDiskDriveFormat), letter);
        // The drive type of a drive text needs its root, backslash included.
        std::wstring root = std::wstring(drive) + GetText(lit::kDiskRootSuffix);
        if (Storage().DriveType(root.c_str()) == DRIVE_NO_ROOT_DIR) return drive;
    }
    return GetText(lit::kNone);
}

// The device path of the partition a key names: "Harddisk0\Partition2" or
// "0:2" both give \Device\Harddisk0\Partition2.
std::wstring DiskScanner::PartitionTarget(const std::wstring& key, bool removal) const {
    const TargetTexts& texts = removal ? kRemovalTexts : kMountTexts;
    if (!key.empty() && OnlyOf(key, texts.keyChars)) return GetText(texts.prefix) + key;
    size_t colon = key.find(L':');
    if (colon == std::wstring::npos) return GetText(lit::kNone);
    std::wstring diskPart = key.substr(0, colon), partitionPart = key.substr(colon + 1);
    if (diskPart.empty() || partitionPart.empty() || !OnlyOf(diskPart, texts.diskChars) ||
        !OnlyOf(partitionPart, texts.partitionChars))
        return GetText(lit::kNone);
    wchar_t target[128];
    swprintf(target, 128, GetText(texts.format), diskPart.c_str(), partitionPart.c_str());
    return target;
}

std::wstring DiskScanner::MountPartition(const std::wstring& key) {
    const wchar_t* none = GetText(lit::kNone);
    std::wstring letter = FindFreeLetter();
    if (letter == none) return none;
    std::wstring target = PartitionTarget(key, false);
    if (target == none) return none;
    if (!Storage().DefineDosName(DDD_RAW_TARGET_PATH, letter.c_str(), target.c_str())) return none;
    std::wstring root = letter + GetText(lit::kDiskRootSuffix);
    if (Storage().DriveType(root.c_str()) != DRIVE_NO_ROOT_DIR) return letter;
    // Nothing answers behind the letter: take it away again rather than
    // leave a dead letter until the restart.
    UnmountPartition(key, letter);
    return none;
}

bool DiskScanner::UnmountPartition(const std::wstring& key, const std::wstring& letter) {
    const wchar_t* none = GetText(lit::kNone);
    if (letter == none) return false;
    std::wstring target = PartitionTarget(key, true);
    if (target == none) return false;
    return Storage().DefineDosName(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                                   letter.c_str(), target.c_str());
}

void DiskScanner::MountLetterlessPartitions() {
    if (lettersMounted) return;
    const wchar_t* none = GetText(lit::kNone);
    for (total_partition_info& record : totalPartitions) {
        // A letter this scanner gave earlier and took away again is stale:
        // the partition is letterless once more.
        bool letterless = record.letter == none || record.mountedLetter != none;
        if (record.busType == kUsbBus || !letterless || record.typeName == GetText(lit::kDiskExcludedType))
            continue;
        std::wstring letter = MountPartition(record.partitionKey);
        if (letter != none) {
            record.letter = letter;
            record.mountedLetter = letter;
            ReadVolumeFacts(letter, record);
        }
        if (mountNotice_) {
            wchar_t text[256];
            swprintf(text, 256, GetText(lit::kDiskMountNotice), record.partitionKey.c_str(), letter.c_str());
            mountNotice_(text);
        }
    }
    lettersMounted = true;
}

void DiskScanner::UnmountTemporaryLetters() {
    if (!lettersMounted) return;
    const wchar_t* none = GetText(lit::kNone);
    for (const total_partition_info& record : totalPartitions)
        if (record.mountedLetter != none) UnmountPartition(record.partitionKey, record.mountedLetter);
    lettersMounted = false;
}
