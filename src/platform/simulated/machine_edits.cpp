/*
 * Edits a simulated Machine the way partitioning and formatting would. It replaces a disk's MBR
 * layout, formats a partition, and hands out drive letters, volume folders and volume names.
 * ApplyMbrLayout validates the layout and rebuilds the partition list in slots of four. It carries
 * over every field of a partition whose offset and length are unchanged, and assigns letters last.
 * Failures set the thread's last error and return false, as the Win32 calls they mimic do. A
 * FolderTaken callback lets the caller reject folder names beyond those the machine already uses.
 */
#include "platform/simulated/machine_edits.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace platform::sim {

namespace {

// Sets the thread's last error, so callers can read it with GetLastError after a false result.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// For example disk 1, partition 2 gives "volumes\disk1-part2".
std::wstring DefaultFolder(const MachineDisk& disk, DWORD partition) {
    return L"volumes\\disk" + std::to_wstring(disk.number) + L"-part" + std::to_wstring(partition);
}

// Compares only the first character, case-sensitively, across partition letters, drives and
// definitions.
bool LetterTaken(const Machine& machine, wchar_t letter) {
    for (const MachineDisk& disk : machine.disks)
        for (const MachinePartition& part : disk.partitions)
            if (!part.letter.empty() && part.letter[0] == letter) return true;
    for (const MachineDrive& drive : machine.drives)
        if (drive.letter[0] == letter) return true;
    for (const MachineDefinition& definition : machine.definitions)
        if (definition.letter[0] == letter) return true;
    return false;
}

// A partition with no folder counts as using its default folder. Number-0 slots are ignored, and
// names are compared without regard to case.
bool FolderUsed(const Machine& machine, const std::wstring& folder) {
    for (const MachineDisk& disk : machine.disks)
        for (const MachinePartition& part : disk.partitions) {
            std::wstring used = part.folder.empty() ? DefaultFolder(disk, part.number) : part.folder;
            if (part.number != 0 && _wcsicmp(used.c_str(), folder.c_str()) == 0) return true;
        }
    return false;
}

// Matches on exact offset and length only; number-0 slots never match.
const MachinePartition* FindSame(const std::vector<MachinePartition>& old, const PARTITION_INFORMATION_EX& entry) {
    for (const MachinePartition& part : old)
        if (part.number != 0 && part.offset == entry.StartingOffset.QuadPart &&
            part.length == entry.PartitionLength.QuadPart)
            return &part;
    return nullptr;
}

// The entries must lie inside the disk, past the first sector, apart.
bool EntriesFit(const MachineDisk& disk, const PARTITION_INFORMATION_EX* entries, DWORD count) {
    ULONGLONG size = DiskBytes(disk);
    // A sector size of 0 is treated as 512.
    DWORD sector = disk.bytesPerSector ? disk.bytesPerSector : 512;
    for (DWORD i = 0; i < count; ++i) {
        const PARTITION_INFORMATION_EX& a = entries[i];
        // An entry with type 0 or no length is an empty slot and is not checked.
        if (a.Mbr.PartitionType == 0 || a.PartitionLength.QuadPart <= 0) continue;
        LONGLONG start = a.StartingOffset.QuadPart, length = a.PartitionLength.QuadPart;
        // Sector 0 holds the table, so a partition starts at the second sector or later, on sector
        // bounds. With 512-byte sectors, start 1024 with length 4096 passes, and start 0 fails.
        if (start < static_cast<LONGLONG>(sector) || start % sector != 0 || length % sector != 0) return false;
        if (static_cast<ULONGLONG>(start + length) > size) return false;
        for (DWORD j = i + 1; j < count; ++j) {
            const PARTITION_INFORMATION_EX& b = entries[j];
            if (b.Mbr.PartitionType == 0 || b.PartitionLength.QuadPart <= 0) continue;
            // Ranges are half-open: [1024,2048) and [2048,4096) touch but do not overlap.
            if (start < b.StartingOffset.QuadPart + b.PartitionLength.QuadPart && b.StartingOffset.QuadPart < start + length)
                return false;
        }
    }
    return true;
}

}  // namespace

