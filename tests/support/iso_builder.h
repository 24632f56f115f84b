// Writes small ISO 9660 images in memory for tests: the primary descriptor
// (and a Joliet one when asked), folders, files, a second name for a folder
// and file records pointing anywhere, so damaged images are easy to make.
// Layout: descriptors at sectors 16 to 18, then each folder's records and
// each file's bytes in sectors of their own.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "udf_builder.h"

namespace testsupport {

// Nodes form a tree in one vector with the root at index 0, and every adding method returns the
// new node's index for use as a parent. Build assigns sectors in node order and then writes the
// image, so Sector reports a real value only after Build.
class IsoBuilder {
public:
    static constexpr uint32_t kSector = 2048;
    // The root has an empty name and parent -1.
    explicit IsoBuilder(bool joliet = false) : joliet_(joliet) { nodes_.push_back(Node{"", true, -1}); }

    int Folder(int parent, const std::string& name) { return Add(Node{name, true, parent}); }
    int File(int parent, const std::string& name, const std::string& content) {
        Node n{name, false, parent};
        n.content = content;
        return Add(n);
    }
    // A file record with the sector and size given, and the multi-extent flag when `more`.
    void RawFile(int parent, const std::string& name, uint32_t sector, uint32_t size, bool more = false) {
        Node n{name, false, parent};
        // A raw node keeps the sector and size it was given, and Build neither allocates nor
        // writes any bytes for it.
        n.raw = true;
        n.sector = sector;
        n.size = size;
        n.more = more;
        Add(n);
    }
    // A link is a folder record in parent that points at the sector and size of folder; it has no
    // sectors of its own.
    void Link(int parent, const std::string& name, int folder) {
        Node n{name, true, parent};
        n.linkTo = folder;
        Add(n);
    }
    uint32_t Sector(int node) const { return nodes_[node].sector; }

    std::vector<uint8_t> Build() {
        // Allocation starts at 19 even without Joliet, in which case sector 18 stays zero.
        uint32_t next = 19;
        for (Node& n : nodes_) {
            if (n.linkTo >= 0 || n.raw) continue;
            n.sector = next;
            n.size = uint32_t(n.folder ? FolderBytes(n) : n.content.size());
            // Sizes are rounded up to whole sectors, so 2049 bytes take two.
            next += (n.size + kSector - 1) / kSector;
            // An empty file or folder still takes one sector, so it does not share a sector with
            // the next node.
            if (n.size == 0) ++next;
        }
        std::vector<uint8_t> img(size_t(next) * kSector, 0);
        WriteDescriptor(&img[16 * kSector], 1);
        if (joliet_) WriteDescriptor(&img[17 * kSector], 2);
        // The set terminator, type 255, follows the last volume descriptor.
        uint8_t* end = &img[(joliet_ ? 18 : 17) * kSector];
        end[0] = 255;
        std::memcpy(end + 1, "CD001", 5);
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            if (n.linkTo >= 0 || n.raw) continue;
            if (n.folder) WriteFolder(&img[size_t(n.sector) * kSector], int(i));
            else std::memcpy(&img[size_t(n.sector) * kSector], n.content.data(), n.content.size());
        }
        return img;
    }

private:
    struct Node {
        std::string name;
        bool folder = false;
        int parent = -1;
        std::string content;
        bool raw = false, more = false;
        int linkTo = -1;
        uint32_t sector = 0, size = 0;
    };
    int Add(const Node& n) {
        nodes_.push_back(n);
        return int(nodes_.size() - 1);
    }
    // For Joliet, each byte gets a zero byte in front, giving big-endian UCS-2 for ASCII names.
    std::string Encoded(const std::string& name) const {
        if (!joliet_) return name;
        std::string out;
        for (char c : name) out += std::string{'\0', c};
        return out;
    }
    // Only files in the primary tree get the ";1" version suffix.
    std::string RecordName(const Node& n) const { return Encoded(n.folder || joliet_ ? n.name : n.name + ";1"); }
    // A record is 33 fixed bytes plus the name, rounded up to even. A one-byte name gives 34, and
    // "A;1" gives 36.
    static size_t RecordBytes(const std::string& name) { return (33 + name.size() + 1) & ~size_t{1}; }
    uint64_t FolderBytes(const Node& folder) const {
        // The self and parent records have one-byte names, 34 bytes each.
        uint64_t total = 2 * 34;
        for (const Node& n : nodes_)
            if (n.parent >= 0 && &nodes_[n.parent] == &folder) total += RecordBytes(RecordName(n));
        return total;
    }
    // Only the little-endian halves are written: extent at 2, size at 10, flags at 25, volume
    // sequence number 1 at 28, and name length at 32.
    static size_t WriteRecord(uint8_t* r, const std::string& name, uint32_t sector, uint32_t size, uint8_t flags) {
        const size_t bytes = RecordBytes(name);
        r[0] = uint8_t(bytes);
        PutLe32(r + 2, sector);
        PutLe32(r + 10, size);
        r[25] = flags;
        PutLe16(r + 28, 1);
        r[32] = uint8_t(name.size());
        std::memcpy(r + 33, name.data(), name.size());
        return bytes;
    }
    void WriteDescriptor(uint8_t* d, uint8_t type) const {
        d[0] = type;
        std::memcpy(d + 1, "CD001", 5);
        d[6] = 1;
        PutLe16(d + 128, kSector);
        // This escape sequence marks the supplementary descriptor as Joliet.
        if (type == 2) std::memcpy(d + 88, "%/E", 3);
        // The root directory record sits at offset 156 of each descriptor.
        WriteRecord(d + 156, std::string(1, '\0'), nodes_[0].sector, nodes_[0].size, 0x02);
    }
    void WriteFolder(uint8_t* data, int index) const {
        const Node& n = nodes_[index];
        // The root is its own parent.
        const Node& parent = nodes_[n.parent < 0 ? 0 : n.parent];
        size_t at = WriteRecord(data, std::string(1, '\0'), n.sector, n.size, 0x02);
        at += WriteRecord(data + at, std::string(1, '\1'), parent.sector, parent.size, 0x02);
        for (const Node& child : nodes_) {
            if (child.parent != index) continue;
            // A link's record takes the target folder's sector and size.
            const Node& target = child.linkTo >= 0 ? nodes_[child.linkTo] : child;
            // 0x02 marks a directory, and 0x80 marks an extent that continues in the next record.
            const uint8_t flags = uint8_t((target.folder ? 0x02 : 0) | (child.more ? 0x80 : 0));
            at += WriteRecord(data + at, RecordName(child), target.sector, target.size, flags);
        }
    }

    bool joliet_;
    std::vector<Node> nodes_;
};

}  // namespace testsupport
