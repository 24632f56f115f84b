// Writes small UDF images in memory for tests: folders, files, a second name
// for a folder (a loop when it names an ancestor) and file entries with raw
// allocation descriptors, so damaged images are easy to make. Layout: anchor
// at sector 256, volume descriptors from 257, one partition from sector 264
// whose block 0 is the file set; every entry gets one block, then its bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// Little-endian writers, also used by IsoBuilder.
inline void PutLe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLe32(uint8_t* p, uint32_t v) { PutLe16(p, v); PutLe16(p + 2, v >> 16); }
inline void PutLe64(uint8_t* p, uint64_t v) { PutLe32(p, uint32_t(v)); PutLe32(p + 4, uint32_t(v >> 32)); }

// Shares IsoBuilder's node tree: index 0 is the root, and adding methods return node indices.
// Build assigns partition blocks, then writes the volume descriptors, the file set and each node's
// file entry followed by its data. EntryBlock is meaningful only after Build.
class UdfBuilder {
public:
    static constexpr uint32_t kSector = 2048;
    static constexpr uint32_t kPartitionStart = 264;
    // A short allocation descriptor: the extent length, whose top two bits carry the extent type,
    // and a partition block.
    struct Ad { uint32_t lengthAndType; uint32_t block; };

    UdfBuilder() { nodes_.push_back(Node{u"", true, -1}); }
    int Folder(int parent, const std::u16string& name) { return Add(Node{name, true, parent}); }
    int File(int parent, const std::u16string& name, const std::string& content) {
        Node n{name, false, parent};
        n.content = content;
        return Add(n);
    }
    // A file entry written as given: its size and short allocation descriptors.
    int RawFile(int parent, const std::u16string& name, uint64_t size, const std::vector<Ad>& ads) {
        Node n{name, false, parent};
        n.raw = true;
        n.size = size;
        n.ads = ads;
        return Add(n);
    }
    // A second name in `parent` for the folder `folder`.
    void Link(int parent, const std::u16string& name, int folder) {
        Node n{name, true, parent};
        n.linkTo = folder;
        Add(n);
    }
    // A partition larger than the blocks written (the rest reads as zeros from a padded source).
    void SetPartitionBlocks(uint32_t blocks) { partitionBlocks_ = blocks; }
    uint32_t EntryBlock(int node) const { return nodes_[node].block; }
    // Partition block 0 is at byte 264 * 2048 = 540672.
    static uint64_t BlockOffset(uint32_t block) { return uint64_t(kPartitionStart + block) * kSector; }

    // Writes the 16-byte descriptor tag: id, version 2 and location. The checksum at byte 4 is the
    // sum modulo 256 of the other 15 tag bytes, so any later change to the tag needs Reseal.
    static void Seal(uint8_t* d, uint16_t id, uint32_t location) {
        PutLe16(d, id);
        PutLe16(d + 2, 2);
        PutLe32(d + 12, location);
        uint8_t sum = 0;
        for (int i = 0; i < 16; ++i)
            if (i != 4) sum = uint8_t(sum + d[i]);
        d[4] = sum;
    }
    // Checksum again after a test changed a descriptor's tag.
    static void Reseal(uint8_t* d) { Seal(d, uint16_t(d[0] | (d[1] << 8)), uint32_t(d[12] | d[13] << 8 | d[14] << 16 | uint32_t(d[15]) << 24)); }

    std::vector<uint8_t> Build() {
        uint32_t next = 1;  // block 0: the file set
        for (Node& n : nodes_) {
            if (n.linkTo >= 0) continue;
            // Each non-link node takes one file-entry block, and a non-raw node then takes
            // ceil(size/2048) data blocks. For example, a 3000-byte file with its entry at block 1
            // gets data blocks 2 and 3, and next becomes 4.
            n.block = next++;
            if (!n.raw) n.size = n.folder ? FolderBytes(n) : n.content.size();
            if (!n.raw) next += uint32_t((n.size + kSector - 1) / kSector);
        }
        // blocks_ must be set before WriteVolume, because the partition length comes from it.
        blocks_ = next;
        std::vector<uint8_t> img(BlockOffset(blocks_), 0);
        WriteVolume(img);
        uint8_t* fsd = &img[BlockOffset(0)];
        // The file set descriptor's root directory ICB: its length at 400 and its block at 404.
        PutLe32(fsd + 400, kSector);
        PutLe32(fsd + 404, nodes_[0].block);
        Seal(fsd, 256, 0);
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].linkTo < 0) WriteNode(img, int(i));
        return img;
    }

