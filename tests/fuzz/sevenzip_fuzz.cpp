// Any bytes handed to the archive library's decoder must give a status,
// never a crash, an overrun or a runaway allocation.
#include "archive.h"
#include "coders.h"

#include <vector>

#include <cstring>

namespace {

// Read-only view of the fuzz input as a sevenzip::ByteSource. It keeps only the pointer, so the
// caller's bytes must outlive it.
class MemorySource : public sevenzip::ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t size) override {
        // The offset is checked first and the size is then compared with the bytes that remain, so
        // offset + size is never computed and cannot wrap. For example, with size_ 10, offset 8
        // and size 4, the read fails because 4 > 2.
        if (offset > size_ || size > size_ - offset) return false;
        // A zero-length read skips memcpy and succeeds, even at offset == size_.
        if (size) std::memcpy(out, data_ + offset, size);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

void FuzzArchive(const uint8_t* data, size_t size) {
    MemorySource source(data, size);
    sevenzip::Limits limits;
    // These caps bound what a hostile header can make the decoder allocate: 16 MiB per folder and
    // 1 MiB of header.
    limits.maxFolderSize = 16u << 20;
    limits.maxHeaderSize = 1u << 20;
    sevenzip::Archive archive;
    if (sevenzip::OpenArchive(source, limits, archive) != sevenzip::Status::kOk) return;
    // At most the first eight folders are decoded, which bounds the time spent on one input.
    for (size_t i = 0; i < archive.folders.size() && i < 8; ++i) {
        sevenzip::Buffer out;
        if (sevenzip::DecodeFolder(source, archive, i, limits, out) != sevenzip::Status::kOk) continue;
        for (const auto& item : archive.items) {
            // An item is checksummed only if it belongs to this folder and its span lies inside
            // the decoded output.
            if (item.folder != static_cast<int32_t>(i) || item.offsetInFolder + item.size > out.size()) continue;
            sevenzip::Crc32(out.data() + item.offsetInFolder, static_cast<size_t>(item.size));
        }
    }
}

// The methods on their own, past any container checksum: the first byte
// picks the method, the next ones its properties and the output size.
void FuzzMethod(uint8_t method, const uint8_t* data, size_t size) {
    // The LZMA branch reads properties from data[3] to data[7], so anything shorter is dropped.
    if (size < 8) return;
    // The output size is 20 bits plus one, so it lies between 1 and 1 MiB. For example, bytes 0xFF
    // 0x00 0x03 give 0x300FF + 1 = 196864.
    const size_t outputSize = (size_t{data[0]} | size_t{data[1]} << 8 | static_cast<size_t>(data[2] & 0x0F) << 16) + 1;
    std::vector<uint8_t> output(outputSize);
    if (method == 1) {
        sevenzip::DecodeLzma2({data[3]}, data + 4, size - 4, output.data(), output.size());
    } else if (method == 2) {
        sevenzip::DecodeLzma({data[3], data[4], data[5], data[6], data[7]}, data + 8, size - 8, output.data(),
                             output.size());
    } else {
        // The filter rewrites its buffer, so it works on a copy of the const input.
        std::vector<uint8_t> copy(data, data + size);
        // The low three bits of the first byte give the filter's starting state, and the second
        // byte is its third argument.
        uint32_t state = data[0] & 7;
        sevenzip::BcjX86Decode(copy.data(), copy.size(), data[1], state);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Mode 0 parses a whole archive. Modes 1 and 2 pick LZMA2 and LZMA, and mode 3 falls to the
    // x86 filter branch.
    const uint8_t mode = data[0] % 4;
    if (mode == 0) {
        FuzzArchive(data + 1, size - 1);
    } else {
        FuzzMethod(mode, data + 1, size - 1);
    }
    return 0;
}
