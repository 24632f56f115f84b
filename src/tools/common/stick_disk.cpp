/*
 * Opens one physical drive by number for writing, only after StickGuard has captured it, and
 * records its number and size. The other methods need Open to come first, because they use the
 * drive handle or the number it keeps. LockVolumes keeps each volume handle it opens in locked_
 * until ReleaseVolumes or the destructor closes them. ReadTable and WriteTable turn the system's
 * drive layout into the four primary MBR entries and back. LetterOf finds a partition by its start
 * offset and polls until the system shows it with a letter, or gives it a free one.
 */
#include "common/stick_disk.h"

#include "core/tool_grammar.h"
#include "disk/storage_queries.h"
#include "usb/stick_guard.h"

#include <memory>

namespace tools {

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
const int kLetterTries = 20;        // the system mounts new volumes within seconds
const DWORD kLetterWaitMs = 500;

std::wstring DrivePath(int number) { return L"\\\\.\\PhysicalDrive" + std::to_wstring(number); }

}  // namespace

StickDisk::~StickDisk() {
    ReleaseVolumes();
    if (disk_ != INVALID_HANDLE_VALUE) context_.storage->CloseDevice(disk_);
}

int StickDisk::Open(int diskNumber) {
    // The guard has to pass the disk before any write handle exists; its identity supplies the
    // size kept below.
    StickGuard guard(*context_.storage, context_.writer, ProtectedPlaces::OfThisSystem(L"", L""));
    GuardResult result = guard.Capture(DrivePath(diskNumber), L"");
    if (result == GuardResult::kNotFound) return Fail(core::tools::kExitDiskNotFound, L"disk not found");
    // Every result other than found-and-accepted is refused, and the message carries the guard's
    // reason.
    if (result != GuardResult::kOk) return Fail(core::tools::kExitRefused, std::wstring(L"refused: ") + GuardResultName(result));
    disk_ = context_.storage->OpenDevice(DrivePath(diskNumber).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll);
    if (disk_ == INVALID_HANDLE_VALUE) return Fail(core::tools::kExitInUse, L"the disk cannot be opened for writing");
    number_ = diskNumber;
    sizeBytes_ = guard.Identity().sizeBytes;
    return core::tools::kExitOk;
}

int StickDisk::OpenLocked(int diskNumber) {
    int code = Open(diskNumber);
    // Volumes are locked only when Open succeeded, so a missing or refused disk keeps its code.
    return code != core::tools::kExitOk ? code : LockVolumes();
}

int StickDisk::LockVolumes() {
    std::vector<std::wstring> letters;
    STORAGE_DEVICE_NUMBER number = {};
    // Collects the letters of volumes whose device number equals this disk's number before opening
    // any of them.
    disk::ForEachLetterVolume(*context_.storage, 0, kShareAll, number,
                              [&](const wchar_t* letter, const STORAGE_DEVICE_NUMBER& found) {
                                  if (static_cast<int>(found.DeviceNumber) == number_) letters.emplace_back(letter);
                              });
    for (const std::wstring& letter : letters) {
        HANDLE volume = context_.storage->OpenDevice((L"\\\\.\\" + letter).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll);
        if (volume == INVALID_HANDLE_VALUE) return Fail(core::tools::kExitInUse, letter + L" cannot be opened");
        // The handle is stored before the lock is tried, so a volume that opens but cannot be
        // locked is still closed by ReleaseVolumes or the destructor. On the first failure,
        // volumes already locked stay locked until then.
        locked_.push_back(volume);
        if (!context_.writer->LockVolume(volume) || !context_.writer->DismountVolume(volume))
            return Fail(core::tools::kExitInUse, letter + L" is in use");
    }
    return core::tools::kExitOk;
}

void StickDisk::ReleaseVolumes() {
    for (HANDLE volume : locked_) context_.storage->CloseDevice(volume);
    locked_.clear();
}

bool StickDisk::ReadTable(core::mbr::Table& table, DWORD& signature, int& style) {
    table = core::mbr::Table{};
    // Room for 128 layout entries, although only the first four are kept.
    const DWORD size = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + 128 * sizeof(PARTITION_INFORMATION_EX);
    auto buffer = std::make_unique<BYTE[]>(size);
    if (!context_.storage->GetDriveLayout(disk_, buffer.get(), size)) return false;
    const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(buffer.get());
    style = static_cast<int>(layout->PartitionStyle);
    bool isMbr = style == PARTITION_STYLE_MBR;
    signature = isMbr ? layout->Mbr.Signature : 0;
    // Only an MBR layout fills the table, and then only its first four entries. Any other style
    // leaves all four empty and the signature 0.
    for (DWORD i = 0; isMbr && i < layout->PartitionCount && i < 4; ++i) {
        const PARTITION_INFORMATION_EX& entry = layout->PartitionEntry[i];
        table[i] = core::mbr::Entry{entry.Mbr.PartitionType, entry.Mbr.BootIndicator != FALSE,
                                    static_cast<uint64_t>(entry.StartingOffset.QuadPart),
                                    static_cast<uint64_t>(entry.PartitionLength.QuadPart)};
    }
    return true;
}

