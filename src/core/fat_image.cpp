/*
 * Builds a FAT32 disk image from an in-memory tree in three stages. AddFolder and AddFile append
 * nodes, linking each one into its parent's children or rootChildren_, so parents must be added
 * first. Plan picks a cluster size and gives every node a contiguous run of clusters in the order
 * added, right after the root. Write then emits, at increasing offsets, the MBR, the reserved
 * sectors with the boot sector and its backup, both FAT copies, each folder's entries and each
 * file's bytes. File bytes are fetched through the Reader and written through the Sink. Write
 * refuses a builder that Plan has not laid out.
 */
#include "core/fat_image.h"

#include <algorithm>
#include <cstring>

namespace core::fat {

namespace {

const uint32_t kSector = 512;
const uint32_t kReserved = 32;
// A FAT32 volume needs at least this many clusters; Plan rejects any layout with fewer.
const uint32_t kMinClusters = 65525;
// File bytes are copied in 1 MiB pieces. This is a multiple of every cluster size Plan can choose,
// so only a file's last piece needs padding.
const uint32_t kChunk = 1u << 20;
const uint16_t kDate = ((2026 - 1980) << 9) | (1 << 5) | 1;  // a fixed stamp keeps images reproducible
const char kShortSpecials[] = "!#$%&'()-@^_`{}~";

// Writes little-endian: Put(at, 0x1234, 2) stores 0x34 and then 0x12.
void Put(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool ShortChar(wchar_t c) {
    // Lower-case letters and non-ASCII characters fail, so callers upper-case first. c != 0 is
    // needed because strchr would find the string's own terminator.
    return (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           (c < 128 && c != 0 && std::strchr(kShortSpecials, static_cast<char>(c)) != nullptr);
}

bool ValidName(const std::wstring& name) {
    // Trailing dots and spaces, control characters and the listed reserved characters are all
    // refused, as is any name over 255 units.
    if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    for (wchar_t c : name)
        if (c < 0x20 || std::wstring(L"\"*/:<>?\\|").find(c) != std::wstring::npos) return false;
    return true;
}

// The comparison ignores ASCII case, so "Readme" and "README" count as the same sibling and the
// second is refused.
bool SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - 32);
        if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

uint8_t Checksum(const std::string& shortName) {
    uint8_t sum = 0;
    // Each step rotates the sum right by one bit and adds the next byte of the 11-character padded
    // name. Every long entry stores this sum to tie it to its short entry.
    for (char c : shortName) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
    return sum;
}

uint32_t LongEntries(const std::wstring& name) {
    // Each long entry holds 13 UTF-16 units, rounded up: a 14-character name needs 2 entries. A
    // name that is already short needs none.
    return IsShortName(name) ? 0 : static_cast<uint32_t>((name.size() + 12) / 13);
}

// One 32-byte directory entry with a short name.
void ShortEntry(uint8_t* at, const std::string& name, uint8_t attributes, uint32_t cluster, uint32_t size) {
    std::memcpy(at, name.data(), 11);
    at[11] = attributes;
    Put(at + 16, kDate, 2);  // created
    Put(at + 18, kDate, 2);  // accessed
    Put(at + 20, cluster >> 16, 2);
    Put(at + 24, kDate, 2);  // written
    Put(at + 26, cluster & 0xFFFF, 2);
    Put(at + 28, size, 4);
}

// The long-name entries of `name`, last part first, as FAT stores them.
void LongEntriesOf(uint8_t* at, const std::wstring& name, uint8_t checksum) {
    // These are the byte positions of the 13 name units inside a 32-byte long entry; they are not
    // contiguous.
    static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    uint32_t count = LongEntries(name);
    for (uint32_t n = count; n >= 1; --n, at += 32) {
        // The highest sequence number is written first and flagged with 0x40 as the final part.
        // Entry 1 ends up just before the short entry.
        at[0] = static_cast<uint8_t>(n | (n == count ? 0x40 : 0));
        at[11] = 0x0F;
        at[13] = checksum;
        for (size_t i = 0; i < 13; ++i) {
            size_t index = (n - 1) * 13 + i;
            // After the name comes one 0x0000 terminator, then 0xFFFF padding. For a 14-character
            // name, entry 2 holds unit 13, then 0, then eleven 0xFFFF. A name filling its entries
            // exactly gets no terminator.
            uint16_t unit = index < name.size() ? static_cast<uint16_t>(name[index]) : index == name.size() ? 0 : 0xFFFF;
            Put(at + kOffsets[i], unit, 2);
        }
    }
}

}  // namespace

std::vector<uint8_t> BootManagerLoaderCode() {
    static const uint8_t kCode[] = {
#include "core/fat_boot_loader.inc"
    };
    // The table is copied into a new vector on each call.
    return std::vector<uint8_t>(kCode, kCode + sizeof(kCode));
}

bool IsShortName(const std::wstring& name) {
    // The split is at the first dot, so a second dot lands in ext and the name fails.
    size_t dot = name.find(L'.');
    std::wstring base = name.substr(0, dot), ext = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find(L'.') != std::wstring::npos) return false;
    // "README." has an empty extension after its dot and is not a short name.
    if (dot != std::wstring::npos && ext.empty()) return false;
    // Both parts are checked with ShortChar, so lower case fails: "readme.txt" needs long entries,
    // while "README.TXT" does not.
    for (wchar_t c : base + ext)
        if (!ShortChar(c)) return false;
    return true;
}

std::string ShortName(const std::wstring& name, const std::vector<std::string>& taken) {
    auto convert = [](const std::wstring& part, size_t limit) {
        std::string out;
        for (wchar_t c : part) {
            if (out.size() >= limit) break;
            // Spaces and dots are dropped, lower case is raised, and any other character outside
            // the short set becomes '_'.
            if (c == L' ' || c == L'.') continue;
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
            out += ShortChar(c) ? static_cast<char>(c) : '_';
        }
        return out;
    };
    // The last dot marks the extension, so "a.b.txt" gets TXT. Because dot > 0 is required,
    // ".profile" has no extension and its dot is dropped from the base.
    size_t dot = name.find_last_of(L'.');
    bool hasExt = dot != std::wstring::npos && dot > 0;
    std::string base = convert(hasExt ? name.substr(0, dot) : name, 8), ext = hasExt ? convert(name.substr(dot + 1), 3) : "";
    auto padded = [](const std::string& b, const std::string& e) {
        std::string out(11, ' ');
        std::copy(b.begin(), b.begin() + static_cast<long>(std::min<size_t>(b.size(), 8)), out.begin());
        std::copy(e.begin(), e.begin() + static_cast<long>(std::min<size_t>(e.size(), 3)), out.begin() + 8);
        return out;
    };
    // A name that is already short keeps its exact form with no numeric tail.
    if (IsShortName(name)) return padded(base, ext);
    if (base.empty()) base.push_back('_');
    // The tail ~1, ~2, … replaces the end of the base so the stem stays within 8 characters.
    // "LongFileName.txt" becomes "LONGFI~1TXT", or "LONGFI~2TXT" if the first is taken. The loop
    // ends at the first candidate no earlier sibling holds.
    for (int n = 1;; ++n) {
        std::string tail = std::to_string(n);
        tail.insert(tail.begin(), '~');
        std::string stem = base.substr(0, std::min(base.size(), 8 - tail.size()));
        stem += tail;
        std::string candidate = padded(stem, ext);
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
    }
}

int ImageBuilder::FindChild(int parent, const std::wstring& name) const {
    // A parent of -1 stands for the root, whose children are kept apart from nodes_.
    const std::vector<int>& children = parent < 0 ? rootChildren_ : nodes_[static_cast<size_t>(parent)].children;
    for (int child : children)
        if (SameName(nodes_[static_cast<size_t>(child)].name, name)) return child;
    // -2 means not found, kept distinct from -1, the root.
    return -2;
}

// Every element but the last must name an existing folder. The result is -1 for the root, a node
// index, or -2 on failure. On success the last element must be valid and not yet present in that
// folder.
int ImageBuilder::Parent(const std::vector<std::wstring>& path, std::wstring& name) const {
    if (path.empty()) return -2;
    int parent = -1;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        parent = FindChild(parent, path[i]);
        if (parent < 0 || !nodes_[static_cast<size_t>(parent)].folder) return -2;
    }
    name = path.back();
    return (ValidName(name) && FindChild(parent, name) == -2) ? parent : -2;
}

