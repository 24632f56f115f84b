// The real storage stack behind platform::Storage.
#pragma once
#include "platform/storage.h"

namespace platform {

// The concrete Storage for the real machine. It declares no fields, and each override forwards to
// one Windows call in win32_storage.cpp. Callers that hold the Storage interface run the same
// parsing code here as they do against a simulated stack.
class Win32Storage : public Storage {
public:
    // The set returned here must be released with CloseDiskInterfaces once GetDiskInterfaceDetail
    // has walked it.
    HDEVINFO OpenDiskInterfaces() override;
    bool SystemPartitionPath(std::wstring& path) override;
    bool GetDiskInterfaceDetail(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                DWORD detailSize) override;
    void CloseDiskInterfaces(HDEVINFO set) override;
    // Each handle from OpenDevice is closed with CloseDevice.
    HANDLE OpenDevice(const wchar_t* path, DWORD access, DWORD share) override;
    void CloseDevice(HANDLE device) override;
    bool QueryDeviceDescriptor(HANDLE device, void* buffer, DWORD bufferSize) override;
    bool GetMediaTypes(HANDLE device, void* buffer, DWORD bufferSize) override;
    bool GetDeviceNumber(HANDLE device, STORAGE_DEVICE_NUMBER* number) override;
    bool GetDriveLayout(HANDLE device, void* buffer, DWORD bufferSize) override;
    // Moves the handle's file pointer to offset zero before reading.
    bool ReadFirstSector(HANDLE device, BYTE (&sector)[512]) override;
    // Callers call once with too small a length to learn the size they need, then call again.
    DWORD LogicalDriveStrings(DWORD length, wchar_t* buffer) override;
    UINT DriveType(const wchar_t* root) override;
    bool VolumeInformation(const wchar_t* root, wchar_t* label, DWORD labelLength, wchar_t* fileSystem,
                           DWORD fileSystemLength) override;
    bool FreeBytesAvailable(const wchar_t* root, ULONGLONG* freeBytes) override;
    bool DefineDosName(DWORD flags, const wchar_t* deviceName, const wchar_t* targetPath) override;
};

}  // namespace platform
