// The two file-tree readers behind DiscImage, and the little helpers they
// share. Not for use outside the disc image code.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/disc_image.h"
#include "core/little_endian.h"

namespace core {

constexpr uint32_t kDiscSector = 2048;

// What both tree walks keep: the entries so far, the folders already
// visited (a second visit is a loop) and the limits.
struct DiscWalk {
    DiscWalk(ByteSource& s, const DiscLimits& l, std::vector<DiscEntry>& e) : source(s), limits(l), entries(e) {}
    ByteSource& source;
    const DiscLimits& limits;
    std::vector<DiscEntry>& entries;
    std::unordered_set<uint64_t> visitedFolders;

    // Adds an entry under `parent`; kTooLarge past the entry limit.
    DiscResult Add(const std::u16string& parent, const std::u16string& name, bool folder, uint64_t size,
                   std::vector<DiscExtent> extents);
    // kCorrupt when a recorded extent lies outside the image.
    DiscResult CheckInside(const std::vector<DiscExtent>& extents) const;
};

// A name the tree may hold: not empty, not "." or "..", no separator or NUL.
bool IsPlainName(const std::u16string& name);

// kNotAnImage when there is no UDF anchor.
DiscResult ReadUdfTree(DiscWalk& walk);
// Joliet names when the image has them, else ISO 9660's own.
DiscResult ReadIsoTree(DiscWalk& walk, DiscFormat& format);

}  // namespace core