bool ImageBuilder::AddFolder(const std::vector<std::wstring>& path) {
    Node node;
    node.folder = true;
    node.parent = Parent(path, node.name);
    if (node.parent == -2) return false;
    nodes_.push_back(node);
    int index = static_cast<int>(nodes_.size() - 1);
    (node.parent < 0 ? rootChildren_ : nodes_[static_cast<size_t>(node.parent)].children).push_back(index);
    return true;
}

bool ImageBuilder::AddFile(const std::vector<std::wstring>& path, uint64_t size) {
    Node node;
    node.size = size;
    // The file index is read before validation, but files_ only grows on success. File numbers
    // therefore stay dense in the order added, which is the numbering the Reader receives.
    node.file = files_;
    node.parent = Parent(path, node.name);
    // Both checks run before anything is stored, so a rejected file leaves no trace.
    if (node.parent == -2 || size > 0xFFFFFFFFull) return false;  // FAT holds files below 4 GiB
    nodes_.push_back(node);
    ++files_;
    int index = static_cast<int>(nodes_.size() - 1);
    (node.parent < 0 ? rootChildren_ : nodes_[static_cast<size_t>(node.parent)].children).push_back(index);
    return true;
}

uint32_t ImageBuilder::FolderEntryCount(int node) const {
    const std::vector<int>& children = node < 0 ? rootChildren_ : nodes_[static_cast<size_t>(node)].children;
    // Each child needs its long entries plus one short entry.
    uint32_t count = node < 0 ? 1 : 2;  // the label, or "." and ".."
    for (int child : children) count += LongEntries(nodes_[static_cast<size_t>(child)].name) + 1;
    return count;
}