private:
    struct Node {
        std::u16string name;
        bool folder = false;
        int parent = -1;
        std::string content;
        bool raw = false;
        uint64_t size = 0;
        std::vector<Ad> ads;
        int linkTo = -1;
        uint32_t block = 0;
    };
    int Add(const Node& n) {
        nodes_.push_back(n);
        return int(nodes_.size() - 1);
    }
    static size_t FidBytes(const std::u16string& name) {
        // A name takes one compression byte plus two bytes per UTF-16 unit; the empty parent entry
        // has none.
        const size_t nameBytes = name.empty() ? 0 : 1 + 2 * name.size();
        // A FID is 38 fixed bytes plus the name, rounded up to a multiple of 4. A one-unit name is
        // 38 + 3 = 41 bytes, padded to 44.
        return (38 + nameBytes + 3) & ~size_t{3};
    }
    uint64_t FolderBytes(const Node& folder) const {
        // Every folder starts with its parent entry.
        uint64_t total = FidBytes(u"");
        for (const Node& n : nodes_)
            if (n.parent >= 0 && &nodes_[n.parent] == &folder) total += FidBytes(n.name);
        return total;
    }
    void WriteVolume(std::vector<uint8_t>& img) const {
        uint8_t* anchor = &img[256 * kSector];
        // The anchor points at a 3-sector main volume descriptor sequence starting at sector 257.
        PutLe32(anchor + 16, 3 * kSector);
        PutLe32(anchor + 20, 257);
        Seal(anchor, 2, 256);
        uint8_t* pd = &img[257 * kSector];
        PutLe32(pd + 188, kPartitionStart);
        // The partition is never shorter than the blocks written, and SetPartitionBlocks can only
        // make it longer.
        PutLe32(pd + 192, std::max(blocks_, partitionBlocks_));
        Seal(pd, 5, 257);
        uint8_t* lvd = &img[258 * kSector];
        // Sets the logical block size and the file set extent length, then one type-1 partition
        // map of 6 bytes for volume sequence 1.
        PutLe32(lvd + 212, kSector);
        PutLe32(lvd + 248, kSector);
        PutLe32(lvd + 264, 6);
        PutLe32(lvd + 268, 1);
        lvd[440] = 1;
        lvd[441] = 6;
        PutLe16(lvd + 442, 1);
        Seal(lvd, 6, 258);
        // Tag id 8 terminates the descriptor sequence at sector 259.
        Seal(&img[259 * kSector], 8, 259);
    }
    size_t WriteFid(uint8_t* f, const std::u16string& name, uint8_t flags, uint32_t block, uint32_t at) const {
        // The FID flags are at 18, and the ICB length and block are at 20 and 24.
        f[18] = flags;
        PutLe32(f + 20, kSector);
        PutLe32(f + 24, block);
        if (!name.empty()) {
            f[19] = uint8_t(1 + 2 * name.size());
            // Compression id 16 means 16-bit units, written high byte first.
            f[38] = 16;
            for (size_t i = 0; i < name.size(); ++i) {
                f[39 + 2 * i] = uint8_t(name[i] >> 8);
                f[40 + 2 * i] = uint8_t(name[i]);
            }
        }
        // Every FID of one folder is sealed with the location of that folder's data block.
        Seal(f, 257, at);
        return FidBytes(name);
    }
    void WriteNode(std::vector<uint8_t>& img, int index) const {
        const Node& n = nodes_[index];
        uint8_t* fe = &img[BlockOffset(n.block)];
        // The file type at 27 is 4 for a directory and 5 for a file.
        fe[27] = n.folder ? 4 : 5;
        PutLe64(fe + 56, n.size);
        std::vector<Ad> ads = n.ads;
        // A non-raw node with data gets one descriptor covering its size from the block after its
        // entry, while a raw node keeps exactly its given descriptors.
        if (!n.raw && n.size) ads.push_back({uint32_t(n.size), n.block + 1});
        PutLe32(fe + 172, uint32_t(8 * ads.size()));
        // The length at 172 counts every descriptor, but only those fitting in the 2048-byte entry
        // block are written, at most 234.
        for (size_t i = 0; i < ads.size() && 176 + 8 * i + 8 <= kSector; ++i) {
            PutLe32(fe + 176 + 8 * i, ads[i].lengthAndType);
            PutLe32(fe + 180 + 8 * i, ads[i].block);
        }
        Seal(fe, 261, n.block);
        // Raw and empty nodes have no data block to fill.
        if (n.raw || !n.size) return;
        uint8_t* data = &img[BlockOffset(n.block + 1)];
        if (!n.folder) {
            std::memcpy(data, n.content.data(), n.content.size());
            return;
        }
        // Flags 0x0A mark the parent entry as a directory; the root's parent entry points at the
        // root itself.
        size_t at = WriteFid(data, u"", 0x0A, nodes_[n.parent < 0 ? 0 : n.parent].block, n.block + 1);
        for (const Node& child : nodes_) {
            if (child.parent != index) continue;
            const Node& target = child.linkTo >= 0 ? nodes_[child.linkTo] : child;
            // A link's FID points at the target folder's entry block.
            at += WriteFid(data + at, child.name, target.folder ? 0x02 : 0, target.block, n.block + 1);
        }
    }

    std::vector<Node> nodes_;
    uint32_t blocks_ = 0;
    uint32_t partitionBlocks_ = 0;
};

}  // namespace testsupport
