/*
 * Lists every file of the FAT32 volume found through the image's first MBR partition entry.
 * FatImageListing checks the boot signature and hands FatReader that partition's byte offset, and
 * FatReader reads the boot sector fields it needs from there. List walks directory cluster chains
 * from the root, recursing into folders and turning each file into a line. Sorting the lines keeps
 * the result independent of directory entry order.
 */
#include "fat_listing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/text_encoding.h"
#include "core/md5.h"

namespace replay {

namespace {

// Reads size bytes little-endian starting at at; bytes beyond the end count as 0, so a short image
// gives zeros instead of throwing.
uint32_t Get(const std::string& bytes, uint64_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | (at + i < bytes.size() ? static_cast<uint8_t>(bytes[at + i]) : 0);
    return value;
}

class FatReader {
public:
    FatReader(const std::string& disk, uint64_t partition) : disk_(disk), base_(partition) {
        sectorBytes_ = Get(disk, base_ + 11, 2);
        clusterSectors_ = Get(disk, base_ + 13, 1);
        uint64_t reserved = Get(disk, base_ + 14, 2);
        fatStart_ = base_ + reserved * sectorBytes_;
        // Data starts after the FAT copies: 32 reserved sectors and two FATs of 1000 sectors, at
        // 512 bytes each, put the FATs at base+16384 and the data at base+1040384.
        dataStart_ = fatStart_ + uint64_t{Get(disk, base_ + 16, 1)} * Get(disk, base_ + 36, 4) * sectorBytes_;
        root_ = Get(disk, base_ + 44, 4);
    }
    // Only 512-byte sectors are accepted, and the root must be at cluster 2 or above because
    // clusters 0 and 1 hold no data.
    bool Valid() const { return sectorBytes_ == 512 && clusterSectors_ != 0 && root_ >= 2; }

    void List(uint32_t cluster, const std::string& folder, std::vector<std::string>& lines) const {
        std::string entries = Chain(cluster, UINT64_MAX);
        std::u16string longName;
        for (size_t at = 0; at + 32 <= entries.size(); at += 32) {
            uint8_t first = static_cast<uint8_t>(entries[at]);
            uint8_t attributes = static_cast<uint8_t>(entries[at + 11]);
            if (first == 0) break;
            if (first == 0xE5) { longName.clear(); continue; }
            if (attributes == 0x0F) {
                // Long-name entries come before their short entry in reverse order, so each part
                // goes in front of what was already gathered.
                longName = LongPart(entries, at) + longName;
                continue;
            }
            std::string name = longName.empty() ? ShortName(entries, at) : Narrow(longName);
            longName.clear();
            if ((attributes & 0x08) || name == "." || name == "..") continue;
            // The first cluster's high half is at offset 20 and its low half at 26, and the file
            // size at 28 limits the chain's bytes.
            uint32_t start = Get(entries, at + 20, 2) << 16 | Get(entries, at + 26, 2);
            std::string path = folder.empty() ? name : folder + "\\" + name;
            if (attributes & 0x10) List(start, path, lines);
            else lines.push_back(Line(path, name, Chain(start, Get(entries, at + 28, 4))));
        }
    }
    uint32_t Root() const { return root_; }

private:
    // The bytes of a cluster chain, at most `size` of them.
    std::string Chain(uint32_t cluster, uint64_t size) const {
        std::string out;
        const uint64_t clusterBytes = uint64_t{clusterSectors_} * sectorBytes_;
        // The loop stops at an end-of-chain or free marker, once size bytes are gathered, or after
        // 2^20 clusters, so a chain that loops cannot run forever.
        for (int guard = 0; cluster >= 2 && cluster < 0x0FFFFFF8 && out.size() < size && guard < 1 << 20; ++guard) {
            out += disk_.substr(dataStart_ + (cluster - 2) * clusterBytes, clusterBytes);
            cluster = Get(disk_, fatStart_ + 4ull * cluster, 4) & 0x0FFFFFFF;
        }
        return size < out.size() ? out.substr(0, size) : out;
    }
    static std::u16string LongPart(const std::string& entries, size_t at) {
        std::u16string part;
        for (int offset : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) {
            char16_t unit = static_cast<char16_t>(Get(entries, at + offset, 2));
            // A zero unit ends the name, and 0xFFFF pads the rest of the last part.
            if (unit == 0 || unit == 0xFFFF) break;
            part += unit;
        }
        return part;
    }
    static std::string ShortName(const std::string& entries, size_t at) {
        std::string base = entries.substr(at, 8), extension = entries.substr(at + 8, 3);
        while (!base.empty() && base.back() == ' ') base.pop_back();
        while (!extension.empty() && extension.back() == ' ') extension.pop_back();
        return extension.empty() ? base : base + "." + extension;
    }
    static std::string Narrow(const std::u16string& text) { return ToUtf8(std::wstring(text.begin(), text.end())); }
    static std::string Line(const std::string& path, const std::string& name, const std::string& bytes) {
        if (name == "BCD")
            return path + "\tstore\t" + std::to_string(std::count(bytes.begin(), bytes.end(), '\n')) + " commands";
        return path + "\t" + std::to_string(bytes.size()) + "\t" + core::Md5::HexOf(bytes.data(), bytes.size());
    }

    const std::string& disk_;
    uint64_t base_;
    uint32_t sectorBytes_ = 0, clusterSectors_ = 0, root_ = 0;
    uint64_t fatStart_ = 0, dataStart_ = 0;
};

}  // namespace

std::string FatImageListing(const std::string& disk) {
    if (disk.size() < 512 || Get(disk, 510, 2) != 0xAA55) return "(no boot record)\n";
    // Offset 446 is the first partition entry, and its start sector at +8 is taken in 512-byte
    // units.
    const uint64_t start = uint64_t{Get(disk, 446 + 8, 4)} * 512;
    FatReader reader(disk, start);
    if (!reader.Valid()) return "(no FAT32 partition in entry 1)\n";
    std::vector<std::string> lines;
    reader.List(reader.Root(), "", lines);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace replay
