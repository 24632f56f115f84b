// The storage queries the disk model and the USB disk scanner share: the
// disk interface enumeration, the device descriptor and the media size, and
// the walk over the drive letters with their device numbers.
#pragma once
#include "platform/storage.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace disk {

constexpr size_t kMaxDiskInterfaces = 64;
constexpr DWORD kDescriptorBufferSize = 551;
constexpr DWORD kMediaTypesBufferSize = 520;
constexpr DWORD kDetailBufferSize = 1024;

using InterfacePathTable = std::array<std::wstring, kMaxDiskInterfaces>;

// The storage installed in the platform unless one is given.
platform::Storage& StorageOr(platform::Storage* storage);

// Stores the device paths of the present disk interfaces in enumeration
// order, at most 64; returns how many were stored (0 when the set cannot be
// created).
int EnumerateDiskInterfaces(platform::Storage& storage, InterfacePathTable& paths);

// Texts and flags of the storage device descriptor read into `buffer`
// (kDescriptorBufferSize bytes).
struct DescriptorFacts {
    int busType = 0;
    int removable = 0;
    std::wstring model;  // vendor text directly followed by product text
};
bool ReadDescriptor(platform::Storage& storage, HANDLE device, BYTE* buffer, const wchar_t* defaultVendor,
                    const wchar_t* defaultProduct, DescriptorFacts& facts);

// Capacity from the first media-info record, read into `buffer`
// (kMediaTypesBufferSize bytes, zeroed first); the geometry is kept.
bool ReadMediaSize(platform::Storage& storage, HANDLE device, BYTE* buffer, DISK_GEOMETRY& geometry,
                   ULONGLONG& sizeBytes);

// Calls `found` with the two-character letter and the device number of each
// fixed or removable drive whose volume opens and answers the device-number
// query (into `number`). Every handle is closed.
void ForEachLetterVolume(platform::Storage& storage, DWORD access, DWORD share, STORAGE_DEVICE_NUMBER& number,
                         const std::function<void(const wchar_t* letter, const STORAGE_DEVICE_NUMBER&)>& found);

// White space removed at both ends.
std::wstring TrimmedText(const std::wstring& text);

}  // namespace disk
