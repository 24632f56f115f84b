// Any bytes read as a stick's area header must give a result, never a
// crash; an accepted header keeps every file inside the bound it was read
// with, and its sizes encode back to the same header.
#include "core/area_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first eight bytes choose the bound, the rest is the header.
    uint64_t limit = 0;
    if (size >= 8) {
        std::memcpy(&limit, data, 8);
        data += 8;
        size -= 8;
    }
    std::vector<uint8_t> header(data, data + size);
    if (header.size() < core::area::kHeaderBytes && header.size() >= 8) header.resize(core::area::kHeaderBytes);
    core::area::Area area;
    if (!core::area::DecodeHeader(header.data(), header.size(), limit, area)) return 0;
    if (area.sizeSectors > limit) std::abort();
    for (const core::area::FileEntry& file : area.files) {
        if (file.sectorCount > area.sizeSectors || file.firstSector > area.sizeSectors - file.sectorCount) std::abort();
        if (file.byteSize / core::area::kSectorBytes > file.sectorCount) std::abort();
    }
    uint64_t first = 0, count = 0;
    if (core::area::Allocate(area, limit, first, count) &&
        (first > area.sizeSectors || count > area.sizeSectors - first))
        std::abort();
    core::area::Area again;
    std::vector<uint8_t> encoded = core::area::EncodeHeader(area);
    if (!core::area::DecodeHeader(encoded.data(), encoded.size(), limit, again) || !(again == area)) std::abort();
    return 0;
}
