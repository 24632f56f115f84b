// The storage stack's write side, for our disk tools and the stick jobs.
// Handles come from Storage::OpenDevice (volumes as \\.\X:, disks as
// \\.\PhysicalDriveN or their interface path), opened with write access.
// Every method is one call of the Windows storage API unless it says
// otherwise; failures leave the system's last error set.
#pragma once
#include <windows.h>
#include <winioctl.h>

#include <string>
#include <vector>

namespace platform {

enum class FileSystemKind { Fat32, ExFat, Ntfs };

class StorageWriter {
public:
    virtual ~StorageWriter() = default;

    // FSCTL_LOCK_VOLUME and FSCTL_DISMOUNT_VOLUME on an open volume.
    virtual bool LockVolume(HANDLE volume) = 0;
    virtual bool DismountVolume(HANDLE volume) = 0;
    // IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: a VOLUME_DISK_EXTENTS record.
    virtual bool VolumeDiskExtents(HANDLE volume, void* buffer, DWORD bufferSize) = 0;

    // IOCTL_DISK_CREATE_DISK: an empty MBR disk with this signature.
    virtual bool CreateMbrDisk(HANDLE disk, DWORD signature) = 0;
    // IOCTL_DISK_SET_DRIVE_LAYOUT_EX with a DRIVE_LAYOUT_INFORMATION_EX and
    // its entries (`size` bytes in all).
    virtual bool SetDriveLayout(HANDLE disk, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size) = 0;
    // IOCTL_DISK_UPDATE_PROPERTIES: the system reads the new layout.
    virtual bool UpdateProperties(HANDLE disk) = 0;

    // Whole sectors at a byte offset that is a multiple of the sector size.
    virtual bool ReadSectors(HANDLE disk, ULONGLONG offset, void* buffer, DWORD bytes) = 0;
    virtual bool WriteSectors(HANDLE disk, ULONGLONG offset, const void* buffer, DWORD bytes) = 0;

    // The system's format function on a root ("E:\" or a volume name with
    // its trailing backslash). `clusterBytes` 0 takes the default.
    virtual bool FormatVolume(const wchar_t* root, FileSystemKind kind, const wchar_t* label, bool quick,
                              DWORD clusterBytes) = 0;
    // SetVolumeLabelW.
    virtual bool SetLabel(const wchar_t* root, const wchar_t* label) = 0;

    // Volume names ("\\?\Volume{...}\") of every volume the system knows
    // (FindFirstVolumeW / FindNextVolumeW).
    virtual bool VolumeNames(std::vector<std::wstring>& names) = 0;
    // SetVolumeMountPointW / DeleteVolumeMountPointW; mount point "E:\".
    virtual bool SetMountPoint(const wchar_t* mountPoint, const wchar_t* volumeName) = 0;
    virtual bool DeleteMountPoint(const wchar_t* mountPoint) = 0;
};

// The volume name of the partition that starts at `offset` on disk
// `diskNumber`: the volume whose disk extents start there. Built on the calls
// above, so it works the same on both machines.
bool FindPartitionVolume(StorageWriter& writer, class Storage& storage, DWORD diskNumber, LONGLONG offset,
                         std::wstring& volumeName);

}  // namespace platform
