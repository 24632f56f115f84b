/*
 * Implements the write side of the storage stack: volume lock and dismount, disk layout IOCTLs,
 * raw sector input and output, formatting through fmifs.dll's FormatEx, labels, and volume mount
 * points. A job usually locks and dismounts a volume, rewrites the disk layout, calls
 * UpdateProperties so the system rereads it, and then formats and mounts the new volume. The only
 * shared state is the per-thread format outcome, which FormatEx's callback writes.
 */
#include "platform/win32/win32_storage_writer.h"

#include <string>

namespace platform {

namespace {

// DeviceIoControl takes a non-const input pointer, so the const qualifier is cast away here. Every
// input buffer passed in is only read.
bool Control(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) {
    DWORD returned = 0;
    return DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) != FALSE;
}

// The offset is absolute from the start of the device. Values above the signed 64-bit range would
// turn negative in the cast.
bool Seek(HANDLE disk, ULONGLONG offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(disk, to, nullptr, FILE_BEGIN) != FALSE;
}

// fmifs.dll's FormatEx: no user data reaches its callback, so the outcome
// of the one format in progress on this thread is kept here.
using FormatCallback = BOOLEAN(__stdcall*)(int command, DWORD action, void* info);
using FormatExFunction = void(__stdcall*)(const wchar_t* root, DWORD media, const wchar_t* fileSystem,
                                          const wchar_t* label, BOOL quick, DWORD clusterBytes, FormatCallback done);
const int kFormatDone = 11;            // FCC_DONE: info points to a BOOLEAN result
const DWORD kFixedMedia = 0x0C;        // FMIFS_HARDDISK
// Keeping the result thread-local lets formats on different threads keep their outcomes apart.
thread_local bool t_formatSucceeded = false;

BOOLEAN __stdcall OnFormatProgress(int command, DWORD, void* info) {
    // Only the done command is read; every other command, such as progress, is ignored and gets
    // TRUE back.
    if (command == kFormatDone && info != nullptr) t_formatSucceeded = *static_cast<BOOLEAN*>(info) != FALSE;
    return TRUE;
}

const wchar_t* FileSystemName(FileSystemKind kind) {
    switch (kind) {
    case FileSystemKind::Fat32: return L"FAT32";
    case FileSystemKind::ExFat: return L"exFAT";
    case FileSystemKind::Ntfs: return L"NTFS";
    }
    // Reached only for values outside the enum; they are formatted as NTFS.
    return L"NTFS";
}

}  // namespace

bool Win32StorageWriter::LockVolume(HANDLE volume) {
    return Control(volume, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0);
}

bool Win32StorageWriter::DismountVolume(HANDLE volume) {
    return Control(volume, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0);
}

bool Win32StorageWriter::VolumeDiskExtents(HANDLE volume, void* buffer, DWORD bufferSize) {
    return Control(volume, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer, bufferSize);
}

bool Win32StorageWriter::CreateMbrDisk(HANDLE disk, DWORD signature) {
    CREATE_DISK create = {};
    create.PartitionStyle = PARTITION_STYLE_MBR;
    create.Mbr.Signature = signature;
    return Control(disk, IOCTL_DISK_CREATE_DISK, &create, sizeof(create), nullptr, 0);
}

bool Win32StorageWriter::SetDriveLayout(HANDLE disk, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size) {
    return Control(disk, IOCTL_DISK_SET_DRIVE_LAYOUT_EX, layout, size, nullptr, 0);
}

bool Win32StorageWriter::UpdateProperties(HANDLE disk) {
    return Control(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0);
}

bool Win32StorageWriter::ReadSectors(HANDLE disk, ULONGLONG offset, void* buffer, DWORD bytes) {
    DWORD done = 0;
    return Seek(disk, offset) && ReadFile(disk, buffer, bytes, &done, nullptr) && done == bytes;
}

bool Win32StorageWriter::WriteSectors(HANDLE disk, ULONGLONG offset, const void* buffer, DWORD bytes) {
    DWORD done = 0;
    return Seek(disk, offset) && WriteFile(disk, buffer, bytes, &done, nullptr) && done == bytes;
}

bool Win32StorageWriter::FormatVolume(const wchar_t* root, FileSystemKind kind, const wchar_t* label, bool quick,
                                      DWORD clusterBytes) {
    wchar_t system[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // A length of MAX_PATH or more means the buffer was too small and the path would be cut off.
    if (length == 0 || length >= MAX_PATH) return false;
    std::wstring library = std::wstring(system) + L"\\fmifs.dll";
    // The full path, together with altered search-path loading, makes the library's own
    // dependencies resolve from the system folder as well.
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) return false;
    auto formatEx = reinterpret_cast<FormatExFunction>(reinterpret_cast<void*>(GetProcAddress(module, "FormatEx")));
    bool done = false;
    if (formatEx != nullptr) {
        // The flag is reset before the call because it keeps the previous format's outcome. If the
        // callback never reports done, the result stays false.
        t_formatSucceeded = false;
        // A null label becomes an empty string.
        formatEx(root, kFixedMedia, FileSystemName(kind), label ? label : L"", quick ? TRUE : FALSE, clusterBytes,
                 OnFormatProgress);
        done = t_formatSucceeded;
        // FormatEx reports no error code, so a generic one is set, which keeps the interface's
        // promise that a last error is set on failure.
        if (!done) SetLastError(ERROR_GEN_FAILURE);
    }
    FreeLibrary(module);
    return done;
}

bool Win32StorageWriter::SetLabel(const wchar_t* root, const wchar_t* label) {
    return SetVolumeLabelW(root, label) != FALSE;
}

bool Win32StorageWriter::VolumeNames(std::vector<std::wstring>& names) {
    // The list is always emptied first, so on failure the caller sees no names left over from an
    // earlier call.
    names.clear();
    wchar_t name[MAX_PATH];
    HANDLE search = FindFirstVolumeW(name, MAX_PATH);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        names.emplace_back(name);
    } while (FindNextVolumeW(search, name, MAX_PATH));
    FindVolumeClose(search);
    return true;
}

bool Win32StorageWriter::SetMountPoint(const wchar_t* mountPoint, const wchar_t* volumeName) {
    return SetVolumeMountPointW(mountPoint, volumeName) != FALSE;
}

bool Win32StorageWriter::DeleteMountPoint(const wchar_t* mountPoint) {
    return DeleteVolumeMountPointW(mountPoint) != FALSE;
}

}  // namespace platform
