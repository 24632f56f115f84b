/*
 * Reads a Windows image file's 208-byte header and its uncompressed UTF-16LE XML image list into a
 * WimInfo, reporting every failure as a WimResult. ReadWimInfo resets the output, reads the header
 * through the ByteSource and checks the magic, then lets ParseHeader decode and validate the
 * header fields. It then reads the description bytes at the header's offset, widens each byte pair
 * into a char16_t and hands the text to ParseDescription. ParseDescription builds the tree with
 * ParseXml and turns each IMAGE element into a WimImage. The text functions map result codes,
 * header flags and architecture numbers to fixed strings.
 */
#include "core/wim_info.h"

#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "core/xml_tree.h"

namespace core {

namespace {

constexpr size_t kHeaderBytes = 208;
constexpr uint8_t kMagic[8] = {'M', 'S', 'W', 'I', 'M', 0, 0, 0};
// The codec bits count only when kFlagCompressed is set, as WimCompressionText checks.
constexpr uint32_t kFlagCompressed = 0x2, kFlagXpress = 0x20000, kFlagLzx = 0x40000, kFlagLzms = 0x80000,
                   kFlagXpress2 = 0x200000;
constexpr uint8_t kResourceCompressed = 0x04;
// WimIsSolid compares the version field for equality with this value.
constexpr uint32_t kSolidVersion = 0xE00;

std::u16string Trimmed(const std::u16string& text) {
    const size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string::npos) return {};
    // When first is found, find_last_not_of is found too, so " a b " becomes "a b".
    return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

// A decimal number; false for anything else or past 64 bits.
bool ParseNumber(const std::u16string& text, uint64_t& value) {
    const std::u16string digits = Trimmed(text);
    // Twenty digits is the length of UINT64_MAX. The per-digit test refuses overflow: with value
    // 1844674407370955161, digit 5 passes ((max - 5) / 10 equals value), but digit 6 fails. A sign
    // or an inner space also fails.
    if (digits.empty() || digits.size() > 20) return false;
    value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        const uint64_t digit = c - u'0';
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

WimResult ParseHeader(const uint8_t* h, uint64_t fileSize, WimHeader& header) {
    // The header's own size field at offset 8 must cover at least the 208 bytes read.
    if (Le32(h + 8) < kHeaderBytes) return WimResult::kCorrupt;
    header.version = Le32(h + 12);
    header.flags = Le32(h + 16);
    header.chunkBytes = Le32(h + 20);
    header.part = Le16(h + 40);
    header.totalParts = Le16(h + 42);
    header.imageCount = Le32(h + 44);
    header.bootIndex = Le32(h + 120);
    const uint8_t* xml = h + 72;  // 7 bytes stored size, flags, offset, original size
    // The mask keeps the low 7 bytes as the stored size, because byte 7 holds the resource flags
    // tested below.
    const uint64_t stored = Le64(xml) & 0x00FFFFFFFFFFFFFFull;
    header.xmlOffset = Le64(xml + 8);
    header.xmlBytes = Le64(xml + 16);
    // Parts are 1-based, so a totalParts of 0 always fails here.
    if (header.part == 0 || header.part > header.totalParts) return WimResult::kCorrupt;
    if (header.bootIndex > header.imageCount) return WimResult::kCorrupt;
    if (xml[7] & kResourceCompressed) return WimResult::kUnsupported;
    // The stored size must equal the original size because the description is uncompressed, and it
    // must be even because the text is two-byte UTF-16 units.
    if (stored != header.xmlBytes || (header.xmlBytes & 1)) return WimResult::kCorrupt;
    // The 32 MiB cap applies before anything is allocated.
    if (header.xmlBytes > kWimMaxXmlBytes) return WimResult::kTooLarge;
    // A description of zero bytes is allowed only with zero images, and ReadWimInfo then skips the
    // read.
    if (header.imageCount > 0 && header.xmlBytes == 0) return WimResult::kCorrupt;
    // The description range is checked against the file size before it is read.
    if (!RangeInside(header.xmlOffset, header.xmlBytes, fileSize)) return WimResult::kCorrupt;
    return WimResult::kOk;
}

WimResult ParseImage(const XmlElement& element, WimImage& image) {
    uint64_t number = 0;
    // INDEX is required and must be 1 to UINT32_MAX. A missing attribute comes back empty, which
    // ParseNumber refuses.
    if (!ParseNumber(element.Attribute(u"INDEX"), number) || number == 0 || number > UINT32_MAX)
        return WimResult::kCorrupt;
    image.index = static_cast<uint32_t>(number);
    image.name = Trimmed(element.TextAt(u"NAME"));
    image.editionId = Trimmed(element.TextAt(u"WINDOWS/EDITIONID"));
    // ARCH and TOTALBYTES are optional: unparsable text leaves architecture at -1 and totalBytes
    // at 0.
    if (ParseNumber(element.TextAt(u"WINDOWS/ARCH"), number) && number <= 0xFFFF)
        image.architecture = static_cast<int>(number);
    if (ParseNumber(element.TextAt(u"TOTALBYTES"), number)) image.totalBytes = number;
    return WimResult::kOk;
}

// Every image of the header described once, indexes 1 to the image count.
WimResult ParseDescription(const std::u16string& text, WimInfo& info) {
    XmlElement root;
    // The root must be WIM, and children other than IMAGE are ignored.
    if (!ParseXml(text, root) || root.name != u"WIM") return WimResult::kCorrupt;
    for (const XmlElement& child : root.children) {
        if (child.name != u"IMAGE") continue;
        WimImage image;
        const WimResult r = ParseImage(child, image);
        if (r != WimResult::kOk) return r;
        // This bound is what lets the sorted check below prove the indexes are exactly 1 to the
        // count.
        if (image.index > info.header.imageCount) return WimResult::kCorrupt;
        info.images.push_back(std::move(image));
    }
    if (info.images.size() != info.header.imageCount) return WimResult::kCorrupt;
    std::sort(info.images.begin(), info.images.end(),
              [](const WimImage& a, const WimImage& b) { return a.index < b.index; });
    // As many images as the count, each index at most the count, sorted: 1 to
    // the count exactly when no index repeats.
    for (size_t i = 0; i < info.images.size(); ++i)
        if (info.images[i].index != i + 1) return WimResult::kCorrupt;
    return WimResult::kOk;
}

}  // namespace

const char* WimResultText(WimResult result) {
    switch (result) {
        case WimResult::kOk: return "ok";
        case WimResult::kNotAWim: return "not a WIM, ESD or SWM file";
        case WimResult::kCorrupt: return "the image file is damaged (its header or image list fails its checks)";
        case WimResult::kUnsupported: return "the image list is compressed, which this reader does not read";
        case WimResult::kTooLarge: return "the image list is larger than allowed";
        case WimResult::kReadFailure: return "the image file could not be read";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

const char* WimCompressionText(const WimHeader& header) {
    // LZMS is tested before LZX and LZX before XPRESS, so the first set bit in that order names
    // the codec. A compressed header with no known bit gives "unknown".
    if (!(header.flags & kFlagCompressed)) return "none";
    if (header.flags & kFlagLzms) return "lzms";
    if (header.flags & kFlagLzx) return "lzx";
    if (header.flags & (kFlagXpress | kFlagXpress2)) return "xpress";
    return "unknown";
}

bool WimIsSolid(const WimHeader& header) { return header.version == kSolidVersion; }

const char* WimArchitectureText(int architecture) {
    switch (architecture) {
        case 0: return "x86";
        case 5: return "arm";
        case 6: return "ia64";
        case 9: return "x64";
        case 12: return "arm64";
        // This covers -1, meaning absent, as well as any unlisted number.
        default: return "";
    }
}

const WimImage* WimInfo::Image(uint32_t index) const {
    // A linear scan works even after a failed read, when images is empty and the result is null.
    for (const WimImage& image : images)
        if (image.index == index) return &image;
    return nullptr;
}

bool LooksLikeWim(ByteSource& source) {
    uint8_t magic[8];
    // The result is also false when fewer than 8 bytes can be read.
    return source.Read(0, magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0;
}

WimResult ReadWimInfo(ByteSource& source, WimInfo& info) {
    // Resetting first means no earlier file's data survives a failure.
    info = WimInfo();
    uint8_t h[kHeaderBytes];
    // A short read counts as not a WIM when the source is smaller than the header, and as a read
    // failure otherwise.
    if (!source.Read(0, h, sizeof h)) return source.Size() < sizeof h ? WimResult::kNotAWim : WimResult::kReadFailure;
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return WimResult::kNotAWim;
    WimResult r = ParseHeader(h, source.Size(), info.header);
    // A kOk with xmlBytes 0 means zero images, as ParseHeader enforces, so an empty list returns
    // without reading.
    if (r != WimResult::kOk || info.header.xmlBytes == 0) return r;
    std::vector<uint8_t> bytes;
    // The cast cannot truncate, because ParseHeader capped xmlBytes at kWimMaxXmlBytes.
    if (!ReadBytes(source, info.header.xmlOffset, static_cast<size_t>(info.header.xmlBytes), bytes))
        return WimResult::kReadFailure;
    std::u16string text(bytes.size() / 2, u'\0');
    // Each little-endian pair becomes one unit, so bytes 0x3C 0x00 give u'<'. A leading 0xFEFF is
    // left for the XML reader to skip.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(Le16(bytes.data() + 2 * i));
    r = ParseDescription(text, info);
    // Partly parsed images are dropped while the validated header is kept.
    if (r != WimResult::kOk) info.images.clear();
    return r;
}

}  // namespace core