bool ImageBuilder::Plan(uint64_t sizeBytes, const std::wstring& label, uint32_t volumeId, std::wstring& error) {
    // Letters are upper-cased before the check, so a lower-case label is accepted.
    if (label.empty() || label.size() > 11 || !std::all_of(label.begin(), label.end(), [](wchar_t c) {
            return c == L' ' || ShortChar(c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c);
        })) {
        error = L"the label must be 1 to 11 letters, digits or FAT punctuation";
        return false;
    }
    label_ = label;
    volumeId_ = volumeId;
    auto clustersOf = [](uint64_t bytes, uint64_t cluster) { return (bytes + cluster - 1) / cluster; };
    uint64_t content = 0;  // bytes, in 4 KiB clusters
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        // This estimate counts in 4 KiB clusters whatever cluster size is chosen later. It only
        // sizes the automatic volume.
        content += clustersOf(node.folder ? FolderEntryCount(static_cast<int>(i)) * 32ull : node.size, 4096) * 4096;
    }
    // With an explicit size, the volume is whatever follows the first MiB. Otherwise it is content
    // plus a sixteenth plus 4 MiB, rounded up to whole MiB: 100 MiB of content gives 111 MiB, and
    // never less than kMinimumVolume.
    uint64_t volume = sizeBytes != 0 ? sizeBytes - std::min(sizeBytes, kPartitionOffset)
                                     : std::max<uint64_t>(kMinimumVolume, (content + content / 16 + (4ull << 20) + (1ull << 20) - 1) >> 20 << 20);
    volumeSectors_ = volume / kSector;
    // Cluster sizes are tried from 4 KiB down to 512 bytes. Smaller clusters raise the cluster
    // count and waste less in partly used clusters.
    for (uint32_t spc : {8u, 4u, 2u, 1u}) {
        // The FAT needs 4 bytes per cluster plus two reserved entries. For a 111 MiB volume
        // (227,328 sectors), 8 and 4 sectors per cluster give 28,356 and 56,602 clusters, both too
        // few. At 2 sectors the FAT is 888 sectors and the volume has 112,760 clusters, so 1 KiB
        // clusters are chosen.
        uint64_t estimate = (volumeSectors_ - std::min<uint64_t>(volumeSectors_, kReserved)) / spc + 2;
        fatSectors_ = static_cast<uint32_t>((estimate * 4 + kSector - 1) / kSector);
        uint64_t data = volumeSectors_ - std::min<uint64_t>(volumeSectors_, kReserved + 2ull * fatSectors_);
        // The count must fall between the FAT32 minimum and this upper bound; outside it the next
        // size is tried.
        if (data / spc < kMinClusters || data / spc > 0x0FFFFFF5) continue;
        sectorsPerCluster_ = spc;
        clusterCount_ = static_cast<uint32_t>(data / spc);
        uint64_t cluster = spc * kSector, next = 2;
        // The root takes at least one cluster from cluster 2. Nodes then follow in the order
        // added, each contiguous. Folders get at least one cluster; empty files get none and a
        // first cluster of 0.
        rootClusters_ = static_cast<uint32_t>(std::max<uint64_t>(1, clustersOf(FolderEntryCount(-1) * 32ull, cluster)));
        next += rootClusters_;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node& node = nodes_[i];
            uint64_t bytes = node.folder ? FolderEntryCount(static_cast<int>(i)) * 32ull : node.size;
            node.clusters = static_cast<uint32_t>(std::max<uint64_t>(node.folder ? 1 : 0, clustersOf(bytes, cluster)));
            node.firstCluster = node.clusters == 0 ? 0 : static_cast<uint32_t>(next);
            next += node.clusters;
        }
        // next is one past the last cluster used. Clusters are numbered from 2, so the layout fits
        // when next is at most clusterCount_ + 2.
        if (next <= clusterCount_ + 2ull) return true;
    }
    error = L"the files do not fit a FAT32 volume of that size";
    return false;
}

