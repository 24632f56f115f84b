// What the write side of the storage does to a simulated machine: new
// layouts, empty disks, formats, letters. Pure edits of the description; the
// simulated storage saves the result and shows the volumes.
#pragma once
#include "platform/simulated/machine_description.h"
#include "platform/storage_writer.h"

#include <functional>
#include <string>

namespace platform::sim {

// Tells whether a folder name (relative to the description) is taken by
// something outside the description, such as an old volume's files.
using FolderTaken = std::function<bool(const std::wstring& folder)>;

// The first letter from D: to Y: that no partition, drive or definition
// holds; empty when all are taken.
std::wstring NextFreeLetter(const Machine& machine);
// A folder name no partition of the machine uses and `taken` refuses.
std::wstring FreshFolder(const Machine& machine, const MachineDisk& disk, DWORD partition, const FolderTaken& taken);

// A partition of a removable disk that old Windows would not mount.
bool HiddenByFirstOnly(const Machine& machine, const MachineDisk& disk, const MachinePartition& part);

// IOCTL_DISK_CREATE_DISK (MBR): no partitions, the given signature.
void MakeEmptyMbrDisk(MachineDisk& disk, DWORD signature);

// IOCTL_DISK_SET_DRIVE_LAYOUT_EX for an MBR layout. An entry with the same
// number, offset and length as before keeps its volume; any other entry is a
// new RAW partition with a fresh empty folder and, when the system would
// mount it, the next free letter. False (last error set) for a layout that
// is not MBR, overlaps, or does not fit the disk.
bool ApplyMbrLayout(Machine& machine, size_t diskIndex, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size,
                    const FolderTaken& taken);

// The system's format: a new empty volume of that kind with the label.
bool FormatPartition(Machine& machine, MachineDisk& disk, MachinePartition& part, FileSystemKind kind,
                     const std::wstring& label, const FolderTaken& taken);

// Volume names of simulated partitions: "\\?\Volume{DDDDDDDD-PPPP-5649-4D00-000000000000}\"
// with the disk and partition numbers in hex. The trailing backslash is
// optional when parsing (CreateFileW takes the name without it).
std::wstring VolumeNameText(DWORD disk, DWORD partition);
bool ParseVolumeName(const std::wstring& name, DWORD& disk, DWORD& partition);

// Whether the system mounts an MBR partition type as a volume.
bool MountableType(BYTE type);
ULONGLONG DiskBytes(const MachineDisk& disk);

}  // namespace platform::sim
