// UDF (ECMA-167 with the OSTA profile, as Windows' images and mastering
// tools write it): anchor, volume descriptors, one physical partition, the
// file set and its folders. Logical blocks are 2048 bytes, the sector size.
#include <array>

#include "core/disc_trees.h"

namespace core {

namespace {

// Descriptor tag identifiers checked by TagIs. ReadVolume passes over other identifiers, while
// elsewhere a mismatch makes the image corrupt.
enum : uint16_t {
    kTagAnchor = 2, kTagPartition = 5, kTagLogicalVolume = 6, kTagTerminator = 8,
    kTagFileSet = 256, kTagFileId = 257, kTagAllocationExtent = 258, kTagFileEntry = 261,
    kTagExtendedFileEntry = 266,
};
// Caps on the work done per image: partition descriptors kept, sectors of the descriptor sequence
// scanned, and allocation-extent blocks followed for one file. Exceeding any of them gives
// kTooLarge.
constexpr size_t kMaxPartitions = 8;
constexpr uint32_t kMaxDescriptorSectors = 256;
constexpr size_t kMaxAllocationBlocks = 4096;  // chained allocation extents of one file

// The 16-byte tag every descriptor begins with: its id and checksum, and
// the block it says it was written to when `location` is given.
bool TagIs(const uint8_t* d, uint16_t id, const uint32_t* location = nullptr) {
    // The checksum is the byte sum, modulo 256, of the 16 tag bytes except byte 4, which holds it.
    // The identifier is at byte 0 and the recorded block at byte 12; a descriptor whose recorded
    // block differs from the one read is refused.
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4) sum = static_cast<uint8_t>(sum + d[i]);
    if (sum != d[4] || Le16(d) != id) return false;
    return !location || Le32(d + 12) == *location;
}

// Filled from a partition descriptor: number at byte 22, start and length at bytes 188 and 192,
// counted in sectors since blocks equal sectors.
struct Partition {
    uint16_t number = 0;
    uint64_t start = 0;   // sector
    uint64_t length = 0;  // sectors
};

// The first ten bytes of a 16-byte long allocation descriptor; the remaining bytes are not read.
struct LongAd {
    uint32_t length = 0;
    uint32_t block = 0;
    uint16_t partition = 0;  // index in the logical volume's partition maps
};

LongAd ParseLongAd(const uint8_t* p) { return {Le32(p), Le32(p + 4), Le16(p + 8)}; }

struct FileNode {
    bool folder = false;
    bool known = false;  // a file or a folder (other kinds are skipped)
    uint64_t size = 0;
    std::vector<DiscExtent> extents;
};

// Reads one image in a fixed order. Read finds the anchor, then ReadVolume fills partitions_,
// maps_ and fileSet_. The file set then names the root folder, and ReadFolder and
// ReadFolderRecords recurse through the tree. Block depends on maps_, so nothing after ReadVolume
// may run before it succeeds. Every kept name goes to walk_.Add, and the first result other than
// kOk ends the walk.
class UdfTree {
public:
    explicit UdfTree(DiscWalk& walk) : walk_(walk) {}
    DiscResult Read();

private:
    // Sector n starts at byte n * kDiscSector of the source.
    bool ReadSector(uint64_t sector, uint8_t* out) {
        return walk_.source.Read(sector * kDiscSector, out, kDiscSector);
    }
    DiscResult FindAnchor(uint32_t& vdsStart, uint32_t& vdsSectors);
    DiscResult ReadVolume(uint32_t start, uint32_t sectors);
    DiscResult Block(uint16_t map, uint32_t block, uint64_t length, uint64_t& offset) const;
    DiscResult ReadNode(const LongAd& icb, FileNode& node);
    DiscResult AddExtents(const uint8_t* ads, size_t length, int kind, uint16_t map, FileNode& node);
    DiscResult ReadFolder(const LongAd& icb, const std::u16string& path, size_t depth);
    DiscResult ReadFolderRecords(const std::vector<uint8_t>& data, const std::u16string& path, size_t depth);

