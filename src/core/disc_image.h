// Read-only view of an optical disc image (ISO 9660, Joliet, UDF): the list
// of its folders and files, and each file's bytes as extents of the image.
// Windows' images carry both trees; UDF is the complete one (files over
// 4 GiB, files hidden from ISO 9660), so it is read whenever it is there.
// Every malformed image gives a result code; nothing is trusted before it is
// checked against the image's size and the limits below.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.h"

namespace core {

enum class DiscResult {
    kOk,
    kNotAnImage,   // neither a UDF anchor nor an ISO 9660 descriptor
    kCorrupt,      // a descriptor fails its checks, points outside the image or loops
    kUnsupported,  // a valid form this reader does not read (block size, partition kind)
    kTooLarge,     // more entries, extents, depth or folder bytes than the limits
    kReadFailure,  // the medium did not give bytes it claims to have
};
const char* DiscResultText(DiscResult result);

enum class DiscFormat { kNone, kUdf, kJoliet, kIso9660 };
const char* DiscFormatText(DiscFormat format);

struct DiscExtent {
    uint64_t offset = 0;  // byte offset in the image; unused when `zero`
    uint64_t length = 0;
    bool zero = false;    // allocated but not recorded: reads as zero bytes
};

struct DiscEntry {
    std::u16string path;  // folder names joined with '\\', no leading separator
    bool folder = false;
    uint64_t size = 0;
    std::vector<DiscExtent> extents;  // files only; the lengths add up to `size`
};

struct DiscLimits {
    size_t entries = 1u << 20;
    size_t depth = 64;
    size_t extentsPerFile = 1u << 16;
    uint64_t folderBytes = 64u << 20;  // one folder's own records
};

class DiscImage {
public:
    DiscResult Open(ByteSource& source, const DiscLimits& limits = DiscLimits());
    DiscFormat Format() const { return format_; }
    const std::vector<DiscEntry>& Entries() const { return entries_; }
    // Case-insensitive (ASCII letters), '/' or '\\' between folders.
    const DiscEntry* Find(std::u16string_view path) const;

private:
    DiscFormat format_ = DiscFormat::kNone;
    std::vector<DiscEntry> entries_;
};

// The Windows installation image: sources\install.wim, .esd or .swm, in that
// order; null when the image has none.
const DiscEntry* FindInstallImage(const DiscImage& image);

// Reads a file's bytes (all of them, with the zero extents filled in) into
// `out`; used for folder records. False past `cap` or on a read failure.
bool ReadExtents(ByteSource& source, const std::vector<DiscExtent>& extents, uint64_t cap,
                 std::vector<uint8_t>& out);

// One file of an image as a byte source of its own, read in place: a WIM
// inside an ISO, or the bytes a copy streams out in large blocks.
class DiscFileSource : public ByteSource {
public:
    DiscFileSource(ByteSource& image, const DiscEntry& entry);
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, size_t length) override;

private:
    ByteSource& image_;
    std::vector<DiscExtent> extents_;
    std::vector<uint64_t> starts_;  // file offset where each extent begins
    uint64_t size_ = 0;
};

}  // namespace core
