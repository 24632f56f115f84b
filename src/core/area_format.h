// The hidden image area our tools keep on a stick: a partition of its own
// type whose first 4 KiB hold a header and a table of files, followed by
// the files, each starting on a whole allocation unit. The pre-boot side
// reads the same layout (docs/stick-layout.md). Integers little-endian.
//
//   sector 0:  "VEVOAREA", version (4), unit in sectors (4), size in
//              sectors (8), file count (4)
//   sectors 1-7: up to 14 entries of 256 bytes: name (64 UTF-16 units,
//              zero-padded), first sector from the area's start (8), sector
//              count (8), byte size (8), MD5 of the bytes (16)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace core::area {

constexpr uint32_t kVersion = 1;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kHeaderBytes = 4096;
constexpr size_t kMaxFiles = 14;
constexpr size_t kMaxName = 64;
constexpr uint8_t kPartitionType = 0xDA;  // "non-file-system data": no system mounts it

struct FileEntry {
    std::wstring name;
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;
    uint64_t byteSize = 0;
    uint8_t md5[16] = {};
    bool operator==(const FileEntry&) const = default;
};

struct Area {
    uint32_t unit = 8;
    uint64_t sizeSectors = 0;
    std::vector<FileEntry> files;
    bool operator==(const Area&) const = default;
};

std::vector<uint8_t> EncodeHeader(const Area& area);
// False for anything that is not a valid header of this version, and for
// an area larger than `limitSectors` (the room its partition has on the
// stick): the header comes from the stick and is read as hostile input.
bool DecodeHeader(const uint8_t* data, size_t size, uint64_t limitSectors, Area& area);

// Where a file of `bytes` goes: the first whole unit after the header and
// the last file. False when the table is full or the area too small.
bool Allocate(const Area& area, uint64_t bytes, uint64_t& firstSector, uint64_t& sectorCount);

// The report of the measure command, one line per file:
// "<sectors> sectors: <name>" (names hold no colon); and the sum the
// program takes from it.
std::wstring Report(const Area& area);
uint64_t SumReportSectors(const std::wstring& report);

}  // namespace core::area
