// The 7z archive model: what the header says about packed streams, folders
// (coder chains) and items, and the operations that read it and decode a
// folder. Pure code, shared by the Windows library and the native tests.
#pragma once
#include "status.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace sevenzip {

// A heap block that reports a failed allocation instead of throwing.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data_); }
    bool Allocate(size_t size);
    void Swap(Buffer& other) {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Random access to the archive's bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() = 0;
    // Reads exactly `size` bytes at `offset`; false when they are not there.
    virtual bool ReadAt(uint64_t offset, void* out, size_t size) = 0;
};

// What a header may ask for. Besides these caps every counted entry must
// leave room in the header for the bytes it takes at least, so memory stays
// in proportion to what was really read.
struct Limits {
    uint64_t maxFolderSize = 1ull << 30;  // decoded bytes of one folder
    uint64_t maxHeaderSize = 64ull << 20;
    uint32_t maxItems = 1u << 20;         // files and folders, and their data streams
    uint32_t maxFolders = 1u << 18;       // coder chains, and packed streams
};

struct Coder {
    uint64_t method = 0;
    std::vector<uint8_t> props;
    uint32_t inStreams = 1, outStreams = 1;
};

struct Folder {
    std::vector<Coder> coders;
    std::vector<std::pair<uint32_t, uint32_t>> bindPairs;  // (in index, out index)
    std::vector<uint32_t> packedStreams;                   // in indexes fed from packed streams
    std::vector<uint64_t> unpackSizes;                     // one per out stream
    bool crcDefined = false;
    uint32_t crc = 0;
    uint32_t firstPackStream = 0;
    uint32_t unpackStreams = 1;  // items whose data this folder holds

    uint64_t UnpackSize() const;  // size of the unbound (final) out stream
};

struct Item {
    std::u16string name;
    bool hasStream = false, isDir = false, isAnti = false;
    uint64_t size = 0;
    bool crcDefined = false;
    uint32_t crc = 0;
    bool attribDefined = false;
    uint32_t attrib = 0;
    bool mtimeDefined = false;
    uint64_t mtime = 0;
    int32_t folder = -1;            // -1 for items without data
    uint64_t offsetInFolder = 0;
};

struct Archive {
    std::vector<Item> items;
    std::vector<Folder> folders;
    std::vector<uint64_t> packOffsets;  // absolute, one per packed stream
    std::vector<uint64_t> packSizes;
};

// Reads signature and header (following encoded headers).
Status OpenArchive(ByteSource& source, const Limits& limits, Archive& archive);

// A folder whose every coder we decode and whose chain is one line.
Status CheckFolderSupported(const Folder& folder);

// Decodes folder `index` into `output` (allocated to its unpack size).
Status DecodeFolder(ByteSource& source, const Archive& archive, size_t index, const Limits& limits, Buffer& output);

uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace sevenzip
