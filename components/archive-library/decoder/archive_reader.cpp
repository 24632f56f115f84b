// Reads the signature header and the (possibly encoded) header of a 7z
// archive into the archive model. Every count is capped and charged the
// header bytes its entries take at least before anything is allocated for
// it, so a hostile header (an encoded one can unpack to many megabytes of
// anything) cannot ask for absurd amounts of memory.
#include "archive.h"
#include "header_reader.h"

#include <cstring>

namespace sevenzip {
namespace {

// Ids are read with Number(); most loops below reject an id they do not handle, while archive
// properties and unknown file properties are passed over.
enum PropertyId : uint64_t {
    kEnd = 0x00, kHeader = 0x01, kArchiveProperties = 0x02, kAdditionalStreams = 0x03, kMainStreams = 0x04,
    kFilesInfo = 0x05, kPackInfo = 0x06, kUnpackInfo = 0x07, kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A,
    kFolder = 0x0B, kCodersUnpackSize = 0x0C, kNumUnpackStream = 0x0D, kEmptyStream = 0x0E, kEmptyFile = 0x0F,
    kAnti = 0x10, kName = 0x11, kMTime = 0x14, kWinAttributes = 0x15, kEncodedHeader = 0x17,
};

constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kSignatureHeaderSize = 32;
// Each encoded-header layer decodes into a fresh header; OpenArchive gives up with kCorruptHeader
// after this many.
constexpr int kMaxHeaderLayers = 4;
constexpr uint32_t kMaxCodersPerFolder = 32;
// Caps a coder's stream counts, so totalIn and totalOut in ReadFolder stay at most 32 * 32.
constexpr uint32_t kMaxStreamsPerCoder = 32;
// Header bytes an entry takes at least: a packed stream its size; a folder
// its coder count, one coder's flags and one unpack size; an item its name
// (or at least a byte of some property); a data stream after the first of
// its folder its size.
constexpr uint64_t kMinPackStreamBytes = 1;
constexpr uint64_t kMinFolderBytes = 3;
constexpr uint64_t kMinItemBytes = 1;
constexpr uint64_t kMinSubstreamBytes = 1;

// Fuzz builds skip the header checksums so mutated headers reach the parser.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckHeaderCrc = false;
#else
constexpr bool kCheckHeaderCrc = true;
#endif

// With checks off every checksum matches; every header CRC comparison in this file goes through
// here.
bool CrcMatches(const uint8_t* data, size_t size, uint32_t crc) { return !kCheckHeaderCrc || Crc32(data, size) == crc; }

// One data stream inside a folder.
struct Substream {
    uint64_t size = 0;
    bool crcDefined = false;
    uint32_t crc = 0;
};

// Everything a streams-info block holds, before items are tied to it.
struct StreamsInfo {
    // Kept in folder order, then in stream order within each folder; AssignStreams relies on that
    // order.
    std::vector<Substream> substreams;
};

// A count of entries, at most `cap`, that each still take `minBytes` of
// the header; fails the reader otherwise.
uint32_t ChargedCount(HeaderReader& r, uint64_t minBytes, uint32_t cap) {
    const uint32_t count = r.Count(cap);
    // Example: 1000 folders at 3 bytes each need 3000 bytes left; with 2000 left the reader fails
    // and 0 is returned.
    if (uint64_t{count} * minBytes > r.Left()) {
        r.Fail();
        return 0;
    }
    return count;
}

void ReadDigests(HeaderReader& r, size_t count, std::vector<bool>& defined, std::vector<uint32_t>& crcs) {
    // A short bit vector fails the reader; crcs is zero-filled first, and a four-byte CRC is read
    // only for defined entries.
    defined = r.DefinedBits(count);
    crcs.assign(count, 0);
    if (defined.size() != count) r.Fail();
    for (size_t i = 0; i < count && !r.Failed(); ++i) {
        if (defined[i]) crcs[i] = r.Uint32();
    }
}

bool ReadPackInfo(HeaderReader& r, const Limits& limits, Archive& archive, uint64_t base) {
    // Stream positions are relative to base, the end of the signature header.
    const uint64_t packPos = r.Number();
    const uint32_t count = ChargedCount(r, kMinPackStreamBytes, limits.maxFolders);
    if (r.Failed()) return false;
    archive.packSizes.assign(count, 0);
    for (uint64_t id = r.Number(); id != kEnd && !r.Failed(); id = r.Number()) {
        if (id == kSize) {
            for (auto& size : archive.packSizes) size = r.Number();
        } else if (id == kCrc) {
            std::vector<bool> defined;
            std::vector<uint32_t> crcs;
            ReadDigests(r, count, defined, crcs);
        } else {
            return false;
        }
    }
    // Example: base 32, packPos 0 and sizes 100 and 50 give offsets 32 and 132; any sum that wraps
    // fails.
    uint64_t offset = base + packPos;
    if (offset < base) return false;
    archive.packOffsets.clear();
    for (uint64_t size : archive.packSizes) {
        archive.packOffsets.push_back(offset);
        if (offset + size < offset) return false;
        offset += size;
    }
    return !r.Failed();
}

bool ReadFolder(HeaderReader& r, Folder& folder) {
    const uint32_t coderCount = r.Count(kMaxCodersPerFolder);
    if (coderCount == 0) return false;
    uint32_t totalIn = 0, totalOut = 0;
    for (uint32_t i = 0; i < coderCount && !r.Failed(); ++i) {
        Coder coder;
        const uint8_t flags = r.Byte();
        if (flags & 0xC0) return false;  // reserved bits, alternative methods
        const unsigned idSize = flags & 0x0F;
        if (idSize > 8) return false;
        // The low four bits give the id length; the method is built big-endian byte by byte, and
        // more than 8 bytes would not fit in 64 bits.
        for (unsigned b = 0; b < idSize; ++b) coder.method = (coder.method << 8) | r.Byte();
        if (flags & 0x10) {
            // Without bit 0x10 a coder keeps its default of one in stream and one out stream.
            coder.inStreams = r.Count(kMaxStreamsPerCoder);
            coder.outStreams = r.Count(kMaxStreamsPerCoder);
        }
        if (flags & 0x20) {
            // A properties size is capped at the bytes left, and after a failed read nothing is
            // copied from Current().
            const uint32_t propsSize = r.Count(r.Left());
            coder.props.assign(r.Current(), r.Current() + (r.Failed() ? 0 : propsSize));
            r.Skip(propsSize);
        }
        totalIn += coder.inStreams;
        totalOut += coder.outStreams;
        folder.coders.push_back(std::move(coder));
    }
    if (totalOut == 0 || r.Failed()) return false;
    // Every out stream but one is bound to an in stream; each index is capped at the last valid in
    // or out index.
    for (uint32_t i = 0; i + 1 < totalOut; ++i) {
        const uint32_t in = r.Count(totalIn - 1), out = r.Count(totalOut - 1);
        folder.bindPairs.emplace_back(in, out);
    }
    // At least one in stream must stay unbound to take packed data.
    if (totalIn < folder.bindPairs.size() + 1) return false;
    const uint32_t packed = totalIn - static_cast<uint32_t>(folder.bindPairs.size());
    // With one packed stream its index is implied as the lowest unbound in index. Example: two
    // coders of one in and one out each, with pair (in 0, out 1), leave in 1 packed.
    if (packed == 1) {
        for (uint32_t in = 0; in < totalIn; ++in) {
            bool bound = false;
            for (const auto& pair : folder.bindPairs) bound = bound || pair.first == in;
            if (!bound) {
                folder.packedStreams.push_back(in);
                break;
            }
        }
        if (folder.packedStreams.empty()) return false;
    } else {
        // With more than one, each packed in index is listed explicitly.
        for (uint32_t i = 0; i < packed; ++i) folder.packedStreams.push_back(r.Count(totalIn - 1));
    }
    // The values are filled later from ReadUnpackInfo's kCodersUnpackSize section.
    folder.unpackSizes.assign(totalOut, 0);
    return !r.Failed();
}

bool ReadUnpackInfo(HeaderReader& r, const Limits& limits, Archive& archive) {
    if (r.Number() != kFolder) return false;
    const uint32_t count = ChargedCount(r, kMinFolderBytes, limits.maxFolders);
    if (r.Byte() != 0 || r.Failed()) return false;  // folders kept elsewhere
    archive.folders.assign(count, Folder{});
    uint32_t nextPack = 0;
    for (auto& folder : archive.folders) {
        if (!ReadFolder(r, folder)) return false;
        // Folders take packed streams in order: each starts after all the packed streams of
        // earlier folders.
        folder.firstPackStream = nextPack;
        nextPack += static_cast<uint32_t>(folder.packedStreams.size());
    }
    // Every folder has at least one packed stream, so pack info with enough sizes must already
    // have been read.
    if (nextPack > archive.packSizes.size()) return false;
    if (r.Number() != kCodersUnpackSize) return false;
    for (auto& folder : archive.folders) {
        // One size per out stream, folder by folder.
        for (auto& size : folder.unpackSizes) size = r.Number();
    }
    // Optional folder CRCs, one slot per folder.
    for (uint64_t id = r.Number(); id != kEnd && !r.Failed(); id = r.Number()) {
        if (id != kCrc) return false;
        std::vector<bool> defined;
        std::vector<uint32_t> crcs;
        ReadDigests(r, count, defined, crcs);
        for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
            archive.folders[i].crcDefined = defined[i];
            archive.folders[i].crc = crcs[i];
        }
    }
    return !r.Failed();
}

// The data streams per folder: at most one per item in all, and every one
// after the first of its folder still has its size to come.
bool ReadStreamCounts(HeaderReader& r, const Limits& limits, Archive& archive) {
    uint64_t total = 0, sized = 0;
    for (auto& folder : archive.folders) {
        folder.unpackStreams = r.Count(limits.maxItems);
        total += folder.unpackStreams;
        if (folder.unpackStreams > 1) sized += folder.unpackStreams - 1;
    }
    // Example: folders with 3 and 1 streams give total 4 and sized 2, so at least 2 header bytes
    // must remain.
    return !r.Failed() && total <= limits.maxItems && sized * kMinSubstreamBytes <= r.Left();
}

bool ReadSubStreams(HeaderReader& r, const Limits& limits, Archive& archive, StreamsInfo& info) {
    uint64_t id = r.Number();
    // Without this section each folder keeps its default of one stream.
    if (id == kNumUnpackStream) {
        if (!ReadStreamCounts(r, limits, archive)) return false;
        id = r.Number();
    }
    info.substreams.clear();
    // Sizes are listed for all but the last stream of each folder, and the last gets the
    // remainder. Example: unpack size 100 with sizes 30 and 50 gives a last stream of 20.
    const bool sizesGiven = id == kSize;
    for (const auto& folder : archive.folders) {
        if (folder.unpackStreams == 0) continue;
        uint64_t used = 0;
        for (uint32_t i = 0; i + 1 < folder.unpackStreams && !r.Failed(); ++i) {
            // A folder with more than one stream needs the size section.
            if (!sizesGiven) return false;
            Substream s;
            s.size = r.Number();
            used += s.size;
            // A running total that wraps or passes the folder's size fails.
            if (used < s.size || used > folder.UnpackSize()) return false;
            info.substreams.push_back(s);
        }
        Substream last;
        last.size = folder.UnpackSize() - used;
        if (used > folder.UnpackSize()) return false;
        info.substreams.push_back(last);
    }
    if (r.Failed()) return false;
    // The id after the sizes is read only when sizes were present; otherwise id already holds the
    // next one.
    if (sizesGiven) id = r.Number();
    // Digests follow for every stream whose CRC the folder does not give.
    size_t unknown = 0;
    // A folder with one stream and its own CRC reuses that CRC, and every other stream takes a
    // digest. Example: folders of (1 stream, CRC) and (3 streams) give unknown 3.
    for (const auto& folder : archive.folders) {
        if (!(folder.unpackStreams == 1 && folder.crcDefined)) unknown += folder.unpackStreams;
    }
    // If no kCrc section follows, these streams stay without a CRC.
    std::vector<bool> defined(unknown, false);
    std::vector<uint32_t> crcs(unknown, 0);
    for (; id != kEnd && !r.Failed(); id = r.Number()) {
        if (id != kCrc) return false;
        ReadDigests(r, unknown, defined, crcs);
    }
    if (r.Failed() || defined.size() != unknown || crcs.size() != unknown) return false;
    size_t stream = 0, digest = 0;
    // This pass assigns CRCs in the same order the substreams were appended; folders with zero
    // streams add nothing in either pass.
    for (const auto& folder : archive.folders) {
        if (folder.unpackStreams == 1 && folder.crcDefined) {
            info.substreams[stream].crcDefined = true;
            info.substreams[stream++].crc = folder.crc;
            continue;
        }
        for (uint32_t i = 0; i < folder.unpackStreams; ++i, ++stream, ++digest) {
            info.substreams[stream].crcDefined = defined[digest];
            info.substreams[stream].crc = crcs[digest];
        }
    }
    return !r.Failed();
}

// Without substreams info each folder is one stream of its full unpack size that carries the
// folder CRC.
void DefaultSubStreams(const Archive& archive, StreamsInfo& info) {
    info.substreams.clear();
    for (const auto& folder : archive.folders) {
        Substream s;
        s.size = folder.UnpackSize();
        s.crcDefined = folder.crcDefined;
        s.crc = folder.crc;
        info.substreams.push_back(s);
    }
}

bool ReadStreamsInfo(HeaderReader& r, const Limits& limits, Archive& archive, StreamsInfo& info) {
    bool haveSubStreams = false;
    for (uint64_t id = r.Number(); id != kEnd && !r.Failed(); id = r.Number()) {
        bool ok = false;
        if (id == kPackInfo) ok = ReadPackInfo(r, limits, archive, kSignatureHeaderSize);
        if (id == kUnpackInfo) ok = ReadUnpackInfo(r, limits, archive);
        if (id == kSubStreamsInfo) ok = haveSubStreams = ReadSubStreams(r, limits, archive, info);
        // An unknown id leaves ok false and fails the whole block. Later parts use what earlier
        // ones stored in archive, so pack info must come before unpack info.
        if (!ok) return false;
    }
    if (!haveSubStreams) DefaultSubStreams(archive, info);
    return !r.Failed();
}

std::u16string ReadName(HeaderReader& r) {
    std::u16string name;
    for (;;) {
        // Names are little-endian 16-bit units that end at a zero unit; a reader failure also ends
        // the name, and the caller checks for it.
        const uint8_t low = r.Byte(), high = r.Byte();
        const char16_t c = static_cast<char16_t>(low | (high << 8));
        if (c == 0 || r.Failed()) return name;
        name.push_back(c);
    }
}

struct FileProperties {
    std::vector<bool> emptyStream, emptyFile, anti;
};

bool ReadFileProperty(uint64_t type, HeaderReader& r, Archive& archive, FileProperties& props) {
    const size_t count = archive.items.size();
    // emptyFile and anti hold one bit per empty-stream item, so they are sized from empty-stream
    // bits already read; if those come later, emptyCount is 0.
    size_t emptyCount = 0;
    for (bool b : props.emptyStream) emptyCount += b;
    if (type == kEmptyStream) props.emptyStream = r.Bits(count);
    if (type == kEmptyFile) props.emptyFile = r.Bits(emptyCount);
    if (type == kAnti) props.anti = r.Bits(emptyCount);
    if (type == kName) {
        // The external byte must be 0: names are inline.
        if (r.Byte() != 0) return false;
        for (auto& item : archive.items) item.name = ReadName(r);
    }
    // A defined bit per item and an external byte that must be 0, then 8 bytes of time or 4 of
    // attributes for each defined item only.
    if (type == kMTime || type == kWinAttributes) {
        std::vector<bool> defined = r.DefinedBits(count);
        if (r.Byte() != 0) return false;
        for (size_t i = 0; i < count && !r.Failed(); ++i) {
            if (!defined[i]) continue;
            Item& item = archive.items[i];
            if (type == kMTime) {
                item.mtimeDefined = true;
                item.mtime = r.Uint64();
            } else {
                item.attribDefined = true;
                item.attrib = r.Uint32();
            }
        }
    }
    // Types not handled above succeed and leave their bytes in body unread.
    return !r.Failed();
}

// Walks the items in order: empty-stream items take the next emptyFile and anti bits, and the
// others take the next substream.
bool AssignStreams(Archive& archive, const FileProperties& props, const StreamsInfo& info) {
    size_t stream = 0, empty = 0, folder = 0;
    uint32_t inFolder = 0;
    uint64_t offset = 0;
    for (size_t i = 0; i < archive.items.size(); ++i) {
        Item& item = archive.items[i];
        const bool isEmpty = i < props.emptyStream.size() && props.emptyStream[i];
        if (isEmpty) {
            // An empty item is a directory unless its emptyFile bit is set; a missing bit counts
            // as false.
            item.isDir = !(empty < props.emptyFile.size() && props.emptyFile[empty]);
            item.isAnti = empty < props.anti.size() && props.anti[empty];
            ++empty;
            continue;
        }
        // Skips folders whose streams are used up, including folders with none, and restarts the
        // offset at 0. Example: folders of 2 and 1 streams with data items A, B and C put A and B
        // in folder 0 at offsets 0 and A's size, and C in folder 1 at 0.
        while (folder < archive.folders.size() && inFolder >= archive.folders[folder].unpackStreams) {
            ++folder;
            inFolder = 0;
            offset = 0;
        }
        // More data items than folders or substreams means a corrupt header.
        if (folder >= archive.folders.size() || stream >= info.substreams.size()) return false;
        const Substream& s = info.substreams[stream++];
        item.hasStream = true;
        item.size = s.size;
        item.crcDefined = s.crcDefined;
        item.crc = s.crc;
        item.folder = static_cast<int32_t>(folder);
        item.offsetInFolder = offset;
        offset += s.size;
        ++inFolder;
    }
    return true;
}

bool ReadFilesInfo(HeaderReader& r, const Limits& limits, Archive& archive, const StreamsInfo& info) {
    // Each item is charged one byte and capped by maxItems.
    const uint32_t count = ChargedCount(r, kMinItemBytes, limits.maxItems);
    if (r.Failed()) return false;
    archive.items.assign(count, Item{});
    FileProperties props;
    for (uint64_t type = r.Number(); type != kEnd && !r.Failed(); type = r.Number()) {
        // Each property is parsed in a sub-reader limited to its declared size.
        HeaderReader body = r.Sub(r.Number());
        if (r.Failed() || !ReadFileProperty(type, body, archive, props)) return false;
    }
    return !r.Failed() && AssignStreams(archive, props, info);
}

Status ReadMainHeader(HeaderReader& r, const Limits& limits, Archive& archive) {
    StreamsInfo info;
    bool haveFiles = false;
    for (uint64_t id = r.Number(); id != kEnd && !r.Failed(); id = r.Number()) {
        if (id == kArchiveProperties) {
            // Archive properties are skipped, because each type is followed by its size.
            for (uint64_t type = r.Number(); type != kEnd && !r.Failed(); type = r.Number()) r.Skip(r.Number());
        } else if (id == kAdditionalStreams) {
            return Status::kUnsupported;
        } else if (id == kMainStreams) {
            // FilesInfo uses the info read here, so streams must come first; otherwise items with
            // data find no substream.
            if (!ReadStreamsInfo(r, limits, archive, info)) return Status::kCorruptHeader;
        } else if (id == kFilesInfo) {
            if (!ReadFilesInfo(r, limits, archive, info)) return Status::kCorruptHeader;
            haveFiles = true;
        } else {
            return Status::kCorruptHeader;
        }
    }
    if (r.Failed()) return Status::kCorruptHeader;
    // Data streams without a file list mean a corrupt header.
    if (!haveFiles && !info.substreams.empty()) return Status::kCorruptHeader;
    return Status::kOk;
}

// The header itself packed into a folder: decode it and read again.
Status UnpackEncodedHeader(ByteSource& source, HeaderReader& r, const Limits& limits, Buffer& header) {
    Archive packed;
    StreamsInfo info;
    // The encoded header's streams info fills a throwaway archive, and only its first folder is
    // decoded.
    if (!ReadStreamsInfo(r, limits, packed, info) || packed.folders.empty()) return Status::kCorruptHeader;
    Limits headerLimits = limits;
    // The unpacked header is held to maxHeaderSize, like a plain one, rather than to the folder
    // limit.
    headerLimits.maxFolderSize = limits.maxHeaderSize;
    Status status = DecodeFolder(source, packed, 0, headerLimits, header);
    if (status != Status::kOk) return status;
    const Folder& folder = packed.folders[0];
    if (folder.crcDefined && !CrcMatches(header.data(), header.size(), folder.crc)) return Status::kCrcError;
    return Status::kOk;
}

Status ReadSignatureHeader(ByteSource& source, const Limits& limits, Buffer& header) {
    uint8_t start[kSignatureHeaderSize];
    if (source.Size() < kSignatureHeaderSize || !source.ReadAt(0, start, sizeof start)) return Status::kNotArchive;
    if (std::memcmp(start, kSignature, sizeof kSignature) != 0) return Status::kNotArchive;
    // Byte 6 must be 0; byte 7 is not checked.
    if (start[6] != 0) return Status::kUnsupported;
    HeaderReader r(start + 8, sizeof start - 8);
    const uint32_t startCrc = r.Uint32();
    // The start CRC covers the 20 bytes after it: the offset, size and CRC of the next header.
    if (!CrcMatches(start + 12, 20, startCrc)) return Status::kCorruptHeader;
    const uint64_t offset = r.Uint64(), size = r.Uint64();
    const uint32_t crc = r.Uint32();
    // Size is capped before allocation, so Allocate is never asked for more than maxHeaderSize.
    if (size > limits.maxHeaderSize) return Status::kTooLarge;
    const uint64_t at = kSignatureHeaderSize + offset;
    // The header must lie wholly inside the source, counted from the end of the signature header.
    if (offset > source.Size() || at + size > source.Size()) return Status::kReadError;
    if (!header.Allocate(static_cast<size_t>(size))) return Status::kOutOfMemory;
    // A zero size reads nothing, and OpenArchive treats it as an empty archive.
    if (size && !source.ReadAt(at, header.data(), header.size())) return Status::kReadError;
    return CrcMatches(header.data(), header.size(), crc) ? Status::kOk : Status::kCorruptHeader;
}

}  // namespace

