/*
 * Follows the recorded partitioner, table and boot-record commands on a four-entry partition
 * table, so the plan verb can tell which letters and which first sector the stick would get.
 * Follow parses each command, and commands that fail to parse or name another disk are ignored.
 * Each table slot keeps its planned letter, handed out from D: upward past the letters of other
 * disks and drives. Until the first partitioner command for the disk, and always for other disks,
 * the queries read the real disk through the scanner and storage.
 */
#include "usb/stick_machine.h"

#include "core/tool_grammar.h"

#include <cstring>

namespace {

// Only the listed partition types are given a letter; a partition of any other type gets none.
bool Mountable(uint8_t type) {
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: return true;
    default: return false;
    }
}

// Writes the low 32 bits least significant byte first: 0x12345678 becomes 78 56 34 12, and any
// higher bits are dropped.
void PutLe32(uint8_t* p, uint64_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

PlannedStickMachine::PlannedStickMachine(platform::Storage& storage, int diskNumber, uint64_t diskBytes)
    : storage_(storage), scanner_(&storage), disk_(diskNumber), diskBytes_(diskBytes) {
    scanner_.Refresh();
    // Read once from the real disk; the plan never changes it.
    fixed_ = scanner_.IsFixedUsbDisk(diskNumber);
    wchar_t drives[512] = {};
    // The drive strings are NUL-terminated roots such as "C:\", then "D:\", ended by an empty
    // string. The loop steps over each by its length plus one, and a 512-slot buffer filled to at
    // most 511 always keeps a final zero.
    DWORD length = storage.LogicalDriveStrings(511, drives);
    for (DWORD i = 0; i < length && i < 511; i += static_cast<DWORD>(wcslen(drives + i)) + 1)
        if (drives[i]) othersLetters_.insert(static_cast<wchar_t>(towupper(drives[i])));
    for (const usb_driver_letter_info& entry : scanner_.letters)
        if (entry.diskNumber == diskNumber && !entry.letter.empty()) othersLetters_.erase(towupper(entry.letter[0]));
}

wchar_t PlannedStickMachine::NextFreeLetter() const {
    // Letters run from D: to Y:; 0 comes back when every one is taken.
    for (wchar_t letter = L'D'; letter <= L'Y'; ++letter) {
        bool taken = othersLetters_.count(letter) != 0;
        for (wchar_t own : letters_) taken = taken || own == letter;
        if (!taken) return letter;
    }
    return 0;
}

void PlannedStickMachine::Partitioner(const std::vector<std::wstring>& arguments) {
    core::tools::PartitionerCommand command;
    std::wstring error;
    // The partitioner numbers disks from 1 (disk_ + 1), while the table and boot-record commands
    // below use the 0-based number.
    if (!core::tools::ParseCommand(arguments, command, error) || command.disk != disk_ + 1) return;
    // From here on, the queries about this disk answer from the plan instead of the real disk.
    planned_ = true;
    if (command.verb == core::tools::PartitionerCommand::Verb::kDeleteAll) {
        // Deleting all partitions clears both the table and the letters held by its slots.
        table_ = {};
        std::memset(letters_, 0, sizeof letters_);
        return;
    }
    uint8_t type = command.type;
    // A type of 0 means none was given, so it is chosen from the file system: FAT32 or the
    // NTFS/exFAT type.
    if (type == 0) type = command.fileSystem == core::tools::FileSystem::kFat32 ? core::mbr::kTypeFat32
                                                                                 : core::mbr::kTypeNtfsExfat;
    core::mbr::Table result;
    int slot = -1;
    // sizeMB << 20 gives bytes: 512 MB becomes 536870912. A placement that fails leaves the table
    // and letters as they were.
    if (!core::mbr::PlacePartition(table_, diskBytes_, static_cast<uint64_t>(command.sizeMB) << 20, command.atEnd,
                                   type, result, slot))
        return;
    table_ = result;
    // The slot chosen by PlacePartition carries the letter, so a later swap can move it with its
    // entry.
    letters_[slot] = Mountable(type) ? NextFreeLetter() : 0;
}

void PlannedStickMachine::Table(const std::vector<std::wstring>& arguments) {
    core::tools::TableCommand command;
    std::wstring error;
    if (!core::tools::ParseCommand(arguments, command, error) || command.disk != disk_) return;
    if (command.verb == core::tools::TableCommand::Verb::kSwap) {
        // Table commands number entries from 1. Letters are swapped only when the table swap
        // succeeded, so each letter stays with its partition.
        if (core::mbr::Swap(table_, command.first - 1, command.second - 1))
            std::swap(letters_[command.first - 1], letters_[command.second - 1]);
    } else {
        // A retype leaves the slot's letter as it was, whatever the new type.
        core::mbr::Retype(table_, command.first - 1, static_cast<uint8_t>(command.second));
    }
}

void PlannedStickMachine::BootRecord(const std::vector<std::wstring>& arguments) {
    core::tools::BootRecordCommand command;
    std::wstring error;
    if (!core::tools::ParseCommand(arguments, command, error) || command.disk != disk_) return;
    // Entries are numbered from 1; only the activate verb changes the plan.
    if (command.verb == core::tools::BootRecordCommand::Verb::kActivate) core::mbr::Activate(table_, command.entry - 1);
}

void PlannedStickMachine::Follow(const std::wstring& name, const std::wstring& arguments) {
    std::vector<std::wstring> split = core::tools::SplitArguments(arguments);
    // Program names are compared without regard to case; any other program leaves the plan
    // unchanged.
    if (_wcsicmp(name.c_str(), L"vpart") == 0) Partitioner(split);
    else if (_wcsicmp(name.c_str(), L"vtable") == 0) Table(split);
    else if (_wcsicmp(name.c_str(), L"vboot") == 0) BootRecord(split);
}

bool PlannedStickMachine::LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) {
    if (!planned_ || diskNumber != disk_)
        return scanner_.FindLetterByKey(UsbDiskScanner::PartitionKey(diskNumber, partitionNumber), letter, rescan);
    // Partitions are numbered in table order, empty entries left out.
    int number = 0;
    for (int i = 0; i < 4; ++i) {
        if (table_[static_cast<size_t>(i)].Empty()) continue;
        // Only used entries count: with entries 0 and 2 used, partition 2 is entry 2.
        if (++number != partitionNumber) continue;
        if (!letters_[i]) return false;
        letter = std::wstring{letters_[i], L':'};
        return true;
    }
    return false;
}

