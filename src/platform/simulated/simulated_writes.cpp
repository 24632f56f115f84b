// The write side of the simulated storage: every call edits the machine
// description (machine_edits.h), saves it and shows the volumes again; raw
// sector writes land in one file per disk beside the description, so what is
// written can be read back and compared.
#include "core/md5.h"
#include "platform/simulated/simulated_records.h"
#include "platform/simulated/simulated_storage.h"
#include "base/file_utils.h"

#include <cstring>
#include <cwctype>

namespace platform {

namespace {

// Bytes of MBR boot code, which come before the disk signature at 440 and the partition table at
// 446; writes below this offset rehash the recorded boot code.
const DWORD kBootCodeBytes = 440;

// Sets the thread's last error and yields false, so `return ok || Fail(e)` reports an error only
// when ok is false.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// "E:\" → 'E'; 0 for anything else.
wchar_t RootLetter(const wchar_t* root) {
    // The root must be exactly a letter, a colon and a backslash: "e:\" gives 'E', while "E:" or
    // "E:\dir" give 0.
    if (root == nullptr || wcslen(root) != 3 || root[1] != L':' || root[2] != L'\\') return 0;
    wchar_t c = static_cast<wchar_t>(std::towupper(root[0]));
    return (c >= L'A' && c <= L'Z') ? c : 0;
}

class RawFile {
public:
    RawFile(const std::wstring& path, bool write) {
        // Writing opens or creates the file; reading opens only an existing one, and Read treats a
        // missing file as all zeros.
        handle_ = CreateFileW(path.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, write ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~RawFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Reads what the file has at `offset`; the rest of the buffer is zeros.
    bool Read(ULONGLONG offset, void* buffer, DWORD bytes) {
        std::memset(buffer, 0, bytes);
        if (!Open()) return true;  // nothing written yet
        if (!Seek(offset)) return false;
        DWORD done = 0;
        // A read past the end of the file returns fewer bytes without failing, so the tail keeps
        // the zeros set above; 1024 bytes at offset 512 of a 1000-byte file give 488 bytes of
        // data, then zeros.
        return ReadFile(handle_, buffer, bytes, &done, nullptr) != FALSE;
    }
    bool Write(ULONGLONG offset, const void* buffer, DWORD bytes) {
        DWORD done = 0;
        return Open() && Seek(offset) && WriteFile(handle_, buffer, bytes, &done, nullptr) && done == bytes;
    }

private:
    bool Seek(ULONGLONG offset) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != FALSE;
    }
    HANDLE handle_;
};

}  // namespace

std::wstring SimulatedStorage::VolumeNameOf(DWORD disk, DWORD partition) { return sim::VolumeNameText(disk, partition); }

// A handle opened by letter follows that letter's current meaning. One opened by volume name looks
// for partition volumePartition on disk volumeDisk, skips entries numbered 0, and fails when
// HiddenByFirstOnly hides the partition.
bool SimulatedStorage::ResolveVolume(const Device& device, Letter& out) const {
    if (!device.byName) return ResolveLetter(device.letter, out);
    const sim::MachineDisk* disk = FindDisk(device.volumeDisk);
    for (size_t i = 0; disk != nullptr && i < disk->partitions.size(); ++i) {
        const sim::MachinePartition& part = disk->partitions[i];
        if (part.number != device.volumePartition || part.number == 0) continue;
        if (sim::HiddenByFirstOnly(machine_, *disk, part)) return false;
        out = Letter{};
        // Fills a Letter as if the partition had a letter, taking the drive type from the disk's
        // removable flag and the failure flags from the partition.
        out.type = disk->removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
        out.disk = disk;
        out.partition = &part;
        out.hasDevice = true;
        out.diskNumber = disk->number;
        out.partitionNumber = part.number;
        out.failures = part.failures;
        return true;
    }
    return false;
}

bool SimulatedStorage::EditablePartition(const wchar_t* root, size_t& diskIndex, size_t& partIndex) const {
    Letter found;
    Device device;
    wchar_t letter = RootLetter(root);
    if (letter != 0) {
        device.letter = letter;
    } else if (root == nullptr || !sim::ParseVolumeName(root, device.volumeDisk, device.volumePartition)) {
        return Fail(ERROR_INVALID_NAME);
    } else {
        device.byName = true;
    }
    // A letter with no partition behind it is not editable and reports a missing path.
    if (!ResolveVolume(device, found) || found.partition == nullptr) return Fail(ERROR_PATH_NOT_FOUND);
    diskIndex = static_cast<size_t>(found.disk - machine_.disks.data());
    partIndex = static_cast<size_t>(found.partition - found.disk->partitions.data());
    return true;
}

// Checks in order that the handle is open and names a disk, that it was opened with GENERIC_WRITE,
// and that the disk has no media failure; each check has its own error.
bool SimulatedStorage::WritableDisk(HANDLE device, size_t& diskIndex) const {
    const Device* open = FindDevice(device);
    const sim::MachineDisk* disk = DiskOf(device);
    if (open == nullptr || disk == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_WRITE) == 0) return Fail(ERROR_ACCESS_DENIED);
    if (disk->failures & sim::kFailMedia) return Fail(ERROR_NOT_READY);
    diskIndex = static_cast<size_t>(disk - machine_.disks.data());
    return true;
}

sim::FolderTaken SimulatedStorage::FolderCheck() const {
    std::wstring dir = machineDir_;
    // Captures a copy of the description's folder, so the check tells machine edits whether a
    // folder of that name exists beside the description; with no folder, every name counts as
    // free.
    return [dir](const std::wstring& folder) { return !dir.empty() && IsFolder(dir + L"\\" + folder); };
}

bool SimulatedStorage::Commit() {
    // Volumes are placed again even when saving fails, so the shown folders follow the description
    // in memory; the failure is then reported as ERROR_WRITE_FAULT.
    bool saved = Save();
    PlaceVolumes();
    return saved || Fail(ERROR_WRITE_FAULT);
}

std::wstring SimulatedStorage::SectorsFile(DWORD disk) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const sim::MachineDisk* found = FindDisk(disk);
    if (found == nullptr || found->sectorsFile.empty() || machineDir_.empty()) return {};
    return machineDir_ + L"\\" + found->sectorsFile;
}

