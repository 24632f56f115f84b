// Decodes one folder: reads its packed stream and runs its coder chain,
// from the coder fed by the packed stream to the one whose output is the
// folder's data.
#include "archive.h"
#include "coders.h"

#include <zlib.h>

#include <cstring>

namespace sevenzip {
namespace {

// The coders in decoding order, or empty when the chain is not a line of
// one-in one-out coders fed by one packed stream.
std::vector<uint32_t> ChainOrder(const Folder& folder) {
    // The packed stream index doubles as the first coder's index, and each later coder is the one
    // whose bind pair draws from the current one. Example: packedStreams {1} with bindPairs
    // {(0,1)} gives the order {1, 0}, so coder 1 unpacks the packed bytes and coder 0 runs on its
    // output.
    std::vector<uint32_t> order;
    if (folder.packedStreams.size() != 1) return {};
    for (const Coder& coder : folder.coders) {
        if (coder.inStreams != 1 || coder.outStreams != 1) return {};
    }
    // With one-in one-out coders, in and out stream indexes are coder indexes.
    uint32_t current = folder.packedStreams[0];
    // The bound stops a cycle. Once a coder repeats, the lookups from it repeat too, so the order
    // grows to coders.size() + 1 and the size check below rejects it; a returned order therefore
    // names each coder exactly once.
    while (order.size() <= folder.coders.size()) {
        if (current >= folder.coders.size()) return {};
        order.push_back(current);
        bool bound = false;
        for (const auto& pair : folder.bindPairs) {
            if (pair.second == current) {
                current = pair.first;
                bound = true;
                break;
            }
        }
        // A coder that no bind pair draws from ends the chain; if coders are still left over, the
        // size check fails.
        if (!bound) break;
    }
    if (order.size() != folder.coders.size()) return {};
    return order;
}

Status RunCoder(const Coder& coder, Buffer& input, size_t inputSize, uint64_t outputSize, const Limits& limits,
                Buffer& output) {
    // The caller's limit is checked before any allocation; the SIZE_MAX margin keeps the spare
    // byte that Buffer::Allocate adds from wrapping.
    if (outputSize > limits.maxFolderSize || outputSize > SIZE_MAX - 16) return Status::kTooLarge;
    const size_t size = static_cast<size_t>(outputSize);
    // The x86 filter keeps the length, so it runs in place on the input buffer and hands that
    // buffer over as the output; `input` receives `output`'s old contents in exchange.
    if (coder.method == kMethodBcjX86) {
        if (size != inputSize) return Status::kDataError;
        uint32_t state = 0;
        BcjX86Decode(input.data(), inputSize, 0, state);
        output.Swap(input);
        return Status::kOk;
    }
    if (!output.Allocate(size)) return Status::kOutOfMemory;
    switch (coder.method) {
        case kMethodCopy:
            // A packed stream longer than declared is accepted and its tail ignored; a shorter one
            // is corrupt.
            if (inputSize < size) return Status::kDataError;
            if (size) std::memcpy(output.data(), input.data(), size);
            return Status::kOk;
        case kMethodLzma:
            return DecodeLzma(coder.props, input.data(), inputSize, output.data(), size);
        case kMethodLzma2:
            return DecodeLzma2(coder.props, input.data(), inputSize, output.data(), size);
        default:
            return Status::kUnsupported;
    }
}

}  // namespace

const char* StatusText(Status status) {
    switch (status) {
        case Status::kOk: return "ok";
        case Status::kNotArchive: return "not a 7z archive";
        case Status::kCorruptHeader: return "corrupt archive header";
        case Status::kUnsupported: return "unsupported method or feature";
        case Status::kDataError: return "corrupt packed data";
        case Status::kCrcError: return "CRC mismatch";
        case Status::kTooLarge: return "declared size beyond the memory limit";
        case Status::kReadError: return "archive truncated or unreadable";
        case Status::kOutOfMemory: return "out of memory";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

bool Buffer::Allocate(size_t size) {
    // The old block is freed first, so a failed allocation leaves the buffer empty with size 0
    // rather than holding stale data.
    std::free(data_);
    size_ = 0;
    // One spare byte so an empty block still has an address.
    data_ = static_cast<uint8_t*>(std::malloc(size + 1));
    if (!data_) return false;
    size_ = size;
    return true;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uLong crc = crc32(0, Z_NULL, 0);
    while (size > 0) {
        // zlib takes lengths as uInt, so large blocks go in 1 GiB parts, each continuing the
        // running CRC.
        const uInt part = size > 0x40000000 ? 0x40000000 : static_cast<uInt>(size);
        crc = crc32(crc, data, part);
        data += part;
        size -= part;
    }
    return static_cast<uint32_t>(crc);
}

Status CheckFolderSupported(const Folder& folder) {
    for (const Coder& coder : folder.coders) {
        if (!IsSupportedMethod(coder.method)) return Status::kUnsupported;
    }
    // An empty order means the chain has a shape that DecodeFolder cannot run.
    return ChainOrder(folder).empty() ? Status::kUnsupported : Status::kOk;
}

Status DecodeFolder(ByteSource& source, const Archive& archive, size_t index, const Limits& limits, Buffer& output) {
    if (index >= archive.folders.size()) return Status::kCorruptHeader;
    const Folder& folder = archive.folders[index];
    Status status = CheckFolderSupported(folder);
    if (status != Status::kOk) return status;
    // Only the folder's first packed stream is read, since ChainOrder accepts exactly one.
    if (folder.firstPackStream >= archive.packSizes.size()) return Status::kCorruptHeader;
    const uint64_t packOffset = archive.packOffsets[folder.firstPackStream];
    const uint64_t packSize = archive.packSizes[folder.firstPackStream];
    // Written as two comparisons so packOffset + packSize cannot wrap; a range ending past the
    // source is a read error, not a header error.
    if (packSize > source.Size() || packOffset > source.Size() - packSize) return Status::kReadError;
    if (packSize > limits.maxFolderSize) return Status::kTooLarge;
    Buffer data;
    if (!data.Allocate(static_cast<size_t>(packSize))) return Status::kOutOfMemory;
    if (packSize && !source.ReadAt(packOffset, data.data(), data.size())) return Status::kReadError;
    for (uint32_t coderIndex : ChainOrder(folder)) {
        Buffer next;
        // unpackSizes is indexed by coder, because each coder has exactly one out stream. After
        // the swap, `next` holds the previous stage's buffer and frees it at the end of the
        // iteration, so at most two stages are alive at once.
        status = RunCoder(folder.coders[coderIndex], data, data.size(), folder.unpackSizes[coderIndex], limits, next);
        if (status != Status::kOk) return status;
        data.Swap(next);
    }
    // The last coder's output is the folder's data; output's old contents move into `data` and are
    // freed with it.
    output.Swap(data);
    return Status::kOk;
}

}  // namespace sevenzip