    DiscWalk& walk_;
    std::array<Partition, kMaxPartitions> partitions_{};
    size_t partitionCount_ = 0;
    std::vector<size_t> maps_;  // partition map index -> partitions_ index
    bool haveVolume_ = false;
    LongAd fileSet_;
};

DiscResult UdfTree::FindAnchor(uint32_t& vdsStart, uint32_t& vdsSectors) {
    const uint64_t sectors = walk_.source.Size() / kDiscSector;
    uint8_t d[kDiscSector];
    // Tries sector 256, the last sector and the one 256 before it. The sectors < 257 test comes
    // first, so a small image skips all three and the wrapped values of sectors - 1 and sectors -
    // 257 are never read.
    for (uint64_t at : {uint64_t{256}, sectors - 1, sectors - 257}) {
        if (sectors < 257 || at >= sectors || !ReadSector(at, d)) continue;
        const uint32_t location = static_cast<uint32_t>(at);
        if (!TagIs(d, kTagAnchor, &location)) continue;
        // The main descriptor sequence extent: its byte length at 16, truncated to whole sectors
        // (32768 bytes give 16), and its start sector at 20.
        vdsSectors = Le32(d + 16) / kDiscSector;
        vdsStart = Le32(d + 20);
        return DiscResult::kOk;
    }
    return DiscResult::kNotAnImage;
}

DiscResult UdfTree::ReadVolume(uint32_t start, uint32_t sectors) {
    if (sectors > kMaxDescriptorSectors) return DiscResult::kTooLarge;
    uint8_t d[kDiscSector];
    for (uint32_t i = 0; i < sectors; ++i) {
        const uint32_t at = start + i;
        if (!ReadSector(at, d)) return DiscResult::kCorrupt;
        // Each descriptor must sit at the sector it names. A terminator ends the scan early, and
        // anything unrecognised is passed over.
        if (TagIs(d, kTagTerminator, &at)) break;
        if (TagIs(d, kTagPartition, &at)) {
            if (partitionCount_ == kMaxPartitions) return DiscResult::kTooLarge;
            // Several partition descriptors with one number are all kept; the resolution below
            // picks the last of them.
            partitions_[partitionCount_++] = {Le16(d + 22), Le32(d + 188), Le32(d + 192)};
        } else if (TagIs(d, kTagLogicalVolume, &at)) {
            // The logical block size at 212 must equal the sector size, since every offset here is
            // computed as block * kDiscSector.
            if (Le32(d + 212) != kDiscSector) return DiscResult::kUnsupported;
            // Byte 248 holds the file set's long descriptor. Bytes 264 and 268 give the map
            // table's byte length and map count, and the maps start at 440. A later logical volume
            // descriptor replaces all of these.
            fileSet_ = ParseLongAd(d + 248);
            const uint32_t tableBytes = Le32(d + 264), count = Le32(d + 268);
            // Both bounds keep the maps inside the sector: at most 8 maps in at most 1608 bytes.
            if (count > kMaxPartitions || tableBytes > kDiscSector - 440) return DiscResult::kCorrupt;
            maps_.clear();
            for (uint32_t m = 0, at2 = 440; m < count; ++m) {
                if (at2 + 6 > 440 + tableBytes) return DiscResult::kCorrupt;
                // Only maps of type 1 and length 6 are handled; each names a partition number at
                // offset 4.
                if (d[at2] != 1 || d[at2 + 1] != 6) return DiscResult::kUnsupported;  // virtual, sparable, metadata
                maps_.push_back(Le16(d + at2 + 4));  // the partition number, resolved below
                at2 += 6;
            }
            haveVolume_ = true;
        }
    }
    if (!haveVolume_ || maps_.empty()) return DiscResult::kCorrupt;
    // Turns each map's partition number into an index into partitions_, so Block can use
    // maps_[map] directly. A number that matches no descriptor makes the image corrupt.
    for (size_t& map : maps_) {
        size_t found = partitionCount_;
        for (size_t p = 0; p < partitionCount_; ++p)
            if (partitions_[p].number == map) found = p;
        if (found == partitionCount_) return DiscResult::kCorrupt;
        map = found;
    }
    return DiscResult::kOk;
}

// Byte offset of a logical block, checked against its partition and the image.
DiscResult UdfTree::Block(uint16_t map, uint32_t block, uint64_t length, uint64_t& offset) const {
    if (map >= maps_.size()) return DiscResult::kCorrupt;
    const Partition& p = partitions_[maps_[map]];
    // Rounds length up to whole blocks, so 5000 bytes need 3. Testing block > p.length first keeps
    // p.length - block from wrapping, so the second test means block + blocks <= p.length without
    // overflow.
    const uint64_t blocks = (length + kDiscSector - 1) / kDiscSector;
    if (block > p.length || blocks > p.length - block) return DiscResult::kCorrupt;
    offset = (p.start + block) * kDiscSector;
    return RangeInside(offset, length, walk_.source.Size()) ? DiscResult::kOk : DiscResult::kCorrupt;
}

DiscResult UdfTree::AddExtents(const uint8_t* ads, size_t length, int kind, uint16_t map, FileNode& node) {
    // kind 0 means 8-byte short descriptors that take the entry's partition. kind 1 means 16-byte
    // long descriptors with their own partition reference at byte 8.
    const size_t step = kind == 0 ? 8 : 16;
    uint8_t more[kDiscSector];  // the allocation extent the list goes on in
    size_t chained = 0;
    for (size_t at = 0; at + step <= length; at += step) {
        const uint32_t raw = Le32(ads + at);
        // The top two bits of the length word give the extent type and the low 30 bits the byte
        // count. A zero count ends the list.
        const uint32_t bytes = raw & 0x3FFFFFFF, type = raw >> 30;
        if (bytes == 0) break;
        const uint32_t block = Le32(ads + at + 4);
        const uint16_t part = kind == 0 ? map : Le16(ads + at + 8);
        uint64_t offset = 0;
        // Type 3 continues the list in another block, an allocation extent descriptor whose
        // descriptor length is at 20 and whose descriptors start at 24. Reading it into more
        // replaces ads and length, and later short descriptors take that block's partition.
        if (type == 3) {
            if (++chained > kMaxAllocationBlocks) return DiscResult::kTooLarge;
            DiscResult r = Block(part, block, kDiscSector, offset);
            if (r != DiscResult::kOk) return r;
            if (!walk_.source.Read(offset, more, kDiscSector)) return DiscResult::kReadFailure;
            if (!TagIs(more, kTagAllocationExtent, &block)) return DiscResult::kCorrupt;
            length = Le32(more + 20);
            if (length > kDiscSector - 24) return DiscResult::kCorrupt;
            ads = more + 24;
            map = part;
            at = 0 - step;  // the loop's step brings it to the first descriptor
            continue;
        }
        // Only type 0 extents get a location checked through Block. Types 1 and 2 go in with
        // offset 0 and the last field set.
        if (node.extents.size() >= walk_.limits.extentsPerFile) return DiscResult::kTooLarge;
        if (type == 0) {
            DiscResult r = Block(part, block, bytes, offset);
            if (r != DiscResult::kOk) return r;
        }
        node.extents.push_back({offset, bytes, type != 0});
    }
    return DiscResult::kOk;
}

// A file entry (or extended file entry): kind, size and where the bytes are.
DiscResult UdfTree::ReadNode(const LongAd& icb, FileNode& node) {
    uint8_t d[kDiscSector];
    uint64_t offset = 0;
    DiscResult r = Block(icb.partition, icb.block, kDiscSector, offset);
    if (r != DiscResult::kOk) return r;
    if (!walk_.source.Read(offset, d, kDiscSector)) return DiscResult::kReadFailure;
    // The entry must be tagged with its own block number within its partition.
    const bool extended = TagIs(d, kTagExtendedFileEntry, &icb.block);
    if (!extended && !TagIs(d, kTagFileEntry, &icb.block)) return DiscResult::kCorrupt;
    // File type 4 is a folder and 5 a plain file. The low three bits of the flags at 34 pick how
    // the data is described, and the size is at 56.
    const uint8_t fileType = d[27];
    const int kind = Le16(d + 34) & 7;
    node.folder = fileType == 4;
    node.known = fileType == 4 || fileType == 5;
    node.size = Le64(d + 56);
    // Extended entries have a longer fixed part, 216 bytes against 176. The extended-attribute and
    // descriptor lengths sit in its last eight bytes.
    const size_t head = extended ? 216 : 176;
    const uint32_t eaBytes = Le32(d + head - 8), adBytes = Le32(d + head - 4);
    // Written as subtractions so no sum can wrap; both areas must fit in the block. For example, a
    // plain entry with no attributes may hold up to 1872 descriptor bytes.
    if (eaBytes > kDiscSector - head || adBytes > kDiscSector - head - eaBytes) return DiscResult::kCorrupt;
    const size_t ads = head + eaBytes;
    if (kind == 3) {  // the bytes are in the entry itself
        // The single extent points into the entry's own block, right after the extended
        // attributes.
        if (node.size > adBytes) return DiscResult::kCorrupt;
        node.extents.push_back({offset + ads, node.size, false});
        return DiscResult::kOk;
    }
    if (kind == 2) return DiscResult::kUnsupported;  // extended allocation descriptors
    if (kind != 0 && kind != 1) return DiscResult::kCorrupt;
    r = AddExtents(d + ads, adBytes, kind, icb.partition, node);
    if (r != DiscResult::kOk) return r;
    // The extents may run on to the end of a block; the size says where the file ends.
    uint64_t left = node.size;
    // Example: size 3000 with two 2048-byte extents keeps the first whole, cuts the second to 952
    // and drops any after it. A size that ends exactly on a boundary drops the following extents
    // too.
    for (size_t i = 0; i < node.extents.size(); ++i) {
        if (node.extents[i].length >= left) {
            node.extents[i].length = left;
            node.extents.resize(left ? i + 1 : i);
            return DiscResult::kOk;
        }
        left -= node.extents[i].length;
    }
    return DiscResult::kCorrupt;  // fewer bytes recorded than the size says
}

// The first byte picks the encoding: 8 means one byte per character and 16 means big-endian pairs.
// Any other value, or an empty field, gives an empty name, and an odd last byte is dropped.
std::u16string UdfName(const uint8_t* p, size_t length) {
    std::u16string name;
    if (length == 0) return name;
    if (p[0] == 8) {
        for (size_t i = 1; i < length; ++i) name.push_back(p[i]);
    } else if (p[0] == 16) {
        for (size_t i = 1; i + 1 < length; i += 2) name.push_back(static_cast<char16_t>((p[i] << 8) | p[i + 1]));
    }
    return name;
}

DiscResult UdfTree::ReadFolderRecords(const std::vector<uint8_t>& data, const std::u16string& path, size_t depth) {
    // Each record has a 38-byte fixed part: flags at 18, name length at 19, the entry's long
    // descriptor at 20 and the implementation-use length at 36. Records are padded to four bytes,
    // so no use bytes and a 9-byte name take 47 bytes, padded to 48. Fewer than 38 bytes left ends
    // the loop.
    for (size_t at = 0; at + 38 <= data.size();) {
        const uint8_t* f = data.data() + at;
        // Identifiers are checked for identifier and checksum only, not for location.
        if (!TagIs(f, kTagFileId)) return DiscResult::kCorrupt;
        const uint8_t flags = f[18], nameBytes = f[19];
        const uint16_t useBytes = Le16(f + 36);
        const size_t total = (38u + useBytes + nameBytes + 3) & ~size_t{3};
        if (38u + useBytes + nameBytes > data.size() - at) return DiscResult::kCorrupt;
        at += total;
        if (flags & 0x0C) continue;  // the parent, or a deleted name
        const std::u16string name = UdfName(f + 38 + useBytes, nameBytes);
        if (!IsPlainName(name)) return DiscResult::kCorrupt;
        const LongAd icb = ParseLongAd(f + 20);
        FileNode node;
        DiscResult r = ReadNode(icb, node);
        if (r != DiscResult::kOk) return r;
        // The entry is read before it is skipped, so an unreadable entry ends the walk even when
        // it is neither file nor folder.
        if (!node.known) continue;
        const std::u16string child = path.empty() ? name : path + u'\\' + name;
        if (node.folder) {
            // The folder is added before its contents. Child paths join names with a backslash,
            // and the root has the empty path.
            r = walk_.Add(path, name, true, 0, {});
            if (r == DiscResult::kOk) r = ReadFolder(icb, child, depth + 1);
        } else {
            r = walk_.Add(path, name, false, node.size, std::move(node.extents));
        }
        if (r != DiscResult::kOk) return r;
    }
    return DiscResult::kOk;
}

DiscResult UdfTree::ReadFolder(const LongAd& icb, const std::u16string& path, size_t depth) {
    if (depth > walk_.limits.depth) return DiscResult::kTooLarge;
    // Partition reference and block together identify a folder's entry. Meeting it a second time,
    // through a loop or a second name, is reported as corrupt.
    const uint64_t key = (uint64_t{icb.partition} << 32) | icb.block;
    if (!walk_.visitedFolders.insert(key).second) return DiscResult::kCorrupt;  // a loop
    FileNode node;
    DiscResult r = ReadNode(icb, node);
    if (r != DiscResult::kOk) return r;
    if (!node.folder) return DiscResult::kCorrupt;
    // The size is checked before reading, and ReadExtents is given the same limit.
    if (node.size > walk_.limits.folderBytes) return DiscResult::kTooLarge;
    std::vector<uint8_t> data;
    if (!ReadExtents(walk_.source, node.extents, walk_.limits.folderBytes, data)) return DiscResult::kReadFailure;
    return ReadFolderRecords(data, path, depth);
}

DiscResult UdfTree::Read() {
    uint32_t vdsStart = 0, vdsSectors = 0;
    DiscResult r = FindAnchor(vdsStart, vdsSectors);
    if (r == DiscResult::kOk) r = ReadVolume(vdsStart, vdsSectors);
    if (r != DiscResult::kOk) return r;
    uint8_t d[kDiscSector];
    uint64_t offset = 0;
    // Block checks fileSet_ against the partitions just read.
    r = Block(fileSet_.partition, fileSet_.block, kDiscSector, offset);
    if (r != DiscResult::kOk) return r;
    if (!walk_.source.Read(offset, d, kDiscSector)) return DiscResult::kReadFailure;
    if (!TagIs(d, kTagFileSet, &fileSet_.block)) return DiscResult::kCorrupt;
    // The root folder's entry is the long descriptor at byte 400 of the file set descriptor.
    return ReadFolder(ParseLongAd(d + 400), u"", 0);
}

}  // namespace

// Each call builds a fresh UdfTree, so no state carries over between images; the walk collects
// what was read.
DiscResult ReadUdfTree(DiscWalk& walk) { return UdfTree(walk).Read(); }

}  // namespace core