bool SimulatedStorage::SetArea(DWORD disk, const sim::MachineArea& area) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Reloads first, so a change another program made to the description is kept rather than
    // overwritten by the save in Commit.
    ReloadIfChanged();
    for (sim::MachineDisk& found : machine_.disks) {
        if (found.number != disk) continue;
        found.area = area;
        return Commit();
    }
    return Fail(ERROR_FILE_NOT_FOUND);
}

bool SimulatedStorage::SectorIo(HANDLE device, ULONGLONG offset, DWORD bytes, bool write, size_t& diskIndex) {
    // Reads need only a handle that names a disk; writes also need write access and an intact
    // medium.
    if (write) {
        if (!WritableDisk(device, diskIndex)) return false;
    } else {
        const sim::MachineDisk* disk = DiskOf(device);
        if (disk == nullptr) return Fail(ERROR_INVALID_HANDLE);
        diskIndex = static_cast<size_t>(disk - machine_.disks.data());
    }
    const sim::MachineDisk& disk = machine_.disks[diskIndex];
    if (disk.failures & (sim::kFailMedia | sim::kFailRead)) return Fail(ERROR_NOT_READY);
    // A disk without a sector size counts 512 bytes per sector. Offset and length must both be
    // whole sectors, so offset 512 on a disk with 4096-byte sectors fails with
    // ERROR_INVALID_PARAMETER.
    DWORD sector = disk.bytesPerSector ? disk.bytesPerSector : 512;
    if (offset % sector != 0 || bytes % sector != 0) return Fail(ERROR_INVALID_PARAMETER);
    // The range must end within DiskBytes: reading the last sector exactly fits, and one sector
    // more gives ERROR_SECTOR_NOT_FOUND.
    if (offset + bytes > sim::DiskBytes(disk)) return Fail(ERROR_SECTOR_NOT_FOUND);
    return true;
}

