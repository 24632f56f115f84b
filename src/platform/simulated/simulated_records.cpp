/*
 * Produces the byte-exact replies that the storage calls return for one simulated disk: the device
 * descriptor with its trailing texts, the media geometry, the extended drive layout and a
 * synthesized sector 0. Each writer builds its record from the MachineDisk alone and writes it
 * into a caller buffer, and it fails with ERROR_INSUFFICIENT_BUFFER where the fixed part cannot
 * fit. The layout and sector writers both walk disk.partitions in order, so entry i of the layout
 * and MBR slot i describe the same partition.
 */
#include "platform/simulated/simulated_records.h"

#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform::sim {

namespace {

// Texts are placed right after this fixed part, so their offsets are counted from here.
const DWORD kDescriptorFixedSize = offsetof(STORAGE_DEVICE_DESCRIPTOR, RawDeviceProperties);
const DWORD kLayoutHeaderSize = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);

// Appends a NUL-terminated text at `offset`, clipped to the buffer; returns
// the offset after it as if it had fit.
DWORD PutText(BYTE* buffer, DWORD bufferSize, DWORD offset, const std::string& text) {
    // The count includes the terminating NUL. For bufferSize 40, offset 38 and "ab", this writes
    // 'a' and 'b', drops the NUL and returns 41, which lets Size report the full length.
    DWORD length = static_cast<DWORD>(text.size()) + 1;
    for (DWORD i = 0; i < length; ++i) {
        if (offset + i >= bufferSize) break;
        buffer[offset + i] = i < text.size() ? static_cast<BYTE>(text[i]) : 0;
    }
    return offset + length;
}

// Least significant byte first, as MBR fields are stored.
void PutLittleEndian(BYTE* at, DWORD value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

void WriteEntry(const MachineDisk& disk, const MachinePartition& part, PARTITION_INFORMATION_EX& entry) {
    // Zeroing first clears the unused union member and the tail of the GPT name.
    std::memset(&entry, 0, sizeof(entry));
    // disk.style holds PARTITION_STYLE values, as the comparison below relies on.
    entry.PartitionStyle = static_cast<PARTITION_STYLE>(disk.style);
    entry.StartingOffset.QuadPart = part.offset;
    entry.PartitionLength.QuadPart = part.length;
    entry.PartitionNumber = part.number;
    if (disk.style == PARTITION_STYLE_GPT) {
        entry.Gpt.PartitionType = part.typeGuid;
        entry.Gpt.PartitionId = part.idGuid;
        entry.Gpt.Attributes = part.attributes;
        // Name holds 36 wide characters, and a name that long is copied with no terminator.
        size_t length = std::min<size_t>(part.name.size(), 36);
        std::memcpy(entry.Gpt.Name, part.name.data(), length * sizeof(wchar_t));
    } else {
        entry.Mbr.PartitionType = part.mbrType;
        entry.Mbr.BootIndicator = part.boot;
        entry.Mbr.RecognizedPartition = part.recognized;
        entry.Mbr.HiddenSectors = part.hiddenSectors;
    }
}

}  // namespace

