// Any bytes handed to the disc image and WIM readers must give a result
// code, never a crash: as a disc image (every file read at both ends, the
// installation image read in place as a WIM) and as a WIM file itself.
#include "core/disc_image.h"
#include "core/wim_info.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::MemoryByteSource source(data, size);
    core::DiscImage image;
    if (image.Open(source) == core::DiscResult::kOk) {
        uint8_t buffer[4096];
        for (const core::DiscEntry& entry : image.Entries()) {
            core::DiscFileSource file(source, entry);
            const size_t head = static_cast<size_t>(std::min<uint64_t>(file.Size(), sizeof buffer));
            file.Read(0, buffer, head);
            file.Read(file.Size() - head, buffer, head);
        }
        if (const core::DiscEntry* install = core::FindInstallImage(image)) {
            core::DiscFileSource file(source, *install);
            core::WimInfo info;
            core::ReadWimInfo(file, info);
        }
    }
    core::WimInfo info;
    core::ReadWimInfo(source, info);
    return 0;
}