bool SimulatedStorage::ReadSectors(HANDLE device, ULONGLONG offset, void* buffer, DWORD bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t index = 0;
    if (buffer == nullptr || !SectorIo(device, offset, bytes, false, index)) return false;
    const sim::MachineDisk& disk = machine_.disks[index];
    // Sectors never written read as zeros, because Read zero-fills the buffer and treats a missing
    // file as empty.
    RawFile file(SectorsFile(disk.number), false);
    if (!file.Read(offset, buffer, bytes)) return Fail(ERROR_READ_FAULT);
    // Unless the disk is raw or its table came from a raw write, bytes 440 to 511 are replaced by
    // the ones generated from the description, while the boot code stays as written.
    if (offset == 0 && bytes >= 512 && disk.style != PARTITION_STYLE_RAW && !disk.rawTable) {
        BYTE first[512];
        sim::WriteFirstSector(disk, first);  // the table always follows the layout
        std::memcpy(static_cast<BYTE*>(buffer) + kBootCodeBytes, first + kBootCodeBytes, 512 - kBootCodeBytes);
    }
    return true;
}

bool SimulatedStorage::WriteSectors(HANDLE device, ULONGLONG offset, const void* buffer, DWORD bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    size_t index = 0;
    if (buffer == nullptr || !SectorIo(device, offset, bytes, true, index)) return false;
    sim::MachineDisk& disk = machine_.disks[index];
    // Raw writes need a description on disk to keep the sectors file beside; a machine set only in
    // memory gets ERROR_NOT_READY.
    if (machineDir_.empty()) return Fail(ERROR_NOT_READY);
    if (disk.sectorsFile.empty()) {
        // The first write to a disk names its file sectors\diskN.bin and records that name in the
        // description, which Commit then saves.
        disk.sectorsFile = L"sectors\\disk" + std::to_wstring(disk.number) + L".bin";
        CreateFolderTree(machineDir_ + L"\\sectors");
    }
    RawFile file(machineDir_ + L"\\" + disk.sectorsFile, true);
    if (!file.Write(offset, buffer, bytes)) return Fail(ERROR_WRITE_FAULT);
    // Any write starting in the boot code area rehashes the code from the file, read after the
    // write.
    if (offset < kBootCodeBytes) NoteBootCode(disk);
    // A write covering the whole first sector may bring a new table, which is taken from the
    // buffer.
    if (offset == 0 && bytes >= 512) AdoptWrittenTable(index, static_cast<const BYTE*>(buffer));
    return Commit();
}

// A disk image written raw brings its own table: the system reads it as
// the disk's layout, as Windows does once the write is done.
void SimulatedStorage::AdoptWrittenTable(size_t index, const BYTE* sector) {
    // Only a sector ending in the MBR signature 0x55 0xAA is read as a table; otherwise the layout
    // is left as it is.
    if (sector[510] != 0x55 || sector[511] != 0xAA) return;
    const DWORD header = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
    std::vector<BYTE> bytes(header + 4 * sizeof(PARTITION_INFORMATION_EX), 0);
    auto* layout = reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(bytes.data());
    layout->PartitionStyle = PARTITION_STYLE_MBR;
    layout->PartitionCount = 4;
    std::memcpy(&layout->Mbr.Signature, sector + 440, 4);
    for (int i = 0; i < 4; ++i) {
        // Each 16-byte entry holds the boot flag at 0, the type at 4, the first sector at 8 and
        // the sector count at 12. Sectors count as 512 bytes, so first 2048 and count 204800 give
        // offset 1 MiB and length 100 MiB.
        const BYTE* raw = sector + 446 + 16 * i;
        DWORD first = 0, count = 0;
        std::memcpy(&first, raw + 8, 4);
        std::memcpy(&count, raw + 12, 4);
        PARTITION_INFORMATION_EX& entry = layout->PartitionEntry[i];
        entry.PartitionStyle = PARTITION_STYLE_MBR;
        entry.StartingOffset.QuadPart = static_cast<LONGLONG>(first) * 512;
        entry.PartitionLength.QuadPart = static_cast<LONGLONG>(count) * 512;
        entry.Mbr.PartitionType = raw[4];
        entry.Mbr.BootIndicator = raw[0] == 0x80;
    }
    // Only when ApplyMbrLayout accepts the table is the disk marked rawTable, which stops
    // ReadSectors overlaying the table generated from the layout.
    if (sim::ApplyMbrLayout(machine_, index, layout, static_cast<DWORD>(bytes.size()), FolderCheck()))
        machine_.disks[index].rawTable = true;
}