// Size from the geometry alone; 0 when any geometry field is 0.
ULONGLONG DiskBytes(const MachineDisk& disk) {
    return static_cast<ULONGLONG>(disk.cylinders) * disk.tracksPerCylinder * disk.sectorsPerTrack * disk.bytesPerSector;
}

// Only these seven MBR type bytes count as mountable; they decide both recognized and whether a
// letter is given.
bool MountableType(BYTE type) {
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: return true;
    default: return false;
    }
}

// The disk number fills the first 8 hex digits and the low 16 bits of the partition the next 4;
// the rest is fixed, so ParseVolumeName can recognise it. For example disk 1, partition 2 gives
// "\\?\Volume{00000001-0002-5649-4D00-000000000000}\".
std::wstring VolumeNameText(DWORD disk, DWORD partition) {
    wchar_t text[64];
    swprintf(text, 64, L"\\\\?\\Volume{%08lX-%04lX-5649-4D00-000000000000}\\", static_cast<unsigned long>(disk),
             static_cast<unsigned long>(partition & 0xFFFF));
    return text;
}

bool ParseVolumeName(const std::wstring& name, DWORD& disk, DWORD& partition) {
    const std::wstring head = L"\\\\?\\Volume{", tail = L"-5649-4D00-000000000000}";
    std::wstring text = name;
    if (!text.empty() && text.back() == L'\\') text.pop_back();
    // 13 characters sit between the fixed head and tail: 8 hex digits, '-', 4 hex digits. The
    // trailing backslash is optional.
    if (text.size() != head.size() + 13 + tail.size() || _wcsnicmp(text.c_str(), head.c_str(), head.size()) != 0)
        return false;
    if (_wcsicmp(text.c_str() + head.size() + 13, tail.c_str()) != 0 || text[head.size() + 8] != L'-') return false;
    std::wstring diskText = text.substr(head.size(), 8), partText = text.substr(head.size() + 9, 4);
    for (wchar_t c : diskText + partText)
        if (!iswxdigit(c)) return false;
    disk = static_cast<DWORD>(wcstoul(diskText.c_str(), nullptr, 16));
    partition = static_cast<DWORD>(wcstoul(partText.c_str(), nullptr, 16));
    return true;
}

std::wstring NextFreeLetter(const Machine& machine) {
    // Letters D through Y only; empty when all are taken.
    for (wchar_t letter = L'D'; letter <= L'Y'; ++letter)
        if (!LetterTaken(machine, letter)) return std::wstring{letter, L':'};
    return {};
}

// Tries base-1, base-2, and so on without limit until neither the machine nor taken claims the
// name. For example "volumes\disk0-part1-1" is tried first.
std::wstring FreshFolder(const Machine& machine, const MachineDisk& disk, DWORD partition, const FolderTaken& taken) {
    std::wstring base = DefaultFolder(disk, partition);
    for (int serial = 1;; ++serial) {
        std::wstring folder = base + L"-" + std::to_wstring(serial);
        if (!FolderUsed(machine, folder) && !(taken && taken(folder))) return folder;
    }
}

// Applies only to removable disks when removableFirstOnly is set. The first slot with a nonzero
// number stays visible, and every later one is hidden.
bool HiddenByFirstOnly(const Machine& machine, const MachineDisk& disk, const MachinePartition& part) {
    if (!machine.removableFirstOnly || !disk.removable) return false;
    for (const MachinePartition& first : disk.partitions)
        if (first.number != 0) return &first != &part;
    return false;
}

void MakeEmptyMbrDisk(MachineDisk& disk, DWORD signature) {
    disk.style = PARTITION_STYLE_MBR;
    disk.signature = signature;
    disk.partitions.clear();
}