// The image is the first MiB plus the volume; free space inside it is never written.
uint64_t ImageBuilder::ImageBytes() const { return kPartitionOffset + volumeSectors_ * kSector; }

std::vector<uint8_t> ImageBuilder::FolderBytes(int node) const {
    const std::vector<int>& children = node < 0 ? rootChildren_ : nodes_[static_cast<size_t>(node)].children;
    uint32_t clusters = node < 0 ? rootClusters_ : nodes_[static_cast<size_t>(node)].clusters;
    // The buffer spans all the folder's clusters and starts zeroed, so entries past the last child
    // read as the end of the folder.
    std::vector<uint8_t> bytes(static_cast<size_t>(clusters) * sectorsPerCluster_ * kSector, 0);
    uint8_t* at = bytes.data();
    if (node < 0) {
        std::string label;
        // The label is upper-cased and padded to 11 characters; 0x08 marks the entry as the volume
        // label.
        for (wchar_t c : label_) label += static_cast<char>(c >= L'a' && c <= L'z' ? c - 32 : c);
        ShortEntry(at, label.append(11 - label.size(), ' '), 0x08, 0, 0);
        at += 32;
    } else {
        int parent = nodes_[static_cast<size_t>(node)].parent;
        ShortEntry(at, ".          ", 0x10, nodes_[static_cast<size_t>(node)].firstCluster, 0);
        // When the parent is the root, ".." holds cluster 0, not the root's cluster.
        ShortEntry(at + 32, "..         ", 0x10, parent < 0 ? 0 : nodes_[static_cast<size_t>(parent)].firstCluster, 0);
        at += 64;
    }
    std::vector<std::string> taken;
    for (int child : children) {
        const Node& entry = nodes_[static_cast<size_t>(child)];
        // taken grows with each child, so later siblings avoid the short names of earlier ones.
        std::string shortName = ShortName(entry.name, taken);
        taken.push_back(shortName);
        LongEntriesOf(at, entry.name, Checksum(shortName));
        at += 32 * LongEntries(entry.name);
        ShortEntry(at, shortName, entry.folder ? 0x10 : 0x20, entry.firstCluster, static_cast<uint32_t>(entry.size));
        at += 32;
    }
    return bytes;
}

bool ImageBuilder::WriteFolder(int node, const Sink& sink) const {
    uint32_t first = node < 0 ? rootFirst_ : nodes_[static_cast<size_t>(node)].firstCluster;
    uint64_t data = kPartitionOffset + (kReserved + 2ull * fatSectors_) * kSector;
    std::vector<uint8_t> bytes = FolderBytes(node);
    // Cluster N starts N - 2 clusters into the data area, because the data area begins at cluster
    // 2.
    return sink(data + (first - 2ull) * sectorsPerCluster_ * kSector, bytes.data(), bytes.size());
}

