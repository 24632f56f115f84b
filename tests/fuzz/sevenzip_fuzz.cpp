// Any bytes handed to the archive library's decoder must give a status,
// never a crash, an overrun or a runaway allocation.
#include "archive.h"

#include <cstring>

namespace {

class MemorySource : public sevenzip::ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t size) override {
        if (offset > size_ || size > size_ - offset) return false;
        if (size) std::memcpy(out, data_ + offset, size);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(data, size);
    sevenzip::Limits limits;
    limits.maxFolderSize = 16u << 20;
    limits.maxHeaderSize = 1u << 20;
    sevenzip::Archive archive;
    if (sevenzip::OpenArchive(source, limits, archive) != sevenzip::Status::kOk) return 0;
    for (size_t i = 0; i < archive.folders.size() && i < 8; ++i) {
        sevenzip::Buffer out;
        if (sevenzip::DecodeFolder(source, archive, i, limits, out) != sevenzip::Status::kOk) continue;
        for (const auto& item : archive.items) {
            if (item.folder != static_cast<int32_t>(i) || item.offsetInFolder + item.size > out.size()) continue;
            sevenzip::Crc32(out.data() + item.offsetInFolder, static_cast<size_t>(item.size));
        }
    }
    return 0;
}