void SimulatedStorage::NoteBootCode(sim::MachineDisk& disk) {
    BYTE code[kBootCodeBytes];
    RawFile file(machineDir_ + L"\\" + disk.sectorsFile, false);
    file.Read(0, code, kBootCodeBytes);
    bool blank = true;
    for (BYTE b : code) blank = blank && b == 0;
    // An all-zero boot area records an empty string, anything else the MD5 hex of its 440 bytes.
    std::string hex = blank ? std::string() : core::Md5::HexOf(code, kBootCodeBytes);
    disk.bootCode.assign(hex.begin(), hex.end());
}

void SimulatedStorage::OverlayBootCode(const sim::MachineDisk& disk, BYTE (&sector)[512]) const {
    // Does nothing for a disk never written to or for a machine with no file; a sectors file that
    // is named but missing overlays zeros, since Read returns zeros for it.
    if (disk.sectorsFile.empty() || machineDir_.empty()) return;
    BYTE code[kBootCodeBytes];
    RawFile file(machineDir_ + L"\\" + disk.sectorsFile, false);
    if (file.Read(0, code, kBootCodeBytes)) std::memcpy(sector, code, kBootCodeBytes);
}

bool SimulatedStorage::LockVolume(HANDLE volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Device* open = FindDevice(volume);
    Letter found;
    if (open == nullptr || !open->volume || !ResolveVolume(*open, found)) return Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_WRITE) == 0) return Fail(ERROR_ACCESS_DENIED);
    // A volume flagged kFailVolumeLock refuses the lock as if in use, even with write access.
    if (found.failures & sim::kFailVolumeLock) return Fail(ERROR_ACCESS_DENIED);
    return true;
}

bool SimulatedStorage::DismountVolume(HANDLE volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Device* open = FindDevice(volume);
    Letter found;
    if (open == nullptr || !open->volume || !ResolveVolume(*open, found)) return Fail(ERROR_INVALID_HANDLE);
    return (open->access & GENERIC_WRITE) != 0 || Fail(ERROR_ACCESS_DENIED);
}

bool SimulatedStorage::VolumeDiskExtents(HANDLE volume, void* buffer, DWORD bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Device* open = FindDevice(volume);
    Letter found;
    if (open == nullptr || !open->volume || !ResolveVolume(*open, found)) return Fail(ERROR_INVALID_HANDLE);
    // A letter with no partition behind it has no extent; the answer is always a single extent
    // spanning the whole partition.
    if (found.partition == nullptr || (found.failures & sim::kFailVolumeNumber)) return Fail(ERROR_INVALID_FUNCTION);
    if (buffer == nullptr || bufferSize < sizeof(VOLUME_DISK_EXTENTS)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    VOLUME_DISK_EXTENTS extents = {};
    extents.NumberOfDiskExtents = 1;
    extents.Extents[0].DiskNumber = found.diskNumber;
    extents.Extents[0].StartingOffset.QuadPart = found.partition->offset;
    extents.Extents[0].ExtentLength.QuadPart = found.partition->length;
    std::memcpy(buffer, &extents, sizeof(extents));
    return true;
}

bool SimulatedStorage::CreateMbrDisk(HANDLE device, DWORD signature) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    size_t index = 0;
    if (!WritableDisk(device, index)) return false;
    sim::MakeEmptyMbrDisk(machine_.disks[index], signature);
    // Clearing rawTable makes reads of sector 0 show the table of the new empty layout again.
    machine_.disks[index].rawTable = false;
    return Commit();
}

bool SimulatedStorage::SetDriveLayout(HANDLE device, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    size_t index = 0;
    if (!WritableDisk(device, index)) return false;
    // A layout that ApplyMbrLayout rejects returns false before anything is saved.
    if (!sim::ApplyMbrLayout(machine_, index, layout, size, FolderCheck())) return false;
    machine_.disks[index].rawTable = false;
    return Commit();
}

bool SimulatedStorage::UpdateProperties(HANDLE device) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t index = 0;
    return WritableDisk(device, index);
}