bool ApplyMbrLayout(Machine& machine, size_t diskIndex, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size,
                    const FolderTaken& taken) {
    // Bytes in front of the entry array; size must cover them and all count entries.
    const DWORD header = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
    if (layout == nullptr || size < header) return Fail(ERROR_INVALID_PARAMETER);
    if (layout->PartitionStyle != PARTITION_STYLE_MBR) return Fail(ERROR_NOT_SUPPORTED);
    DWORD count = layout->PartitionCount;
    // The product is taken in ULONGLONG so a huge count cannot wrap the size check.
    if (count > 128 || header + static_cast<ULONGLONG>(count) * sizeof(PARTITION_INFORMATION_EX) > size)
        return Fail(ERROR_INVALID_PARAMETER);
    MachineDisk& disk = machine.disks[diskIndex];
    if (!EntriesFit(disk, layout->PartitionEntry, count)) return Fail(ERROR_INVALID_PARAMETER);
    // A copy of the old list, kept for FindSame because the disk's list is cleared next.
    std::vector<MachinePartition> old = disk.partitions;
    disk.style = PARTITION_STYLE_MBR;
    disk.signature = layout->Mbr.Signature;
    disk.partitions.clear();
    DWORD next = 1;
    // Slots continue past count until their number is a multiple of four; empty entries become
    // number-0 slots. For example 5 entries give 8 slots, 3 of them empty; 0 entries give none.
    for (DWORD i = 0; i < count || disk.partitions.size() % 4 != 0; ++i) {
        MachinePartition part;
        if (i < count && layout->PartitionEntry[i].Mbr.PartitionType != 0 &&
            layout->PartitionEntry[i].PartitionLength.QuadPart > 0) {
            const PARTITION_INFORMATION_EX& entry = layout->PartitionEntry[i];
            if (const MachinePartition* same = FindSame(old, entry)) {
                // An unchanged partition keeps its letter, file system, label and folder. An empty
                // folder is pinned to its old default because its new number may differ: old
                // partition 2 renumbered to 1 keeps "volumes\diskN-part2".
                part = *same;
                if (part.folder.empty()) part.folder = DefaultFolder(disk, same->number);
            }
            // Numbers run from 1 in layout order and go only to non-empty entries.
            part.number = next++;
            part.offset = entry.StartingOffset.QuadPart;
            part.length = entry.PartitionLength.QuadPart;
            part.mbrType = entry.Mbr.PartitionType;
            part.boot = entry.Mbr.BootIndicator != FALSE;
            part.recognized = MountableType(part.mbrType);
            // Offset in sectors, e.g. 1048576 / 512 = 2048.
            part.hiddenSectors = static_cast<DWORD>(part.offset / (disk.bytesPerSector ? disk.bytesPerSector : 512));
            // New partitions get a fresh, unused folder.
            if (part.folder.empty()) part.folder = FreshFolder(machine, disk, part.number, taken);
        }
        disk.partitions.push_back(part);
    }
    // Letters last, so a partition never takes a letter its neighbour keeps.
    for (MachinePartition& part : disk.partitions) {
        // Letters carried over from unchanged partitions are kept, and empty slots get none.
        if (part.number == 0 || !part.letter.empty()) continue;
        if (MountableType(part.mbrType) && !HiddenByFirstOnly(machine, disk, part)) part.letter = NextFreeLetter(machine);
    }
    return true;
}

bool FormatPartition(Machine& machine, MachineDisk& disk, MachinePartition& part, FileSystemKind kind,
                     const std::wstring& label, const FolderTaken& taken) {
    // 32 GiB; a larger FAT32 request fails with ERROR_INVALID_PARAMETER.
    const ULONGLONG kFat32Limit = 32ull << 30;  // the system's format makes no larger FAT32 volume
    // Labels may have 32 characters on NTFS and 11 on the others.
    size_t labelLimit = kind == FileSystemKind::Ntfs ? 32 : 11;
    if (label.size() > labelLimit) return Fail(ERROR_LABEL_TOO_LONG);
    if (kind == FileSystemKind::Fat32 && static_cast<ULONGLONG>(part.length) > kFat32Limit)
        return Fail(ERROR_INVALID_PARAMETER);
    part.fileSystem = kind == FileSystemKind::Fat32 ? L"FAT32" : kind == FileSystemKind::ExFat ? L"exFAT" : L"NTFS";
    part.label = label;
    // Free space is the length less a 64th, e.g. 64 MiB gives 63 MiB.
    part.freeBytes = static_cast<ULONGLONG>(part.length) - static_cast<ULONGLONG>(part.length) / 64;
    // Once cleared, this partition's old folder no longer counts as used in FolderUsed, so only
    // taken keeps that name from being handed out again.
    part.folder.clear();  // a formatted volume starts empty
    part.folder = FreshFolder(machine, disk, part.number, taken);
    return true;
}

}  // namespace platform::sim
