// ISO 9660 with the Joliet extension: the volume descriptors from sector 16
// on, then the folder records. Joliet names (UCS-2, big-endian) are read
// when the image has them; else the primary names without their ";1".
#include "core/disc_trees.h"

namespace core {

namespace {

constexpr uint32_t kFirstDescriptor = 16;
constexpr uint32_t kMaxDescriptors = 64;

struct Root {
    uint32_t sector = 0;
    uint32_t bytes = 0;
};

class IsoTree {
public:
    IsoTree(DiscWalk& walk, bool joliet) : walk_(walk), joliet_(joliet) {}
    DiscResult ReadFolder(const Root& folder, const std::u16string& path, size_t depth);

private:
    std::u16string Name(const uint8_t* p, size_t length) const;
    DiscResult ReadRecords(const std::vector<uint8_t>& data, const std::u16string& path, size_t depth);

    DiscWalk& walk_;
    bool joliet_;
};

std::u16string IsoTree::Name(const uint8_t* p, size_t length) const {
    std::u16string name;
    if (joliet_) {
        for (size_t i = 0; i + 1 < length; i += 2) name.push_back(static_cast<char16_t>((p[i] << 8) | p[i + 1]));
    } else {
        for (size_t i = 0; i < length; ++i) name.push_back(p[i]);
    }
    const size_t version = name.rfind(u';');
    if (version != std::u16string::npos) name.resize(version);
    if (!name.empty() && name.back() == u'.') name.pop_back();
    return name;
}

DiscResult IsoTree::ReadRecords(const std::vector<uint8_t>& data, const std::u16string& path, size_t depth) {
    std::vector<DiscExtent> pending;  // the parts of a file recorded in several extents
    uint64_t pendingSize = 0;
    for (size_t at = 0; at < data.size();) {
        const uint8_t* r = data.data() + at;
        const size_t length = r[0];
        if (length == 0) {  // the rest of this sector is padding
            at = (at / kDiscSector + 1) * kDiscSector;
            continue;
        }
        if (length < 34 || length > data.size() - at || 33u + r[32] > length) return DiscResult::kCorrupt;
        at += length;
        const uint8_t flags = r[25], nameBytes = r[32];
        if (nameBytes == 1 && (r[33] == 0 || r[33] == 1)) continue;  // this folder and its parent
        const Root extent{Le32(r + 2), Le32(r + 10)};
        const std::u16string name = Name(r + 33, nameBytes);
        if (!IsPlainName(name)) return DiscResult::kCorrupt;
        if (flags & 0x02) {
            DiscResult res = walk_.Add(path, name, true, 0, {});
            if (res == DiscResult::kOk) res = ReadFolder(extent, path.empty() ? name : path + u'\\' + name, depth + 1);
            if (res != DiscResult::kOk) return res;
            continue;
        }
        if (pending.size() >= walk_.limits.extentsPerFile) return DiscResult::kTooLarge;
        pending.push_back({uint64_t{extent.sector} * kDiscSector, extent.bytes, false});
        pendingSize += extent.bytes;
        if (flags & 0x80) continue;  // more extents of this file follow
        DiscResult res = walk_.CheckInside(pending);
        if (res == DiscResult::kOk) res = walk_.Add(path, name, false, pendingSize, std::move(pending));
        if (res != DiscResult::kOk) return res;
        pending.clear();
        pendingSize = 0;
    }
    return pending.empty() ? DiscResult::kOk : DiscResult::kCorrupt;
}

DiscResult IsoTree::ReadFolder(const Root& folder, const std::u16string& path, size_t depth) {
    if (depth > walk_.limits.depth) return DiscResult::kTooLarge;
    if (!walk_.visitedFolders.insert(folder.sector).second) return DiscResult::kCorrupt;  // a loop
    if (folder.bytes > walk_.limits.folderBytes) return DiscResult::kTooLarge;
    const std::vector<DiscExtent> extents{{uint64_t{folder.sector} * kDiscSector, folder.bytes, false}};
    if (walk_.CheckInside(extents) != DiscResult::kOk) return DiscResult::kCorrupt;
    std::vector<uint8_t> data;
    if (!ReadExtents(walk_.source, extents, walk_.limits.folderBytes, data)) return DiscResult::kReadFailure;
    return ReadRecords(data, path, depth);
}

bool IsJoliet(const uint8_t* d) {
    return d[88] == '%' && d[89] == '/' && (d[90] == '@' || d[90] == 'C' || d[90] == 'E');
}

}  // namespace

DiscResult ReadIsoTree(DiscWalk& walk, DiscFormat& format) {
    uint8_t d[kDiscSector];
    Root primary, joliet;
    bool havePrimary = false, haveJoliet = false;
    for (uint32_t i = 0; i < kMaxDescriptors; ++i) {
        if (!walk.source.Read(uint64_t{kFirstDescriptor + i} * kDiscSector, d, kDiscSector)) break;
        if (d[1] != 'C' || d[2] != 'D' || d[3] != '0' || d[4] != '0' || d[5] != '1') break;
        if (d[0] == 255) break;
        if (d[0] != 1 && d[0] != 2) continue;
        if (Le16(d + 128) != kDiscSector) return DiscResult::kUnsupported;
        const Root root{Le32(d + 156 + 2), Le32(d + 156 + 10)};
        if (d[0] == 1 && !havePrimary) {
            primary = root;
            havePrimary = true;
        } else if (d[0] == 2 && IsJoliet(d) && !haveJoliet) {
            joliet = root;
            haveJoliet = true;
        }
    }
    if (!havePrimary) return DiscResult::kNotAnImage;
    format = haveJoliet ? DiscFormat::kJoliet : DiscFormat::kIso9660;
    return IsoTree(walk, haveJoliet).ReadFolder(haveJoliet ? joliet : primary, u"", 0);
}

}  // namespace core
