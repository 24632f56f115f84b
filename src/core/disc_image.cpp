/*
 * Turns a disc image into a flat list of DiscEntry records and serves file bytes from it.
 * DiscImage::Open fills the list through a DiscWalk handed to the UDF reader, and tries the ISO
 * 9660/Joliet reader only when no UDF anchor is found. Lookups then match paths
 * case-insensitively. ReadExtents gathers a whole extent list into memory under a cap, while
 * DiscFileSource maps file offsets onto the image's extents for streamed reads.
 */
#include "core/disc_image.h"

#include <algorithm>
#include <cstring>

#include "core/disc_trees.h"

namespace core {

namespace {

char16_t FoldCase(char16_t c) {
    // '/' is folded into '\\' so either separator matches the stored paths, which Add joins with
    // '\\'.
    if (c == u'/') return u'\\';
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool SamePath(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

}  // namespace

const char* DiscResultText(DiscResult result) {
    switch (result) {
        case DiscResult::kOk: return "ok";
        case DiscResult::kNotAnImage: return "not an ISO 9660 or UDF image";
        case DiscResult::kCorrupt: return "the image is damaged (a record fails its checks, points outside the image or loops)";
        case DiscResult::kUnsupported: return "the image uses a form this reader does not read";
        case DiscResult::kTooLarge: return "the image holds more entries, extents or folder depth than allowed";
        case DiscResult::kReadFailure: return "the image could not be read";
    }
    return "unknown";
}

const char* DiscFormatText(DiscFormat format) {
    switch (format) {
        case DiscFormat::kUdf: return "udf";
        case DiscFormat::kJoliet: return "joliet";
        case DiscFormat::kIso9660: return "iso9660";
        case DiscFormat::kNone: break;
    }
    return "none";
}

bool IsPlainName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // The length 3 keeps the embedded NUL in the set; a plain literal would end at it and NUL
    // would pass.
    return name.find_first_of(std::u16string(u"\\/\0", 3)) == std::u16string::npos;
}

DiscResult DiscWalk::Add(const std::u16string& parent, const std::u16string& name, bool folder, uint64_t size,
                         std::vector<DiscExtent> extents) {
    // The limit is checked before the push, so the list never grows past limits.entries.
    if (entries.size() >= limits.entries) return DiscResult::kTooLarge;
    DiscEntry entry;
    entry.path = parent.empty() ? name : parent + u'\\' + name;
    entry.folder = folder;
    entry.size = size;
    entry.extents = std::move(extents);
    entries.push_back(std::move(entry));
    return DiscResult::kOk;
}

DiscResult DiscWalk::CheckInside(const std::vector<DiscExtent>& extents) const {
    const uint64_t size = source.Size();
    for (const DiscExtent& extent : extents)
        if (!extent.zero && !RangeInside(extent.offset, extent.length, size)) return DiscResult::kCorrupt;
    return DiscResult::kOk;
}

DiscResult DiscImage::Open(ByteSource& source, const DiscLimits& limits) {
    entries_.clear();
    format_ = DiscFormat::kNone;
    DiscWalk walk(source, limits, entries_);
    DiscResult result = ReadUdfTree(walk);
    if (result == DiscResult::kOk) {
        format_ = DiscFormat::kUdf;
        return result;
    }
    // Only kNotAnImage falls back to ISO 9660. A UDF tree that is corrupt or too large is reported
    // as it is. The walk is reused, so entries and visited folders left by the UDF pass are
    // dropped first.
    if (result == DiscResult::kNotAnImage) {
        entries_.clear();
        walk.visitedFolders.clear();
        result = ReadIsoTree(walk, format_);
    }
    // Any failure leaves an empty list and kNone, so callers never see a partial tree.
    if (result != DiscResult::kOk) {
        entries_.clear();
        format_ = DiscFormat::kNone;
    }
    return result;
}

const DiscEntry* DiscImage::Find(std::u16string_view path) const {
    while (!path.empty() && (path.front() == u'\\' || path.front() == u'/')) path.remove_prefix(1);
    for (const DiscEntry& entry : entries_)
        if (SamePath(entry.path, path)) return &entry;
    return nullptr;
}

const DiscEntry* FindInstallImage(const DiscImage& image) {
    for (const char16_t* name : {u"sources\\install.wim", u"sources\\install.esd", u"sources\\install.swm"}) {
        const DiscEntry* entry = image.Find(name);
        // A folder carrying one of these names is skipped, and the next extension is tried.
        if (entry && !entry->folder) return entry;
    }
    return nullptr;
}

bool ReadExtents(ByteSource& source, const std::vector<DiscExtent>& extents, uint64_t cap,
                 std::vector<uint8_t>& out) {
    out.clear();
    uint64_t total = 0;
    for (const DiscExtent& extent : extents) {
        // Testing against cap - total cannot overflow, and total never exceeds cap, so the
        // subtraction never wraps.
        if (extent.length > cap - total) return false;
        total += extent.length;
    }
    out.resize(static_cast<size_t>(total));
    size_t at = 0;
    for (const DiscExtent& extent : extents) {
        const size_t length = static_cast<size_t>(extent.length);
        if (!extent.zero && length && !source.Read(extent.offset, out.data() + at, length)) return false;
        at += length;  // zero extents stay as resize filled them
    }
    return true;
}

DiscFileSource::DiscFileSource(ByteSource& image, const DiscEntry& entry) : image_(image), extents_(entry.extents) {
    for (const DiscExtent& extent : extents_) {
        // starts_ holds running totals: extents of 100 and 50 bytes give starts 0 and 100 and a
        // size of 150. A zero-length extent repeats the previous start.
        starts_.push_back(size_);
        size_ += extent.length;
    }
}

bool DiscFileSource::Read(uint64_t offset, void* buffer, size_t length) {
    if (!RangeInside(offset, length, size_)) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // upper_bound finds the first start above offset, so index - 1 is the extent holding it. With
    // starts {0, 100}, offset 120 gives index 2, extent 1, and within 20.
    size_t index = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    // Each pass serves bytes up to the end of the current extent and then moves on. Zero-length
    // extents give a part of 0 and are stepped over.
    while (length > 0 && index > 0 && index <= extents_.size()) {
        const DiscExtent& extent = extents_[index - 1];
        const uint64_t within = offset - starts_[index - 1];
        const size_t part = static_cast<size_t>(std::min<uint64_t>(length, extent.length - within));
        if (extent.zero) std::memset(out, 0, part);
        else if (part && !image_.Read(extent.offset + within, out, part)) return false;
        out += part;
        offset += part;
        length -= part;
        ++index;
    }
    // This is false if the extents run out before the whole length is served.
    return length == 0;
}

}  // namespace core
