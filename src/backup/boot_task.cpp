/*
 * Prepares the next start into the pre-boot image and takes it back. SplitImagePath turns the
 * image path into drive, folder and name. FindBootPartitions picks from the scanner's partition
 * summary the partitions the firmware may start, and CopyImageForBooting puts digest-checked
 * copies of the image on the system drive. PrepareVevOreBoot arms an entry on each boot partition;
 * Disarm later unwinds the armed entries and menu edits newest first, deletes the made files and
 * the task file, and unmounts the temporary letters. InstallLocalBootEntry and
 * RemoveLocalBootEntry handle the kept copy, its entry on the system disk and the stamp file, and
 * each unmounts the letters it mounted before returning.
 */
#include "backup/boot_task.h"

#include "platform/own_folder.h"
#include "platform/platform.h"
#include "base/digest_helper.h"
#include "base/file_utils.h"
#include "base/text_store.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Records with this bus type are refused by IsBootPartition, whatever their partition style.
constexpr int kUsbBus = 7;
// The MBR partition type that, under UEFI firmware, lets an MBR partition hold a GPT-style store.
constexpr BYTE kMbrEfiSystemType = 0xEF;

}  // namespace

// The scanner is held by reference and must outlive the task, while the inputs are copied. The
// runner and system may be left empty; with no system, Now falls back to the current platform.
BootTask::BootTask(DiskScanner& disks, const BootTaskInputs& inputs, BootToolRunner runner, platform::System* system)
    : disks_(disks), in_(inputs), runner_(std::move(runner)), system_(system) {}