void PlannedStickMachine::LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) {
    if (!planned_ || diskNumber != disk_) return scanner_.GetLastLetterOfDisk(diskNumber, count, letter);
    count = 0;
    // Letters are listed alphabetically; the last is the highest.
    for (int i = 0; i < 4; ++i) {
        if (!letters_[i] || table_[static_cast<size_t>(i)].Empty()) continue;
        // The count == 0 test makes sure `letter` has been set before its first character is
        // compared.
        if (count == 0 || letters_[i] > letter[0]) letter = std::wstring{letters_[i], L':'};
        ++count;
    }
}

// Only the planned disk can be fixed; every other disk answers false.
bool PlannedStickMachine::IsFixedUsbDisk(int diskNumber) { return diskNumber == disk_ ? fixed_ : false; }

bool PlannedStickMachine::ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) {
    std::memset(sector, 0, sizeof sector);
    if (!planned_) {
        // Nothing planned yet: the disk's own first sector.
        std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(diskNumber);
        HANDLE disk = storage_.OpenDevice(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (disk == INVALID_HANDLE_VALUE) return false;
        BYTE bytes[512] = {};
        bool ok = storage_.ReadFirstSector(disk, bytes);
        storage_.CloseDevice(disk);
        // The bytes are copied even when the read failed, but the false result is kept.
        std::memcpy(sector, bytes, sizeof sector);
        return ok;
    }
    // Once a plan exists, other disks cannot be read through this machine.
    if (diskNumber != disk_) return false;
    for (int i = 0; i < 4; ++i) {
        const core::mbr::Entry& entry = table_[static_cast<size_t>(i)];
        if (entry.Empty()) continue;
        // Each entry of the MBR partition table is 16 bytes, starting at byte 446: the active flag
        // 0x80 at offset 0, the type at 4, the start sector at 8 and the sector count at 12,
        // counted in 512-byte sectors. The CHS bytes stay zero.
        uint8_t* p = sector + 446 + 16 * i;
        p[0] = entry.boot ? 0x80 : 0;
        p[4] = entry.type;
        PutLe32(p + 8, entry.offset / 512);
        PutLe32(p + 12, entry.length / 512);
    }
    // The standard MBR boot signature closes the sector.
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return true;
}
