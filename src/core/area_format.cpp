/*
 * Encodes and decodes the 4096-byte header of the image area and works out where a new file goes.
 * Numbers are written and read little-endian at fixed offsets through Put and Get. DecodeHeader
 * checks each field and fills the caller's Area only when every entry passes, and Allocate places
 * a file after the entry that reaches furthest, rounded up to the unit.
 */
#include "core/area_format.h"

#include "core/area_report.h"

#include <cstring>

namespace core::area {

namespace {

const char kMagic[8] = {'V', 'E', 'V', 'O', 'A', 'R', 'E', 'A'};
const size_t kEntryBytes = 256;

// Writes the low `bytes` bytes of value, lowest first; out must already be long enough.
void Put(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Whole sectors for a byte count, without the sum that could wrap.
uint64_t SectorsFor(uint64_t bytes) { return bytes / kSectorBytes + (bytes % kSectorBytes != 0 ? 1 : 0); }

// Reads from the highest byte down, so the bytes 01 02 at `at` give 0x0201.
uint64_t Get(const uint8_t* in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[at + static_cast<size_t>(i)];
    return value;
}

// Rounds up to a multiple of unit: 9 sectors with unit 8 gives 16, and 8 stays 8.
uint64_t UnitsUp(uint64_t sectors, uint32_t unit) { return (sectors + unit - 1) / unit * unit; }

}  // namespace

std::vector<uint8_t> EncodeHeader(const Area& area) {
    std::vector<uint8_t> out(kHeaderBytes, 0);
    std::memcpy(out.data(), kMagic, 8);
    Put(out, 8, kVersion, 4);
    Put(out, 12, area.unit, 4);
    Put(out, 16, area.sizeSectors, 8);
    Put(out, 24, area.files.size(), 4);
    // No entry past kMaxFiles is written. A name is cut at kMaxName units, and the zeroed buffer
    // pads shorter names.
    for (size_t i = 0; i < area.files.size() && i < kMaxFiles; ++i) {
        const FileEntry& file = area.files[i];
        // Entries start in sector 1 at 256-byte steps, so 14 of them end exactly at byte 4096.
        size_t at = kSectorBytes + i * kEntryBytes;
        for (size_t c = 0; c < file.name.size() && c < kMaxName; ++c) Put(out, at + 2 * c, file.name[c], 2);
        Put(out, at + 128, file.firstSector, 8);
        Put(out, at + 136, file.sectorCount, 8);
        Put(out, at + 144, file.byteSize, 8);
        std::memcpy(out.data() + at + 152, file.md5, 16);
    }
    return out;
}

bool DecodeHeader(const uint8_t* data, size_t size, uint64_t limitSectors, Area& area) {
    if (data == nullptr || size < kHeaderBytes || std::memcmp(data, kMagic, 8) != 0) return false;
    if (Get(data, 8, 4) != kVersion) return false;
    Area read;
    read.unit = static_cast<uint32_t>(Get(data, 12, 4));
    read.sizeSectors = Get(data, 16, 8);
    uint64_t count = Get(data, 24, 4);
    // unit must be a nonzero power of two, and count at most 14, so every entry read lies inside
    // the 4096 bytes checked above.
    if (read.unit == 0 || (read.unit & (read.unit - 1)) != 0 || count > kMaxFiles) return false;
    if (read.sizeSectors > limitSectors) return false;
    for (size_t i = 0; i < count; ++i) {
        size_t at = kSectorBytes + i * kEntryBytes;
        FileEntry file;
        // A name ends at its first zero unit or after 64 units.
        for (size_t c = 0; c < kMaxName && Get(data, at + 2 * c, 2) != 0; ++c)
            file.name += static_cast<wchar_t>(Get(data, at + 2 * c, 2));
        file.firstSector = Get(data, at + 128, 8);
        file.sectorCount = Get(data, at + 136, 8);
        file.byteSize = Get(data, at + 144, 8);
        std::memcpy(file.md5, data + at + 152, 16);
        // Checked without any sum that could wrap: first sector past the header, count within the
        // area, first no more than size minus count, and the byte size fitting in the sectors.
        // With size 100, first 90 and count 20, the test 90 <= 80 fails.
        bool inside = file.firstSector >= kHeaderBytes / kSectorBytes && file.sectorCount <= read.sizeSectors &&
                      file.firstSector <= read.sizeSectors - file.sectorCount &&
                      SectorsFor(file.byteSize) <= file.sectorCount;
        if (file.name.empty() || !inside) return false;
        read.files.push_back(file);
    }
    // area is written only here, so a failed decode leaves it as it was.
    area = read;
    return true;
}

bool Allocate(const Area& area, uint64_t bytes, uint64_t& firstSector, uint64_t& sectorCount) {
    if (area.files.size() >= kMaxFiles || area.unit == 0) return false;
    uint64_t next = kHeaderBytes / kSectorBytes;
    // next starts at sector 8, the first after the header, and moves to the end of whichever file
    // ends last.
    for (const FileEntry& file : area.files) next = std::max(next, file.firstSector + file.sectorCount);
    uint64_t start = UnitsUp(next, area.unit);
    uint64_t count = SectorsFor(bytes);
    // Compared by subtraction so the end cannot wrap. With unit 8 and files ending at 21, start is
    // 24; 5000 bytes need 10 sectors (9 full plus 392 bytes), which fails in a 30-sector area.
    if (start > area.sizeSectors || count > area.sizeSectors - start) return false;
    firstSector = start;
    sectorCount = count;
    return true;
}

std::wstring Report(const Area& area) {
    std::wstring text;
    for (const FileEntry& file : area.files)
        text += std::to_wstring(file.sectorCount) + L" sectors: " + file.name + L"\n";
    return text;
}

uint64_t SumReportSectors(const std::wstring& report) { return ParseMeasureReport(report, L"", L"").sectors; }

}  // namespace core::area