bool ImageBuilder::Write(const std::vector<uint8_t>& mbrCode, const std::vector<uint8_t>& bootCode, const Sink& sink,
                         const Reader& read) const {
    // sectorsPerCluster_ is 0 until Plan succeeds. 420 bytes of code fit between offset 90 and the
    // signature at 510.
    if (sectorsPerCluster_ == 0 || bootCode.size() > 420) return false;
    uint8_t mbr[kSector] = {};
    // The code is cut at 440 bytes so it cannot overwrite the disk signature or the partition
    // table that follow.
    if (!mbrCode.empty()) std::memcpy(mbr, mbrCode.data(), std::min<size_t>(mbrCode.size(), 440));
    Put(mbr + 440, volumeId_, 4);
    uint8_t* entry = mbr + 446;
    entry[0] = 0x80;
    Put(entry + 1, 0xFFFFFE, 3);  // CHS beyond reach: the firmware takes the LBA fields
    // 0x0C is the partition type for FAT32 addressed by LBA.
    entry[4] = 0x0C;
    Put(entry + 5, 0xFFFFFE, 3);
    Put(entry + 8, kPartitionOffset / kSector, 4);
    Put(entry + 12, volumeSectors_, 4);
    Put(mbr + 510, 0xAA55, 2);
    if (!sink(0, mbr, kSector)) return false;

    std::vector<uint8_t> reserved(kReserved * kSector, 0);
    // The boot sector and the FSInfo sector after it are written at sector 0 and again at sector
    // 6. These match the FSInfo and backup fields set below.
    for (uint32_t copy : {0u, 6u}) {
        uint8_t* vbr = reserved.data() + copy * kSector;
        std::memcpy(vbr, "\xEB\x58\x90VEVORE  ", 11);
        Put(vbr + 11, kSector, 2);
        vbr[13] = static_cast<uint8_t>(sectorsPerCluster_);
        Put(vbr + 14, kReserved, 2);
        vbr[16] = 2;
        vbr[21] = 0xF8;
        Put(vbr + 24, 63, 2);
        Put(vbr + 26, 255, 2);
        Put(vbr + 28, kPartitionOffset / kSector, 4);
        Put(vbr + 32, volumeSectors_, 4);
        Put(vbr + 36, fatSectors_, 4);
        Put(vbr + 44, 2, 4);  // root folder's cluster
        Put(vbr + 48, 1, 2);  // FSInfo sector
        Put(vbr + 50, 6, 2);  // backup boot sector
        vbr[64] = 0x80;
        vbr[66] = 0x29;
        Put(vbr + 67, volumeId_, 4);
        // The label is copied from the root's label entry so both places agree.
        std::memcpy(vbr + 71, FolderBytes(-1).data(), 11);  // the label as the root holds it
        std::memcpy(vbr + 82, "FAT32   ", 8);
        if (!bootCode.empty()) std::memcpy(vbr + 90, bootCode.data(), bootCode.size());
        Put(vbr + 510, 0xAA55, 2);
        uint8_t* info = vbr + kSector;
        // Allocation is contiguous from cluster 2, so free clusters are the count minus those
        // used, and the next free cluster is used + 2.
        uint32_t used = rootClusters_;
        for (const Node& node : nodes_) used += node.clusters;
        Put(info, 0x41615252, 4);
        Put(info + 484, 0x61417272, 4);
        Put(info + 488, clusterCount_ - used, 4);
        Put(info + 492, used + 2, 4);
        Put(info + 508, 0xAA550000, 4);
    }
    if (!sink(kPartitionOffset, reserved.data(), reserved.size())) return false;

    std::vector<uint8_t> table(static_cast<size_t>(fatSectors_) * kSector, 0);
    // Each FAT entry is 4 bytes at cluster * 4.
    auto link = [&](uint32_t cluster, uint32_t value) { Put(table.data() + 4ull * cluster, value, 4); };
    // Entries 0 and 1 are reserved and map no data.
    link(0, 0x0FFFFFF8);
    link(1, 0x0FFFFFFF);
    auto chain = [&](uint32_t first, uint32_t count) {
        // Each cluster links to the next and the last is marked end of chain. A count of 0, as for
        // an empty file, writes nothing.
        for (uint32_t c = 0; c < count; ++c) link(first + c, c + 1 == count ? 0x0FFFFFFF : first + c + 1);
    };
    chain(rootFirst_, rootClusters_);
    for (const Node& node : nodes_) chain(node.firstCluster, node.clusters);
    // Two identical FAT copies follow the reserved sectors back to back, as the boot sector's FAT
    // count of 2 states.
    for (uint32_t copy = 0; copy < 2; ++copy)
        if (!sink(kPartitionOffset + (kReserved + copy * static_cast<uint64_t>(fatSectors_)) * kSector, table.data(), table.size()))
            return false;

    if (!WriteFolder(-1, sink)) return false;
    // Folders and files are written in node order, which is the cluster order Plan gave them. The
    // offsets passed to the sink therefore keep increasing.
    uint64_t data = kPartitionOffset + (kReserved + 2ull * fatSectors_) * kSector, cluster = sectorsPerCluster_ * kSector;
    std::vector<uint8_t> buffer(kChunk);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        if (node.folder) {
            if (!WriteFolder(static_cast<int>(i), sink)) return false;
            continue;
        }
        uint64_t at = data + (node.firstCluster - 2ull) * cluster;
        for (uint64_t done = 0; done < node.size;) {
            size_t size = static_cast<size_t>(std::min<uint64_t>(kChunk, node.size - done));
            // The last piece is zero-padded to a whole cluster so the sink always gets whole
            // sectors. A 1,500-byte file with 1 KiB clusters is written as 2,048 bytes.
            size_t padded = static_cast<size_t>((size + cluster - 1) / cluster * cluster);
            std::fill(buffer.begin() + static_cast<long>(size), buffer.begin() + static_cast<long>(padded), 0);
            // The Reader receives the file's index among the files and the offset reached so far.
            if (!read(node.file, done, buffer.data(), size) || !sink(at + done, buffer.data(), padded)) return false;
            done += size;
        }
    }
    return true;
}

}  // namespace core::fat
