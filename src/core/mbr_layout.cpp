#include "core/mbr_layout.h"

#include <algorithm>
#include <vector>

namespace core::mbr {

namespace {

struct Space {
    uint64_t start, end;
};

uint64_t AlignUp(uint64_t value) { return (value + kAlignment - 1) / kAlignment * kAlignment; }
uint64_t AlignDown(uint64_t value) { return value / kAlignment * kAlignment; }

// Free spaces between the used entries, each aligned to whole MiB.
std::vector<Space> FreeSpaces(const Table& table, uint64_t diskBytes) {
    std::vector<Space> used;
    for (const Entry& entry : table)
        if (!entry.Empty()) used.push_back({entry.offset, entry.offset + entry.length});
    std::sort(used.begin(), used.end(), [](const Space& a, const Space& b) { return a.start < b.start; });
    std::vector<Space> spaces;
    uint64_t cursor = kAlignment;  // the first MiB holds the boot record
    for (const Space& u : used) {
        if (AlignUp(cursor) < AlignDown(u.start)) spaces.push_back({AlignUp(cursor), AlignDown(u.start)});
        cursor = std::max(cursor, u.end);
    }
    if (AlignUp(cursor) < AlignDown(diskBytes)) spaces.push_back({AlignUp(cursor), AlignDown(diskBytes)});
    return spaces;
}

bool ValidIndex(int index) { return index >= 0 && index < 4; }

}  // namespace

bool PlacePartition(const Table& table, uint64_t diskBytes, uint64_t sizeBytes, bool atEnd, uint8_t type,
                    Table& result, int& slot) {
    slot = -1;
    for (int i = 0; i < 4 && slot < 0; ++i)
        if (table[static_cast<size_t>(i)].Empty()) slot = i;
    if (slot < 0 || type == 0) return false;
    std::vector<Space> spaces = FreeSpaces(table, diskBytes);
    if (atEnd) std::reverse(spaces.begin(), spaces.end());
    uint64_t size = AlignUp(sizeBytes);
    for (const Space& space : spaces) {
        uint64_t length = sizeBytes == 0 ? space.end - space.start : size;
        if (length == 0 || length > space.end - space.start) continue;
        result = table;
        Entry& entry = result[static_cast<size_t>(slot)];
        entry = Entry{type, false, atEnd ? space.end - length : space.start, length};
        return true;
    }
    slot = -1;
    return false;
}

bool Activate(Table& table, int index) {
    if (!ValidIndex(index) || table[static_cast<size_t>(index)].Empty()) return false;
    for (Entry& entry : table) entry.boot = false;
    table[static_cast<size_t>(index)].boot = true;
    return true;
}

bool Swap(Table& table, int first, int second) {
    if (!ValidIndex(first) || !ValidIndex(second) || first == second) return false;
    std::swap(table[static_cast<size_t>(first)], table[static_cast<size_t>(second)]);
    return true;
}

bool Retype(Table& table, int index, uint8_t type) {
    if (!ValidIndex(index) || table[static_cast<size_t>(index)].Empty() || type == 0) return false;
    table[static_cast<size_t>(index)].type = type;
    return true;
}

}  // namespace core::mbr
