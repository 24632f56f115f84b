/*
 * Implements the read side of the storage stack directly on SetupAPI, DeviceIoControl, file and
 * volume calls, and the registry. The methods keep no state: every handle or set a method returns
 * belongs to the caller, who gives it back through CloseDevice or CloseDiskInterfaces. Callers
 * enumerate disk interfaces first, open each device path, and then run the descriptor, number and
 * layout queries on that handle.
 */
#include "platform/win32/win32_storage.h"

namespace platform {

namespace {

// {53F56307-B6BF-11D0-94F2-00A0C91EFB8B}: the disk device interface class.
const GUID kDiskInterfaceClass = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// Shared by every IOCTL method. The count of bytes returned is thrown away, so callers judge the
// reply only by success and by what the record itself says.
bool Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
    DWORD returned = 0;
    return DeviceIoControl(device, code, in, inSize, out, outSize, &returned, nullptr) != FALSE;
}

}  // namespace

HDEVINFO Win32Storage::OpenDiskInterfaces() {
    return SetupDiGetClassDevsW(&kDiskInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

bool Win32Storage::GetDiskInterfaceDetail(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                          DWORD detailSize) {
    // cbSize must be set before enumeration, or SetupDiEnumDeviceInterfaces rejects the record.
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = sizeof(data);
    // A failure here, including running past the last interface, returns false before the detail
    // call is made.
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kDiskInterfaceClass, index, &data)) return false;
    // Required size and device-info outputs are not requested, so a detail buffer that is too
    // small simply makes this call fail.
    return SetupDiGetDeviceInterfaceDetailW(set, &data, detail, detailSize, nullptr, nullptr) != FALSE;
}

void Win32Storage::CloseDiskInterfaces(HDEVINFO set) { SetupDiDestroyDeviceInfoList(set); }

HANDLE Win32Storage::OpenDevice(const wchar_t* path, DWORD access, DWORD share) {
    return CreateFileW(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

void Win32Storage::CloseDevice(HANDLE device) { CloseHandle(device); }

bool Win32Storage::QueryDeviceDescriptor(HANDLE device, void* buffer, DWORD bufferSize) {
    STORAGE_PROPERTY_QUERY query = {};  // StorageDeviceProperty, PropertyStandardQuery
    return Control(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer, bufferSize);
}

bool Win32Storage::GetMediaTypes(HANDLE device, void* buffer, DWORD bufferSize) {
    return Control(device, IOCTL_STORAGE_GET_MEDIA_TYPES_EX, nullptr, 0, buffer, bufferSize);
}

bool Win32Storage::GetDeviceNumber(HANDLE device, STORAGE_DEVICE_NUMBER* number) {
    return Control(device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, number, sizeof(*number));
}

bool Win32Storage::GetDriveLayout(HANDLE device, void* buffer, DWORD bufferSize) {
    return Control(device, IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, buffer, bufferSize);
}

bool Win32Storage::ReadFirstSector(HANDLE device, BYTE (&sector)[512]) {
    DWORD read = 0;
    // Resets the pointer to zero so the read always starts at sector 0, even after earlier reads
    // on the same handle.
    if (SetFilePointer(device, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    // A short read counts as failure, so the caller's 512 bytes are always a complete sector.
    return ReadFile(device, sector, sizeof(sector), &read, nullptr) && read == sizeof(sector);
}

DWORD Win32Storage::LogicalDriveStrings(DWORD length, wchar_t* buffer) {
    return GetLogicalDriveStringsW(length, buffer);
}

UINT Win32Storage::DriveType(const wchar_t* root) { return GetDriveTypeW(root); }

bool Win32Storage::VolumeInformation(const wchar_t* root, wchar_t* label, DWORD labelLength, wchar_t* fileSystem,
                                     DWORD fileSystemLength) {
    return GetVolumeInformationW(root, label, labelLength, nullptr, nullptr, nullptr, fileSystem,
                                 fileSystemLength) != FALSE;
}

bool Win32Storage::FreeBytesAvailable(const wchar_t* root, ULONGLONG* freeBytes) {
    ULARGE_INTEGER available = {};
    // Only the free bytes available to the caller are asked for; the total and the total-free
    // outputs are passed as null.
    if (!GetDiskFreeSpaceExW(root, &available, nullptr, nullptr)) return false;
    *freeBytes = available.QuadPart;
    return true;
}

bool Win32Storage::DefineDosName(DWORD flags, const wchar_t* deviceName, const wchar_t* targetPath) {
    return DefineDosDeviceW(flags, deviceName, targetPath) != FALSE;
}

// Setup records the system partition as an NT device name
// ("\Device\HarddiskVolume1"), which opens through the global root.
bool Win32Storage::SystemPartitionPath(std::wstring& path) {
    wchar_t value[MAX_PATH] = {};
    // The size is given in bytes and kept one character short of the array, so the string always
    // keeps a terminating zero. For example, MAX_PATH 260 gives 520 bytes, of which 518 are
    // offered.
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\Setup", L"SystemPartition", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS ||
        value[0] != L'\\')
        return false;
    // Example: "\Device\HarddiskVolume1" becomes "\\?\GLOBALROOT\Device\HarddiskVolume1", a path
    // that OpenDevice can take.
    path = std::wstring(L"\\\\?\\GLOBALROOT") + value;
    return true;
}

}  // namespace platform
