/*
 * Builds minimal WIM files in memory and checks what ReadWimInfo extracts and which result it
 * returns. Each file is a 208-byte header followed by a UTF-16LE description with a byte order
 * mark. MakeWim writes the header fields at fixed offsets, and WimFields changes the part numbers,
 * image count, description flags and description offset to produce each kind of damage. Read wraps
 * the bytes in a MemoryByteSource, so the vector must outlive the call.
 */
#include "core/wim_info.h"

#include "../../support/udf_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using core::WimResult;
using testsupport::PutLe16;
using testsupport::PutLe32;
using testsupport::PutLe64;

// The defaults describe a valid file: one part of one, and one image.
struct WimFields {
    uint32_t imageCount = 1;
    uint16_t part = 1, totalParts = 1;
    uint8_t xmlFlags = 0;
    int64_t xmlOffsetShift = 0;  // moves the description's offset away from its bytes
};

// A header and an UTF-16LE description (byte order mark first), nothing else:
// all this reader looks at.
std::vector<uint8_t> MakeWim(const std::u16string& xml, const WimFields& f = {}) {
    // The size is the 208-byte header, 2 bytes of byte order mark and 2 bytes per code unit; for
    // example, 10 code units give 230 bytes.
    std::vector<uint8_t> w(208 + 2 + 2 * xml.size(), 0);
    // The literal has seven characters plus its terminator, so copying 8 bytes writes the magic
    // and one more zero.
    std::memcpy(w.data(), "MSWIM\0\0", 8);
    PutLe32(&w[8], 208);
    PutLe32(&w[12], 0x10D00);
    PutLe32(&w[16], 0x40002);  // LZX
    PutLe32(&w[20], 32768);
    PutLe16(&w[40], f.part);
    PutLe16(&w[42], f.totalParts);
    PutLe32(&w[44], f.imageCount);
    // The description size counts the byte order mark and is written at both 72 and 88.
    const uint64_t bytes = 2 + 2 * xml.size();
    PutLe64(&w[72], bytes);
    // Byte 79 is the top byte of the little-endian size written at 72, so flags live in that
    // field's high byte. This write must come after the PutLe64 at 72, or that call would clear
    // it.
    w[79] = f.xmlFlags;
    // The offset is 208 plus the shift, converted to uint64_t. A shift of -209 gives -1, which
    // wraps to the largest 64-bit value.
    PutLe64(&w[80], uint64_t(208 + f.xmlOffsetShift));
    PutLe64(&w[88], bytes);
    PutLe16(&w[208], 0xFEFF);
    for (size_t i = 0; i < xml.size(); ++i) PutLe16(&w[210 + 2 * i], xml[i]);
    return w;
}

std::u16string Image(const std::u16string& index, const std::u16string& inner) {
    return u"<IMAGE INDEX=\"" + index + u"\">" + inner + u"</IMAGE>";
}

std::u16string Windows(const std::u16string& edition, const std::u16string& arch) {
    return u"<WINDOWS><ARCH>" + arch + u"</ARCH><EDITIONID>" + edition + u"</EDITIONID></WINDOWS>";
}

// MemoryByteSource only views the vector's bytes, which stay alive for the call.
WimResult Read(const std::vector<uint8_t>& bytes, core::WimInfo& info) {
    core::MemoryByteSource source(bytes.data(), bytes.size());
    return core::ReadWimInfo(source, info);
}