// The final out stream is the one no bind pair consumes, searched from the last index down.
// Example: pair (in 0, out 1) makes out 0 final. Returns 0 if every out stream is bound.
uint64_t Folder::UnpackSize() const {
    for (size_t out = unpackSizes.size(); out-- > 0;) {
        bool bound = false;
        for (const auto& pair : bindPairs) bound = bound || pair.second == out;
        if (!bound) return unpackSizes[out];
    }
    return 0;
}

Status OpenArchive(ByteSource& source, const Limits& limits, Archive& archive) {
    // Starts from an empty model, so content from an earlier call never mixes in.
    archive = Archive{};
    Buffer header;
    Status status = ReadSignatureHeader(source, limits, header);
    if (status != Status::kOk || header.size() == 0) return status;  // size 0: an empty archive
    // Each pass reads one header. An encoded one is decoded into a new buffer that is swapped into
    // header, and the old bytes are freed with unpacked at the end of the pass.
    for (int layer = 0; layer < kMaxHeaderLayers; ++layer) {
        HeaderReader r(header.data(), header.size());
        const uint64_t id = r.Number();
        if (id == kHeader) return ReadMainHeader(r, limits, archive);
        if (id != kEncodedHeader) return Status::kCorruptHeader;
        Buffer unpacked;
        status = UnpackEncodedHeader(source, r, limits, unpacked);
        if (status != Status::kOk) return status;
        header.Swap(unpacked);
    }
    // More than kMaxHeaderLayers encodings in a row are rejected.
    return Status::kCorruptHeader;
}

}  // namespace sevenzip