void BootTask::SplitImagePath(const std::wstring& path) {
    std::wstring full = path;
    // A path whose second character is not a colon has no drive, so it is taken as relative to the
    // input image folder.
    if (full.size() < 2 || full[1] != L':') full = in_.imageDir + GetText(lit::kPreSeparator) + full;
    wchar_t drive[_MAX_DRIVE] = {}, folder[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, extension[_MAX_EXT] = {};
    // If the split fails, all three parts are cleared rather than left over from an earlier path.
    if (_wsplitpath_s(full.c_str(), drive, _MAX_DRIVE, folder, _MAX_DIR, name, _MAX_FNAME, extension, _MAX_EXT) != 0) {
        imageDrive.clear();
        imageDir.clear();
        imageName.clear();
        return;
    }
    // Slashes are stripped at both ends so that callers can join drive, folder and name with one
    // separator each. For example, "D:\a\b\pe.wim" gives drive "D:", folder "a\b" and name
    // "pe.wim".
    std::wstring dir = folder;
    while (!dir.empty() && dir.back() == L'\\') dir.pop_back();
    while (!dir.empty() && dir.back() == L'/') dir.pop_back();
    while (!dir.empty() && dir.front() == L'\\') dir.erase(0, 1);
    while (!dir.empty() && dir.front() == L'/') dir.erase(0, 1);
    imageDrive = drive;
    imageDir = dir;
    imageName = std::wstring(name) + extension;
}

// style is written as soon as the record's style is known, even on paths that then return false,
// so callers read it only after a true result.
bool BootTask::IsBootPartition(const total_partition_info& record, core::BootStyle& style) const {
    // USB disks, partitions without a letter, and letters whose root is not a folder are never
    // boot partitions.
    if (record.busType == kUsbBus || record.letter == GetText(lit::kNone)) return false;
    if (!IsFolder(record.letter + GetText(lit::kPreSeparator))) return false;
    // Style 1 is GPT: only the partition whose type name matches the configured GPT type
    // qualifies.
    if (record.partitionStyle == 1) {
        style = core::BootStyle::kGpt;
        return record.typeName == DiskScanner::GptTypeName(GetText(lit::kDiskGptGuid1));
    }
    // Any style other than 0 or 1 is refused.
    if (record.partitionStyle != 0) return false;
    // UEFI firmware starting an MBR disk reads the store on its EFI system
    // partition, where a GPT disk would keep it.
    if (in_.uefiFirmware && record.typeName == DiskScanner::MbrTypeName(kMbrEfiSystemType)) {
        style = core::BootStyle::kGpt;
        return true;
    }
    // Otherwise an MBR partition qualifies only when its id text marks it active.
    style = core::BootStyle::kMbr;
    return record.idText == GetText(lit::kDiskActive);
}

std::vector<BootPartition> BootTask::FindBootPartitions() const {
    std::vector<BootPartition> found;
    for (size_t i = 0; i < disks_.totalPartitions.size(); ++i) {
        const total_partition_info& record = disks_.totalPartitions[i];
        BootPartition partition;
        if (!IsBootPartition(record, partition.style)) continue;
        // The summary index is kept so that OnSystemDisk can find the record again.
        partition.index = i;
        partition.letter = record.letter;
        partition.store = record.letter + GetText(partition.style == core::BootStyle::kGpt ? lit::kPreStoreGpt
                                                                                           : lit::kPreStoreMbr);
        found.push_back(partition);
    }
    return found;
}

bool BootTask::OnSystemDisk(size_t index) const {
    const auto& all = disks_.totalPartitions;
    // The answer is false when the system index is unset (-1) or outside the summary. For example,
    // with system index 3 on disk 0, every partition on disk 0 counts.
    if (in_.systemPartitionIndex < 0 || static_cast<size_t>(in_.systemPartitionIndex) >= all.size()) return false;
    return index < all.size() && all[index].diskNumber == all[in_.systemPartitionIndex].diskNumber;
}

// The pointer points into `partitions`, so that vector must outlive it. The result is null when no
// partition is on the system disk.
const BootPartition* BootTask::FirstOnSystemDisk(const std::vector<BootPartition>& partitions) const {
    for (const BootPartition& partition : partitions)
        if (OnSystemDisk(partition.index)) return &partition;
    return nullptr;
}

int BootTask::PrepareVevOreBoot() {
    // The letters mounted here stay mounted after return; Disarm unmounts them.
    disks_.MountLetterlessPartitions();
    const std::wstring separator = GetText(lit::kPreSeparator);
    bool systemCopyPresent = false;
    // Copies of the image are made on the system drive only at folder stage 2.
    if (in_.imageFolderStage == 2) {
        const std::wstring image = imageDrive + separator + imageDir + separator + imageName;
        // This run's copy goes again when the run is taken back.
        const std::wstring runCopy = in_.systemDrive + GetText(lit::kPreFolderA) + imageName;
        // The run copy is recorded for Disarm only when it matches the source.
        if (CopyImageForBooting(image, runCopy)) madeFiles_.push_back(runCopy);
        // The kept copy is started next on the system disk: only as the
        // image just checked.
        const std::wstring kept = in_.systemDrive + GetText(lit::kPreFolderB) + imageName;
        // FileExists is checked first, so the kept copy is refreshed only if it is already there
        // and never created here.
        systemCopyPresent = FileExists(kept) && CopyImageForBooting(image, kept);
    }
    int armed = 0;
    for (const BootPartition& partition : FindBootPartitions()) {
        // A stop ends the loop, and the method then returns zero whatever was armed before it.
        if (Stopped()) break;
        Note(GetText(lit::kPreJournalPartition) + partition.letter + L" " +
             GetText(partition.style == core::BootStyle::kGpt ? lit::kPreJournalGpt : lit::kPreJournalMbr) + L" " +
             partition.store);
        bool menuEntry = false;
        // INI menu entries go only on partitions of the system disk.
        if (in_.iniBootMenu && OnSystemDisk(partition.index)) menuEntry = AddIniBootEntry(partition.letter, false);
        bool entry = AddImageBootEntry(partition);
        // A partition counts once, even when both its image entry and its menu entry succeed.
        if (entry || menuEntry) ++armed;
        // Whether the system-copy entry succeeds does not change the count.
        if (systemCopyPresent && OnSystemDisk(partition.index)) AddSystemCopyBootEntry(partition, false, false);
    }
    return Stopped() ? 0 : armed;
}

void BootTask::Disarm() {
    // Newest first, as a stack is unwound.
    while (!armed_.empty()) TakeBack(armed_.back());
    // Menus are restored in reverse, so when one letter was edited twice, its earliest saved
    // default is the one written back last.
    for (auto menu = menus_.rbegin(); menu != menus_.rend(); ++menu)
        RemoveIniBootEntry(menu->letter, menu->replacedDefault ? &menu->oldDefault : nullptr);
    menus_.clear();
    for (const std::wstring& file : madeFiles_) DeleteFileForced(file.c_str());
    madeFiles_.clear();
    RemoveTaskFile();
    disks_.UnmountTemporaryLetters();
}

bool BootTask::IniMenuLoaderPresent() const { return FileExists(in_.workDir + GetText(lit::kPreIniLoader)); }

// The stamp says the entry is installed: it is written only once an entry
// that starts the image is in place.
bool BootTask::InstallLocalBootEntry() {
    disks_.MountLetterlessPartitions();
    const std::wstring separator = GetText(lit::kPreSeparator);
    // Without a matching kept copy nothing is added, and the letters are unmounted before the
    // method returns false.
    if (!CopyImageForBooting(imageDrive + separator + imageDir + separator + imageName,
                             in_.systemDrive + GetText(lit::kPreFolderB) + imageName)) {
        disks_.UnmountTemporaryLetters();
        return false;
    }
    bool added = false;
    std::vector<BootPartition> partitions = FindBootPartitions();
    // Only the first boot partition on the system disk gets the entries.
    if (const BootPartition* first = FirstOnSystemDisk(partitions)) {
        const bool menuEntry = in_.iniBootMenu && AddIniBootEntry(first->letter, true);
        // The system-copy call comes before `||`, so it runs even when the menu entry succeeded.
        added = AddSystemCopyBootEntry(*first, true, true) || menuEntry;
    }
    disks_.UnmountTemporaryLetters();
    // The copy is kept only for an entry that starts it.
    if (!added) DeleteFileForced((in_.systemDrive + GetText(lit::kPreFolderB) + imageName).c_str());
    // The stamp is written only when an entry was added. If writing the stamp fails, the method
    // returns false while the entry and copy stay.
    return added && WriteLocalStamp();
}

bool BootTask::WriteLocalStamp() {
    std::wstring stamp = in_.systemDrive + GetText(lit::kPreStampName);
    // Mode "w" overwrites any earlier stamp.
    FILE* file = _wfopen(stamp.c_str(), L"w");
    if (!file) return false;
    SYSTEMTIME now = Now();
    const bool written =
        fwprintf(file, GetText(lit::kPreStampFormat), now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute) > 0;
    // fclose is evaluated first, so the file is closed even when the write failed.
    return fclose(file) == 0 && written;
}

void BootTask::RemoveLocalBootEntry() {
    disks_.MountLetterlessPartitions();
    // The copy's name comes from imageName, so SplitImagePath must have been given the same image
    // that was installed.
    DeleteFileForced((in_.systemDrive + GetText(lit::kPreFolderB) + imageName).c_str());
    DeleteFileForced((in_.systemDrive + GetText(lit::kPreStampName)).c_str());
    std::vector<BootPartition> partitions = FindBootPartitions();
    if (const BootPartition* first = FirstOnSystemDisk(partitions)) {
        if (in_.iniBootMenu) RemoveIniBootEntry(first->letter);
        RemoveBootEntries(*first);
    }
    disks_.UnmountTemporaryLetters();
}

std::wstring BootTask::ToolPath() const { return in_.workDir + GetText(lit::kPreToolName); }

SYSTEMTIME BootTask::Now() const {
    // An injected system is used first, then the current platform's system, then the Win32 clock.
    platform::System* system = system_ ? system_ : platform::Current().system;
    SYSTEMTIME now = {};
    if (system) now = system->LocalTime();
    else GetLocalTime(&now);
    return now;
}

std::wstring BootTask::TimeText(const char* format) const {
    SYSTEMTIME now = Now();
    wchar_t text[64];
    // The format key's pattern receives month, day, hour and minute, in that order.
    swprintf(text, 64, GetText(format), now.wMonth, now.wDay, now.wHour, now.wMinute);
    return text;
}

int BootTask::CopyFile(const std::wstring& source, const std::wstring& target, bool noOverwrite) {
    // When a copier is set (a dry run), it alone answers and nothing is journaled.
    if (copier_) return copier_(source, target, noOverwrite);
    int result = CopyFileTo(source, target, noOverwrite);
    // Only a result of 1 (copied) is journaled.
    if (result == 1) Note(GetText(lit::kPreJournalCopy) + source + GetText(lit::kPreJournalArrow) + target);
    return result;
}

bool BootTask::SameDigest(const std::wstring& a, const std::wstring& b) {
    DigestHelper first, second;
    first.filePath = a;
    second.filePath = b;
    const std::wstring digest = first.Compute();
    // An empty digest for the first file gives false, even if the second file's digest is also
    // empty.
    return !digest.empty() && digest == second.Compute();
}

// A copy that is booted must be the file that was checked: the copy, new or
// left there before, is compared with its source, and one that differs is
// replaced once, then deleted.
bool BootTask::CopyImageForBooting(const std::wstring& source, const std::wstring& target) {
    // The folder is ours alone first: a junction or a folder others may
    // write to is put aside.
    if (!platform::EnsureOwnFolder(ParentFolder(target), system_)) {
        Note(GetText(lit::kPreJournalFolderRefused) + ParentFolder(target));
        return false;
    }
    // The first copy does not overwrite, so a copy already there is kept if its digest matches.
    CopyFile(source, target, true);
    if (SameDigest(source, target)) return true;
    DeleteFileForced(target.c_str());
    CopyFile(source, target, false);
    if (SameDigest(source, target)) return true;
    // A copy that still differs after the second try is removed, so that no unchecked image is
    // left to boot.
    DeleteFileForced(target.c_str());
    Note(GetText(lit::kPreJournalCopyDiffers) + target);
    return false;
}

void BootTask::Note(const std::wstring& line) const {
    // Lines are dropped when no journal is set.
    if (journal_) journal_(line);
}
