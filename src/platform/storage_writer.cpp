/*
 * Finds which volume the system has mounted on one partition. It asks the writer for every volume
 * name, opens each volume through the storage reader with no access rights, and compares the
 * volume's disk extent with the wanted disk number and start offset. The first match wins, and
 * every handle is closed before the next volume is tried.
 */
#include "platform/storage_writer.h"

#include "platform/storage.h"

namespace platform {

bool FindPartitionVolume(StorageWriter& writer, Storage& storage, DWORD diskNumber, LONGLONG offset,
                         std::wstring& volumeName) {
    std::vector<std::wstring> names;
    if (!writer.VolumeNames(names)) return false;
    for (const std::wstring& name : names) {
        // CreateFileW opens a volume by its name without the trailing backslash.
        std::wstring path = name;
        if (!path.empty() && path.back() == L'\\') path.pop_back();
        // Access 0 is enough for the extents query, and it lets volumes that are in use still
        // open.
        HANDLE volume = storage.OpenDevice(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (volume == INVALID_HANDLE_VALUE) continue;
        VOLUME_DISK_EXTENTS extents = {};
        // The buffer holds a single extent, so a volume that spans several extents fails this
        // query or is rejected, and is skipped.
        bool found = writer.VolumeDiskExtents(volume, &extents, sizeof(extents)) && extents.NumberOfDiskExtents == 1 &&
                     extents.Extents[0].DiskNumber == diskNumber && extents.Extents[0].StartingOffset.QuadPart == offset;
        storage.CloseDevice(volume);
        if (found) {
            volumeName = name;
            return true;
        }
    }
    // The search found no match, so this sets a distinct last error for callers.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

}  // namespace platform