// Images are listed out of order and come back sorted by index. Named, hex and decimal entities
// are decoded, CDATA is taken literally, and spaces around a number are trimmed. The top-level
// TOTALBYTES (99) belongs to no image, and trailing NUL padding is accepted.
TEST(WimInfo, IndexTableFromTheDescription) {
    // Listed out of order, with entities, a comment and the padding writers leave.
    const std::u16string xml =
        u"<WIM><TOTALBYTES>99</TOTALBYTES><!-- made for a test -->" +
        Image(u"3", u"<NAME>Windows 10 专业版 &amp; more</NAME>" + Windows(u"Professional", u"9") + u"<TOTALBYTES>300</TOTALBYTES>") +
        Image(u"1", u"<TOTALBYTES> 100 </TOTALBYTES><NAME>&#x4E2D;&#25991;</NAME>" + Windows(u"Core", u"0")) +
        Image(u"2", u"<NAME><![CDATA[a<b]]></NAME>") + u"</WIM>" + std::u16string(2, u'\0');
    core::WimInfo info;
    WimFields f;
    f.imageCount = 3;
    // imageCount is set to 3 to match the three described images; a mismatch is refused as
    // corrupt.
    ASSERT_EQ(Read(MakeWim(xml, f), info), WimResult::kOk);
    // An image without a WINDOWS element gets architecture -1, an empty edition and total 0.
    // Architecture 0 prints as x86, 9 as x64, and -1 as an empty string.
    const struct { uint32_t index; std::u16string name, edition; int arch; uint64_t total; const char* archText; } table[] = {
        {1, u"中文", u"Core", 0, 100, "x86"},
        {2, u"a<b", u"", -1, 0, ""},
        {3, u"Windows 10 专业版 & more", u"Professional", 9, 300, "x64"},
    };
    ASSERT_EQ(info.images.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const core::WimImage& image = info.images[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(image.index, table[i].index);
        EXPECT_EQ(image.name, table[i].name);
        EXPECT_EQ(image.editionId, table[i].edition);
        EXPECT_EQ(image.architecture, table[i].arch);
        EXPECT_EQ(image.totalBytes, table[i].total);
        EXPECT_STREQ(core::WimArchitectureText(image.architecture), table[i].archText);
        // Image(n) looks images up by their INDEX attribute, not by position, and returns a
        // pointer into info.images.
        EXPECT_EQ(info.Image(table[i].index), &image);
    }
    EXPECT_EQ(info.Image(4), nullptr);
    EXPECT_STREQ(core::WimCompressionText(info.header), "lzx");
    EXPECT_FALSE(core::WimIsSolid(info.header));
}

// Every case also expects info.images to be empty afterwards, so a failure leaves no partial table
// behind.
TEST(WimInfo, DamagedFilesAreRefusedWithTheirResult) {
    const std::u16string one = u"<WIM>" + Image(u"1", u"<NAME>a</NAME>") + u"</WIM>";
    // with() applies a lambda to a default WimFields, which keeps each damaged case to a single
    // line.
    auto with = [](auto change) { WimFields f; change(f); return f; };
    std::u16string deep;
    // A thousand open elements with no closing tags must be reported as corrupt, whatever the
    // nesting limit is.
    for (int i = 0; i < 1000; ++i) deep += u"<A>";
    const struct { const char* what; std::vector<uint8_t> bytes; WimResult expected; } cases[] = {
        {"empty", {}, WimResult::kNotAWim},
        {"other magic", std::vector<uint8_t>(300, 'M'), WimResult::kNotAWim},
        {"header cut short", [&] { auto w = MakeWim(one); w.resize(100); return w; }(), WimResult::kNotAWim},
        {"description past the end", MakeWim(one, with([](WimFields& f) { f.xmlOffsetShift = 1 << 20; })), WimResult::kCorrupt},
        {"description offset wraps", MakeWim(one, with([](WimFields& f) { f.xmlOffsetShift = -209; })), WimResult::kCorrupt},
        {"compressed description", MakeWim(one, with([](WimFields& f) { f.xmlFlags = 0x04; })), WimResult::kUnsupported},
        {"part 0", MakeWim(one, with([](WimFields& f) { f.part = 0; })), WimResult::kCorrupt},
        {"part 3 of 2", MakeWim(one, with([](WimFields& f) { f.part = 3; f.totalParts = 2; })), WimResult::kCorrupt},
        {"four billion images, one described", MakeWim(one, with([](WimFields& f) { f.imageCount = 0xFFFFFFFF; })), WimResult::kCorrupt},
        {"index 0", MakeWim(u"<WIM>" + Image(u"0", u"") + u"</WIM>"), WimResult::kCorrupt},
        {"index repeated", MakeWim(u"<WIM>" + Image(u"1", u"") + Image(u"1", u"") + u"</WIM>", with([](WimFields& f) { f.imageCount = 2; })),
         WimResult::kCorrupt},
        {"index not a number", MakeWim(u"<WIM>" + Image(u"1x", u"") + u"</WIM>"), WimResult::kCorrupt},
        {"unclosed element", MakeWim(u"<WIM>" + Image(u"1", u"<NAME>") + u"</WIM>"), WimResult::kCorrupt},
        {"unknown entity", MakeWim(u"<WIM>" + Image(u"1", u"<NAME>&bogus;</NAME>") + u"</WIM>"), WimResult::kCorrupt},
        {"nested a thousand deep", MakeWim(u"<WIM>" + Image(u"1", deep)), WimResult::kCorrupt},
        {"not a WIM description", MakeWim(u"<XML>" + Image(u"1", u"") + u"</XML>"), WimResult::kCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::WimInfo info;
        EXPECT_EQ(Read(c.bytes, info), c.expected);
        EXPECT_TRUE(info.images.empty());
    }
}

TEST(WimInfo, SplitPartAndLargeDescriptionLimits) {
    WimFields f;
    f.part = 2;
    f.totalParts = 3;
    core::WimInfo info;
    ASSERT_EQ(Read(MakeWim(u"<WIM>" + Image(u"1", u"<NAME>x</NAME>") + u"</WIM>", f), info), WimResult::kOk);
    EXPECT_EQ(info.header.part, 2);
    EXPECT_EQ(info.header.totalParts, 3);
    // A description over the limit is refused before it is read.
    std::vector<uint8_t> big = MakeWim(u"<WIM></WIM>", {});
    // Both size fields are set just past kWimMaxXmlBytes while the file itself stays small.
    // Getting kTooLarge rather than kCorrupt shows that the size limit is checked before the
    // description's extent is compared with the file.
    PutLe64(&big[72], core::kWimMaxXmlBytes + 2);
    PutLe64(&big[88], core::kWimMaxXmlBytes + 2);
    EXPECT_EQ(Read(big, info), WimResult::kTooLarge);
}

}  // namespace
