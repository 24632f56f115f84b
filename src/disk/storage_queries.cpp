/*
 * Thin helpers over platform::Storage that turn raw query buffers into paths, texts and numbers.
 * Each one reads into a caller's buffer whose size comes from the header constants, and clamps
 * every text it reads to that buffer. EnumerateDiskInterfaces fills the path table. ReadDescriptor
 * and ReadMediaSize work on a device handle that is already open. ForEachLetterVolume opens each
 * letter's volume itself and reports its device number through a callback. StorageOr chooses
 * between a given storage and the platform's current one.
 */
#include "disk/storage_queries.h"

#include "platform/platform.h"
#include "base/text_encoding.h"
#include "base/text_store.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

namespace disk {

namespace {

// The narrow text at `offset`, or nothing when the offset is 0 or outside
// the buffer; never reads past the buffer.
bool AppendDescriptorText(const BYTE* buffer, DWORD offset, std::string& out) {
    // An offset of 0 marks a missing field, and an offset at or past the end would point outside
    // the buffer.
    if (offset == 0 || offset >= kDescriptorBufferSize) return false;
    const char* text = reinterpret_cast<const char*>(buffer + offset);
    // strnlen stops at the bytes that remain; at offset 540 in the 551-byte buffer, at most 11
    // bytes are read.
    out.append(text, strnlen(text, kDescriptorBufferSize - offset));
    return true;
}

}  // namespace

platform::Storage& StorageOr(platform::Storage* storage) {
    // A null pointer selects the storage installed in the current platform.
    return storage != nullptr ? *storage : *platform::Current().storage;
}

int EnumerateDiskInterfaces(platform::Storage& storage, InterfacePathTable& paths) {
    HDEVINFO set = storage.OpenDiskInterfaces();
    if (set == INVALID_HANDLE_VALUE) return 0;
    // DWORD-aligned, as the detail record needs.
    DWORD detailBuffer[kDetailBufferSize / sizeof(DWORD)];
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer);
    int count = 0;
    // The loop ends when 64 paths are stored or when the detail query fails, which ends the
    // enumeration as well as any error does.
    for (DWORD index = 0; static_cast<size_t>(count) < kMaxDiskInterfaces; ++index) {
        std::memset(detailBuffer, 0, sizeof(detailBuffer));
        // cbSize holds the fixed size of the detail structure, not the buffer size, as the
        // SetupAPI detail call requires.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!storage.GetDiskInterfaceDetail(set, index, detail, kDetailBufferSize)) break;
        // The path is NUL-terminated inside the zeroed buffer unless it fills it.
        size_t room = (kDetailBufferSize - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
        // wcsnlen limits the copy to the characters that fit after the DevicePath offset.
        paths[static_cast<size_t>(count++)].assign(detail->DevicePath, wcsnlen(detail->DevicePath, room));
    }
    // The set is closed on both ways out of the loop.
    storage.CloseDiskInterfaces(set);
    return count;
}

bool ReadDescriptor(platform::Storage& storage, HANDLE device, BYTE* buffer, const wchar_t* defaultVendor,
                    const wchar_t* defaultProduct, DescriptorFacts& facts) {
    // When the query fails, facts is left untouched.
    if (!storage.QueryDeviceDescriptor(device, buffer, kDescriptorBufferSize)) return false;
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer);
    facts.busType = static_cast<int>(descriptor->BusType);
    facts.removable = descriptor->RemovableMedia ? 1 : 0;
    std::string narrow;
    bool hasVendor = AppendDescriptorText(buffer, descriptor->VendorIdOffset, narrow);
    // A missing vendor text is replaced by the default vendor text, and likewise for the product
    // below.
    std::wstring model = hasVendor ? FromAnsi(narrow) : std::wstring(defaultVendor);
    narrow.clear();
    bool hasProduct = AppendDescriptorText(buffer, descriptor->ProductIdOffset, narrow);
    // Vendor and product are joined with no separator; trimming is left to the caller.
    model += hasProduct ? FromAnsi(narrow) : std::wstring(defaultProduct);
    facts.model = std::move(model);
    return true;
}

bool ReadMediaSize(platform::Storage& storage, HANDLE device, BYTE* buffer, DISK_GEOMETRY& geometry,
                   ULONGLONG& sizeBytes) {
    std::memset(buffer, 0, kMediaTypesBufferSize);
    if (!storage.GetMediaTypes(device, buffer, kMediaTypesBufferSize)) return false;
    const auto* media = reinterpret_cast<const GET_MEDIA_TYPES*>(buffer);
    // Only the first media-info record is read; the buffer was zeroed first, so anything the query
    // did not write reads as zero.
    const auto& info = media->MediaInfo[0].DeviceSpecific.DiskInfo;
    geometry.Cylinders = info.Cylinders;
    geometry.MediaType = static_cast<MEDIA_TYPE>(info.MediaType);
    geometry.TracksPerCylinder = info.TracksPerCylinder;
    geometry.SectorsPerTrack = info.SectorsPerTrack;
    geometry.BytesPerSector = info.BytesPerSector;
    // Cylinders is widened to 64 bits first so the product cannot overflow DWORD; for example,
    // 1000 × 255 × 63 × 512 gives 8,225,280,000 bytes.
    sizeBytes = static_cast<ULONGLONG>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder *
                geometry.SectorsPerTrack * geometry.BytesPerSector;
    return true;
}

void ForEachLetterVolume(platform::Storage& storage, DWORD access, DWORD share, STORAGE_DEVICE_NUMBER& number,
                         const std::function<void(const wchar_t* letter, const STORAGE_DEVICE_NUMBER&)>& found) {
    // The first call, with no buffer, returns the length needed.
    DWORD length = storage.LogicalDriveStrings(0, nullptr);
    if (length == 0) return;
    // One extra zero keeps the list terminated even if the second call fills every slot.
    std::vector<wchar_t> strings(length + 1, L'\0');
    DWORD written = storage.LogicalDriveStrings(length, strings.data());
    // A result longer than the first answer means the drive list changed between the calls, so
    // nothing is reported.
    if (written == 0 || written > length) return;
    const std::wstring prefix = GetText(lit::kDiskVolumePrefix);
    // The answer is a series of NUL-terminated roots ending with an empty string.
    for (const wchar_t* root = strings.data(); *root != 0; root += wcslen(root) + 1) {
        UINT type = storage.DriveType(root);
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
        size_t rootLength = wcslen(root);
        if (rootLength < 2) continue;
        // "C:\" becomes "C:", the form the volume prefix and the callback expect.
        std::wstring letter(root, rootLength - 1);  // cut the backslash
        HANDLE volume = storage.OpenDevice((prefix + letter).c_str(), access, share);
        if (volume == INVALID_HANDLE_VALUE) continue;
        // number is overwritten for each volume, so the callback must copy what it needs.
        if (storage.GetDeviceNumber(volume, &number)) found(letter.c_str(), number);
        storage.CloseDevice(volume);
    }
}

std::wstring TrimmedText(const std::wstring& text) {
    // For example, "  ABC  " becomes "ABC"; text that is all white space becomes empty.
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace disk