bool SimulatedStorage::FormatVolume(const wchar_t* root, FileSystemKind kind, const wchar_t* label, bool,
                                    DWORD clusterBytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    size_t diskIndex = 0, partIndex = 0;
    if (!EditablePartition(root, diskIndex, partIndex)) return false;
    // The cluster size must be zero or a power of two: 4096 passes, and 3000 fails with
    // ERROR_INVALID_PARAMETER.
    if (clusterBytes & (clusterBytes - 1)) return Fail(ERROR_INVALID_PARAMETER);
    sim::MachineDisk& disk = machine_.disks[diskIndex];
    sim::MachinePartition& part = disk.partitions[partIndex];
    if (part.failures & sim::kFailVolumeLock) return Fail(ERROR_ACCESS_DENIED);  // in use
    if (!sim::FormatPartition(machine_, disk, part, kind, label ? label : L"", FolderCheck())) return false;
    return Commit();
}

bool SimulatedStorage::SetLabel(const wchar_t* root, const wchar_t* label) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    size_t diskIndex = 0, partIndex = 0;
    if (!EditablePartition(root, diskIndex, partIndex)) return false;
    sim::MachinePartition& part = machine_.disks[diskIndex].partitions[partIndex];
    std::wstring text = label ? label : L"";
    // A partition without a file system has no label to set; NTFS labels may then have 32
    // characters and any other file system 11, so a 12-character label on FAT fails.
    if (part.fileSystem.empty()) return Fail(ERROR_UNRECOGNIZED_VOLUME);
    if (text.size() > (part.fileSystem == L"NTFS" ? 32u : 11u)) return Fail(ERROR_LABEL_TOO_LONG);
    part.label = text;
    return Commit();
}

// The partition the description marks `system = 1`, by its volume name.
bool SimulatedStorage::SystemPartitionPath(std::wstring& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    for (const sim::MachineDisk& disk : machine_.disks)
        for (const sim::MachinePartition& part : disk.partitions) {
            // The first partition flagged system, in disk order and then partition order, is
            // taken; partitions numbered 0 are never used.
            if (!part.system || part.number == 0) continue;
            path = sim::VolumeNameText(disk.number, part.number);
            path.pop_back();  // the device, not its root folder
            return true;
        }
    return false;
}

bool SimulatedStorage::VolumeNames(std::vector<std::wstring>& names) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    names.clear();
    for (const sim::MachineDisk& disk : machine_.disks)
        for (const sim::MachinePartition& part : disk.partitions) {
            if (part.number == 0 || sim::HiddenByFirstOnly(machine_, disk, part)) continue;
            // Unnumbered and hidden partitions are left out, and on MBR disks so are types that
            // are not mountable; other partition styles list every numbered, visible partition.
            if (disk.style == PARTITION_STYLE_MBR && !sim::MountableType(part.mbrType)) continue;
            names.push_back(sim::VolumeNameText(disk.number, part.number));
        }
    return true;
}

bool SimulatedStorage::SetMountPoint(const wchar_t* mountPoint, const wchar_t* volumeName) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    wchar_t letter = RootLetter(mountPoint);
    size_t diskIndex = 0, partIndex = 0;
    // The mount point must be a letter root, and the volume must be given by volume name rather
    // than by another letter root.
    if (letter == 0 || volumeName == nullptr || RootLetter(volumeName) != 0) return Fail(ERROR_INVALID_PARAMETER);
    if (!sim::VolumePlacement::IsPlaceableLetter(letter)) return Fail(ERROR_ACCESS_DENIED);
    Letter existing;
    // A letter that already resolves to anything is taken and reports ERROR_DIR_NOT_EMPTY.
    if (ResolveLetter(letter, existing)) return Fail(ERROR_DIR_NOT_EMPTY);
    if (!EditablePartition(volumeName, diskIndex, partIndex)) return false;
    sim::MachinePartition& part = machine_.disks[diskIndex].partitions[partIndex];
    if (!part.letter.empty()) return Fail(ERROR_INVALID_PARAMETER);  // one letter per volume
    // Stored as "E:"; Commit then places the volumes again from the edited description.
    part.letter = std::wstring{letter, L':'};
    return Commit();
}

bool SimulatedStorage::DeleteMountPoint(const wchar_t* mountPoint) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    size_t diskIndex = 0, partIndex = 0;
    // Only letter roots are accepted; the letter is cleared from its partition, and Commit then
    // places the volumes again without it.
    if (RootLetter(mountPoint) == 0) return Fail(ERROR_INVALID_PARAMETER);
    if (!EditablePartition(mountPoint, diskIndex, partIndex)) return false;
    machine_.disks[diskIndex].partitions[partIndex].letter.clear();
    return Commit();
}

}  // namespace platform