bool WriteDeviceDescriptor(const MachineDisk& disk, void* buffer, DWORD bufferSize) {
    if (bufferSize < kDescriptorFixedSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    auto* bytes = static_cast<BYTE*>(buffer);
    // The header is built aside and copied last, because the texts are written into the buffer
    // first.
    STORAGE_DEVICE_DESCRIPTOR header = {};
    header.Version = sizeof(STORAGE_DEVICE_DESCRIPTOR);
    header.DeviceType = 0;  // direct-access device
    header.RemovableMedia = disk.removable;
    header.BusType = static_cast<STORAGE_BUS_TYPE>(disk.busType);
    DWORD offset = kDescriptorFixedSize;
    if (disk.hasVendor) {
        // An absent vendor or product leaves its offset 0.
        header.VendorIdOffset = offset;
        offset = PutText(bytes, bufferSize, offset, disk.vendor);
    }
    if (disk.hasProduct) {
        header.ProductIdOffset = offset;
        offset = PutText(bytes, bufferSize, offset, disk.product);
    }
    header.ProductRevisionOffset = offset;
    offset = PutText(bytes, bufferSize, offset, "1.00");
    // This is the end offset of all texts even when PutText clipped them.
    header.Size = offset;
    // Only the fixed part is copied, so the texts already written after it stay intact.
    std::memcpy(bytes, &header, kDescriptorFixedSize);
    return true;
}

bool WriteMediaTypes(const MachineDisk& disk, void* buffer, DWORD bufferSize) {
    // The size includes the single DEVICE_MEDIA_INFO that MediaInfo holds.
    if (bufferSize < sizeof(GET_MEDIA_TYPES)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    GET_MEDIA_TYPES media = {};
    media.DeviceType = FILE_DEVICE_DISK;
    media.MediaInfoCount = 1;
    // The disk and removable-disk records share one layout.
    auto& info = media.MediaInfo[0].DeviceSpecific.DiskInfo;
    info.Cylinders.QuadPart = disk.cylinders;
    info.MediaType = static_cast<STORAGE_MEDIA_TYPE>(disk.mediaType);
    info.TracksPerCylinder = disk.tracksPerCylinder;
    info.SectorsPerTrack = disk.sectorsPerTrack;
    info.BytesPerSector = disk.bytesPerSector;
    info.NumberMediaSides = 1;
    std::memcpy(buffer, &media, sizeof(media));
    return true;
}

bool WriteDriveLayout(const MachineDisk& disk, void* buffer, DWORD bufferSize) {
    // This is computed in 64 bits. Four entries need kLayoutHeaderSize + 4 *
    // sizeof(PARTITION_INFORMATION_EX). The check uses the full partition count even for a style
    // that later reports zero entries.
    ULONGLONG needed = kLayoutHeaderSize + disk.partitions.size() * sizeof(PARTITION_INFORMATION_EX);
    if (bufferSize < kLayoutHeaderSize || needed > bufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    auto* layout = static_cast<DRIVE_LAYOUT_INFORMATION_EX*>(buffer);
    // Only the header is cleared; each entry is zeroed by WriteEntry.
    std::memset(layout, 0, kLayoutHeaderSize);
    layout->PartitionStyle = static_cast<DWORD>(disk.style);
    layout->PartitionCount = static_cast<DWORD>(disk.partitions.size());
    if (disk.style == PARTITION_STYLE_MBR) {
        layout->Mbr.Signature = disk.signature;
    } else if (disk.style == PARTITION_STYLE_GPT) {
        layout->Gpt.DiskId = disk.diskId;
        layout->Gpt.StartingUsableOffset.QuadPart = 17408;
        layout->Gpt.MaxPartitionCount = 128;
    } else {
        // A style other than MBR or GPT reports no entries, and nothing follows the header.
        layout->PartitionCount = 0;
    }
    for (DWORD i = 0; i < layout->PartitionCount; ++i) {
        auto* entry = reinterpret_cast<PARTITION_INFORMATION_EX*>(static_cast<BYTE*>(buffer) + kLayoutHeaderSize +
                                                                  i * sizeof(PARTITION_INFORMATION_EX));
        WriteEntry(disk, disk.partitions[i], *entry);
    }
    return true;
}

void WriteFirstSector(const MachineDisk& disk, BYTE (&sector)[512]) {
    // A RAW disk reads as an all-zero sector.
    std::memset(sector, 0, sizeof(sector));
    if (disk.style == PARTITION_STYLE_RAW) return;
    // The boot signature closes every non-RAW sector 0.
    sector[510] = 0x55;
    sector[511] = 0xAA;
    // A geometry without a sector size falls back to 512 for the sector arithmetic.
    DWORD bytesPerSector = disk.bytesPerSector ? disk.bytesPerSector : 512;
    if (disk.style == PARTITION_STYLE_GPT) {
        // The single protective entry starts at sector 1 and claims the largest 32-bit length. Its
        // CHS bytes stay zero.
        BYTE* entry = sector + 446;
        entry[4] = 0xEE;
        PutLittleEndian(entry + 8, 1);
        PutLittleEndian(entry + 12, 0xFFFFFFFF);
        return;
    }
    PutLittleEndian(sector + 440, disk.signature);
    // The primary slots are the first four layout entries, in order.
    for (size_t i = 0; i < 4 && i < disk.partitions.size(); ++i) {
        const MachinePartition& part = disk.partitions[i];
        BYTE* entry = sector + 446 + 16 * i;
        // A slot with type 0 is left all zeros, which marks it empty.
        if (part.mbrType == 0) continue;
        entry[0] = part.boot ? 0x80 : 0x00;
        entry[4] = part.mbrType;
        // The start is a sector number, so a 1048576-byte offset on 512-byte sectors gives 2048.
        PutLittleEndian(entry + 8, static_cast<DWORD>(part.offset / bytesPerSector));
        PutLittleEndian(entry + 12, static_cast<DWORD>(part.length / bytesPerSector));
    }
}

}  // namespace platform::sim
