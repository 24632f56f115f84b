// The parts of a file that a segmented download still lacks, kept in a
// small file beside the partial file so that a later start fetches only
// those parts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace down {

struct ByteRange {
    uint64_t from;
    uint64_t to;  // exclusive
};

struct MissingRanges {
    uint64_t total = 0;  // length of the whole file
    std::vector<ByteRange> ranges;
};

// False when the file is absent or not exactly what SaveMissingRanges wrote.
bool LoadMissingRanges(const std::wstring& path, MissingRanges& missing);
// Replaces the file as a whole, so a reader finds the old or the new list.
bool SaveMissingRanges(const std::wstring& path, const MissingRanges& missing);

}  // namespace down
