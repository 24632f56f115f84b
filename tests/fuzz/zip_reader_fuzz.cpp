// Any bytes handed to the ZIP reader must give a result code, never a crash.
#include "core/zip_reader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::ZipHandle handle = core::ZipOpenMemory(data, size);
    if (!handle) return 0;
    core::ZipEntryInfo info;
    // The call with index -1 fills info, and its index field is then taken as the entry count.
    if (core::ZipGetEntry(handle, -1, &info) == core::kZipOk) {
        const int32_t count = info.index;
        std::vector<uint8_t> out;
        for (int32_t i = 0; i < count; ++i) {
            if (core::ZipGetEntry(handle, i, &info) != core::kZipOk) continue;
            // The limit is the declared size plus two, capped at 1 MiB, so a declared 10 gives 12.
            // The buffer has one byte more than the limit passed.
            uint32_t limit = static_cast<uint32_t>(std::min<int64_t>(int64_t{info.uncompressedSize} + 2, 1 << 20));
            out.resize(limit + 1);
            core::ZipUnpackEntry(handle, i, out.data(), limit);
        }
    }
    core::ZipClose(handle);
    return 0;
}
