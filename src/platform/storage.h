// The storage stack as the disk model and the USB maker see it. Every method
// is one call of the Windows storage API; buffers are the API's own binary
// records (winioctl.h), sized by the caller, so the code that reads them is
// the same on the real and on the simulated machine.
#pragma once
#include <windows.h>
#include <setupapi.h>
#include <winioctl.h>

#include <string>

namespace platform {

class Storage {
public:
    virtual ~Storage() = default;

    // Present device interfaces of the disk class (SetupDiGetClassDevsW with
    // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE); INVALID_HANDLE_VALUE when the
    // set cannot be created.
    virtual HDEVINFO OpenDiskInterfaces() = 0;
    // Interface number `index` of the set and its detail (device path) into
    // `detail`, whose cbSize the caller has set; false past the last
    // interface or when either call fails.
    virtual bool GetDiskInterfaceDetail(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                        DWORD detailSize) = 0;
    virtual void CloseDiskInterfaces(HDEVINFO set) = 0;

    // CreateFileW(path, access, share, no security, OPEN_EXISTING, 0, none);
    // INVALID_HANDLE_VALUE on failure. Paths are device-interface paths,
    // \\.\X: volumes and \\.\PhysicalDriveN disks.
    virtual HANDLE OpenDevice(const wchar_t* path, DWORD access, DWORD share) = 0;
    virtual void CloseDevice(HANDLE device) = 0;

    // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty, PropertyStandardQuery:
    // a STORAGE_DEVICE_DESCRIPTOR with its texts into `buffer`.
    virtual bool QueryDeviceDescriptor(HANDLE device, void* buffer, DWORD bufferSize) = 0;
    // IOCTL_STORAGE_GET_MEDIA_TYPES_EX: a GET_MEDIA_TYPES record.
    virtual bool GetMediaTypes(HANDLE device, void* buffer, DWORD bufferSize) = 0;
    // IOCTL_STORAGE_GET_DEVICE_NUMBER, for disks and volumes alike.
    virtual bool GetDeviceNumber(HANDLE device, STORAGE_DEVICE_NUMBER* number) = 0;
    // IOCTL_DISK_GET_DRIVE_LAYOUT_EX: a DRIVE_LAYOUT_INFORMATION_EX with its
    // partition entries.
    virtual bool GetDriveLayout(HANDLE device, void* buffer, DWORD bufferSize) = 0;
    // The first 512 bytes of a disk opened through \\.\PhysicalDriveN.
    virtual bool ReadFirstSector(HANDLE device, BYTE (&sector)[512]) = 0;

    // GetLogicalDriveStringsW: the length written, or the length needed
    // (terminator included) when `length` is too small; 0 on failure.
    virtual DWORD LogicalDriveStrings(DWORD length, wchar_t* buffer) = 0;
    // GetDriveTypeW of a root such as "E:\".
    virtual UINT DriveType(const wchar_t* root) = 0;
    // GetVolumeInformationW of a root: label and file-system name only.
    virtual bool VolumeInformation(const wchar_t* root, wchar_t* label, DWORD labelLength, wchar_t* fileSystem,
                                   DWORD fileSystemLength) = 0;
    // GetDiskFreeSpaceExW of a root: the free bytes available to the caller.
    virtual bool FreeBytesAvailable(const wchar_t* root, ULONGLONG* freeBytes) = 0;
    // DefineDosDeviceW: defines or (with DDD_REMOVE_DEFINITION) removes a
    // drive letter such as "E:".
    virtual bool DefineDosName(DWORD flags, const wchar_t* deviceName, const wchar_t* targetPath) = 0;
    // The volume the firmware started the running Windows from (its boot or
    // EFI system partition) as a path OpenDevice takes; false when Windows
    // does not say.
    virtual bool SystemPartitionPath(std::wstring& path) = 0;
};

}  // namespace platform