bool StickDisk::WriteTable(const core::mbr::Table& table, DWORD signature) {
    // The layout always holds exactly four entries. make_unique zero-fills the buffer, so an empty
    // entry is written as all zeros, with only its style and rewrite flag set.
    const DWORD size = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + 4 * sizeof(PARTITION_INFORMATION_EX);
    auto buffer = std::make_unique<BYTE[]>(size);
    auto* layout = reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(buffer.get());
    layout->PartitionStyle = PARTITION_STYLE_MBR;
    layout->PartitionCount = 4;
    layout->Mbr.Signature = signature;
    for (size_t i = 0; i < 4; ++i) {
        PARTITION_INFORMATION_EX& entry = layout->PartitionEntry[i];
        entry.PartitionStyle = PARTITION_STYLE_MBR;
        entry.RewritePartition = TRUE;
        if (table[i].Empty()) continue;
        entry.StartingOffset.QuadPart = static_cast<LONGLONG>(table[i].offset);
        entry.PartitionLength.QuadPart = static_cast<LONGLONG>(table[i].length);
        entry.Mbr.PartitionType = table[i].type;
        entry.Mbr.BootIndicator = table[i].boot;
        entry.Mbr.RecognizedPartition = TRUE;
        // Counts 512-byte sectors before the partition: an offset of 1048576 gives 2048.
        entry.Mbr.HiddenSectors = static_cast<DWORD>(table[i].offset / 512);
    }
    // The new layout counts as written only if the system also accepted the request to read the
    // disk's properties again.
    return context_.writer->SetDriveLayout(disk_, layout, size) && context_.writer->UpdateProperties(disk_);
}

bool StickDisk::PartitionNumberAt(uint64_t offset, DWORD& number) {
    const DWORD size = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + 128 * sizeof(PARTITION_INFORMATION_EX);
    auto buffer = std::make_unique<BYTE[]>(size);
    if (!context_.storage->GetDriveLayout(disk_, buffer.get(), size)) return false;
    const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(buffer.get());
    for (DWORD i = 0; i < layout->PartitionCount && i < 128; ++i) {
        const PARTITION_INFORMATION_EX& entry = layout->PartitionEntry[i];
        // Entries numbered 0 are skipped; only an exact start offset matches.
        if (entry.PartitionNumber == 0 || static_cast<uint64_t>(entry.StartingOffset.QuadPart) != offset) continue;
        number = entry.PartitionNumber;
        return true;
    }
    return false;
}

bool StickDisk::FindLetter(DWORD partition, std::wstring& letter) {
    STORAGE_DEVICE_NUMBER number = {};
    bool found = false;
    disk::ForEachLetterVolume(*context_.storage, 0, kShareAll, number,
                              [&](const wchar_t* text, const STORAGE_DEVICE_NUMBER& at) {
                                  // Keeps the first volume that matches both this disk and the
                                  // partition number.
                                  if (found || static_cast<int>(at.DeviceNumber) != number_ || at.PartitionNumber != partition)
                                      return;
                                  letter = text;
                                  found = true;
                              });
    return found;
}

std::wstring StickDisk::NextFreeLetter() {
    // Each root such as "E:\" takes four characters with its terminator, so 26 roots need 104,
    // plus the list's final terminator. Passing one less than the array's size keeps a trailing
    // zero in place.
    wchar_t strings[26 * 4 + 2] = {};
    context_.storage->LogicalDriveStrings(26 * 4 + 1, strings);
    std::wstring used;
    // Walks the terminator-separated list and records each root's letter in upper case.
    for (const wchar_t* root = strings; *root; root += wcslen(root) + 1) used += static_cast<wchar_t>(towupper(root[0]));
    // Only D to Y are offered; an empty result means all of them are taken.
    for (wchar_t c = L'D'; c <= L'Y'; ++c)
        if (used.find(c) == std::wstring::npos) return std::wstring{c, L':'};
    return {};
}

bool StickDisk::LetterOf(uint64_t offset, std::wstring& letter) {
    // Up to 20 rounds with 500 ms between them, about 9.5 seconds of waiting in all, since the
    // first round does not sleep.
    for (int attempt = 0; attempt < kLetterTries; ++attempt) {
        if (attempt > 0) Sleep(kLetterWaitMs);
        DWORD partition = 0;
        // A partition the layout does not list yet is retried in the next round.
        if (!PartitionNumberAt(offset, partition)) continue;
        if (FindLetter(partition, letter)) return true;
        std::wstring volume, free = NextFreeLetter();
        if (free.empty() || !platform::FindPartitionVolume(*context_.writer, *context_.storage, static_cast<DWORD>(number_),
                                                           static_cast<LONGLONG>(offset), volume))
            continue;
        // The mount point needs a trailing backslash, as in "F:\"; if mounting fails, the loop
        // tries again.
        if (context_.writer->SetMountPoint((free + L"\\").c_str(), volume.c_str())) {
            letter = free;
            return true;
        }
    }
    return false;
}

}  // namespace tools
