// The four primary entries of an MBR disk as our tools change them: where a
// new partition goes, which entry is active, entries swapped or retyped.
// Offsets and lengths in bytes.
#pragma once
#include <array>
#include <cstdint>

namespace core::mbr {

struct Entry {
    uint8_t type = 0;  // 0: empty
    bool boot = false;
    uint64_t offset = 0;
    uint64_t length = 0;
    bool Empty() const { return type == 0 || length == 0; }
};
using Table = std::array<Entry, 4>;

constexpr uint64_t kAlignment = 1ull << 20;  // partitions start on whole MiB

// Places a partition of `sizeBytes` (0: as large as the free space allows)
// in the first free space that holds it, or in the last one at its end when
// `atEnd`. The entry goes into the first empty slot. False when no slot is
// empty or no free space is large enough.
bool PlacePartition(const Table& table, uint64_t diskBytes, uint64_t sizeBytes, bool atEnd, uint8_t type,
                    Table& result, int& slot);

// Makes entry `index` (from 0) the only active one; false for an empty one.
bool Activate(Table& table, int index);
// Exchanges two entries' places in the table (their extents stay).
bool Swap(Table& table, int first, int second);
bool Retype(Table& table, int index, uint8_t type);

// File-system types of the partitioner.
constexpr uint8_t kTypeFat32 = 0x0C;  // FAT32 with LBA
constexpr uint8_t kTypeNtfsExfat = 0x07;

}  // namespace core::mbr
