// The real storage stack's write side: the disk and volume IOCTLs, the
// system's format function (fmifs.dll, loaded from the system folder by full
// path) and the volume mount point calls.
#pragma once
#include "platform/storage_writer.h"

namespace platform {

class Win32StorageWriter : public StorageWriter {
public:
    bool LockVolume(HANDLE volume) override;
    bool DismountVolume(HANDLE volume) override;
    bool VolumeDiskExtents(HANDLE volume, void* buffer, DWORD bufferSize) override;
    bool CreateMbrDisk(HANDLE disk, DWORD signature) override;
    bool SetDriveLayout(HANDLE disk, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size) override;
    bool UpdateProperties(HANDLE disk) override;
    bool ReadSectors(HANDLE disk, ULONGLONG offset, void* buffer, DWORD bytes) override;
    bool WriteSectors(HANDLE disk, ULONGLONG offset, const void* buffer, DWORD bytes) override;
    bool FormatVolume(const wchar_t* root, FileSystemKind kind, const wchar_t* label, bool quick,
                      DWORD clusterBytes) override;
    bool SetLabel(const wchar_t* root, const wchar_t* label) override;
    bool VolumeNames(std::vector<std::wstring>& names) override;
    bool SetMountPoint(const wchar_t* mountPoint, const wchar_t* volumeName) override;
    bool DeleteMountPoint(const wchar_t* mountPoint) override;
};

}  // namespace platform
