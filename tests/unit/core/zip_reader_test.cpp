/*
 * Tests the ZIP reader through its handle API: entry-name cleaning, UTF-8 decoding, and listing
 * and unpacking of stored and deflated entries built with ZipBuilder. It also checks that
 * arguments and foreign handles are refused and that damaged archives give result codes. OpenZip
 * owns a copy of the archive bytes, opens a handle over them and closes it when destroyed.
 */
#include "core/zip_reader.h"

#include "../../support/zip_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ZipBuilder;

std::string Narrow(const char16_t* text) {
    std::string out;
    // Non-ASCII units become '?', so names compare as plain strings; the loop stops at the first
    // zero unit.
    for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

struct OpenZip {
    // data is declared before handle, so it is built first and ZipOpenMemory sees the copied
    // bytes, which live as long as the handle.
    explicit OpenZip(const std::string& bytes) : data(bytes), handle(core::ZipOpenMemory(data.data(), data.size())) {}
    ~OpenZip() { core::ZipClose(handle); }
    std::string data;
    core::ZipHandle handle;
};

TEST(ZipNames, CleaningFollowsTheStrippingRules) {
    // Both separators count. Inner .. components cancel the name before them, and a drive prefix
    // and leading slashes are dropped, while the separators that remain keep their original form.
    const struct { const char16_t* stored; const char16_t* listed; } cases[] = {
        {u"a\\..\\x.png", u"x.png"},
        {u"C:\\a\\b.png", u"a\\b.png"},
        {u"..\\x.png", u"..\\x.png"},
        {u"/etc/passwd", u"etc/passwd"},
        {u"a/../../b/../c.txt", u"c.txt"},
        {u"x\\../y/..\\z", u"z"},
        {u"\\\\server\\share\\f", u"server\\share\\f"},
        {u"skin/btn.png", u"skin/btn.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::u16string(c.listed), core::CleanZipEntryName(c.stored));
}

TEST(ZipNames, Utf8DecodingReplacesMalformedBytes) {
    // The two characters take 6 bytes and .png takes 4, hence a length of 10.
    EXPECT_EQ(u"\u4E2D\u6587.png", core::Utf8ToUtf16("\xE4\xB8\xAD\xE6\x96\x87.png", 10));
    // A 4-byte sequence decodes to one character above U+FFFF, which comes out as a surrogate
    // pair.
    EXPECT_EQ(u"\U0001F600", core::Utf8ToUtf16("\xF0\x9F\x98\x80", 4));
    // The lone 0xC0 gives one U+FFFD and a stays. The truncated three-byte sequence E4 B8 gives
    // one U+FFFD per byte.
    EXPECT_EQ(u"\uFFFDa\uFFFD\uFFFD", core::Utf8ToUtf16("\xC0" "a\xE4\xB8", 4));
}

TEST(ZipReader, ListsAndUnpacksStoredAndDeflatedEntries) {
    ZipBuilder zip;
    std::string big(70000, 'x');
    // Mostly 'x' with a letter every seventh byte, so the entry compresses well and deflate makes
    // it smaller.
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    zip.Add("skin/big.bmp", big);
    ZipBuilder::Options stored;
    stored.deflate = false;
    zip.Add("a\\..\\x.png", "PNGDATA", stored);
    ZipBuilder::Options folder;
    folder.externalAttributes = 0x10;
    // Attribute 0x10 marks the folder entry, which has a trailing slash and no data.
    zip.Add("skin/", "", folder);
    OpenZip archive(zip.Finish());
    ASSERT_NE(nullptr, archive.handle);

    core::ZipEntryInfo info;
    // Index -1 asks for the count, which is returned in info.index: three entries here.
    ASSERT_EQ(core::kZipOk, core::ZipGetEntry(archive.handle, -1, &info));
    EXPECT_EQ(3, info.index);
    ASSERT_EQ(core::kZipOk, core::ZipGetEntry(archive.handle, 0, &info));
    EXPECT_EQ("skin/big.bmp", Narrow(info.name));
    EXPECT_EQ(70000, info.uncompressedSize);
    EXPECT_LT(info.compressedSize, 70000);
    // 2025-01-01 12:00:00 as 100 ns ticks since 1601.
    uint64_t modified = (static_cast<uint64_t>(info.modifiedTime.high) << 32) | info.modifiedTime.low;
    EXPECT_EQ(133802064000000000ull, modified);
    ASSERT_EQ(core::kZipOk, core::ZipGetEntry(archive.handle, 1, &info));
    EXPECT_EQ("x.png", Narrow(info.name));
    ASSERT_EQ(core::kZipOk, core::ZipGetEntry(archive.handle, 2, &info));
    EXPECT_EQ(0x10u, info.attributes & 0x10);

    // The buffer is two bytes larger than the entry, so a full unpack fits.
    std::vector<char> out(big.size() + 2);
    EXPECT_EQ(core::kZipOk, core::ZipUnpackEntry(archive.handle, 0, out.data(), static_cast<uint32_t>(out.size())));
    EXPECT_EQ(big, std::string(out.data(), big.size()));
    // A 100-byte buffer gives kZipMoreData but still fills it with the first 100 bytes.
    EXPECT_EQ(core::kZipMoreData, core::ZipUnpackEntry(archive.handle, 0, out.data(), 100));
    EXPECT_EQ(big.substr(0, 100), std::string(out.data(), 100));
    // The stored entry fits a 9-byte buffer; a 3-byte one gives kZipMoreData.
    EXPECT_EQ(core::kZipOk, core::ZipUnpackEntry(archive.handle, 1, out.data(), 9));
    EXPECT_EQ("PNGDATA", std::string(out.data(), 7));
    EXPECT_EQ(core::kZipMoreData, core::ZipUnpackEntry(archive.handle, 1, out.data(), 3));
}

TEST(ZipReader, RejectsBadArgumentsAndForeignHandles) {
    ZipBuilder zip;
    zip.Add("a.txt", "hello");
    OpenZip archive(zip.Finish());
    ASSERT_NE(nullptr, archive.handle);
    core::ZipEntryInfo info;
    char out[16];
    EXPECT_EQ(core::kZipBadArgument, core::ZipGetEntry(nullptr, 0, &info));
    // -1 is a valid index only for ZipGetEntry's count. -2, an index past the last entry, and -1
    // for unpacking are all bad arguments.
    EXPECT_EQ(core::kZipBadArgument, core::ZipGetEntry(archive.handle, -2, &info));
    EXPECT_EQ(core::kZipBadArgument, core::ZipGetEntry(archive.handle, 1, &info));
    EXPECT_EQ(core::kZipBadArgument, core::ZipUnpackEntry(archive.handle, -1, out, 16));
    uint32_t foreign[4] = {1, 2, 3, 4};
    // Any pointer that ZipOpenMemory did not return is answered with kZipWrongHandle, not read as
    // an archive.
    EXPECT_EQ(core::kZipWrongHandle, core::ZipGetEntry(foreign, 0, &info));
    EXPECT_EQ(core::kZipWrongHandle, core::ZipUnpackEntry(foreign, 0, out, 16));
    // A null memory pointer with a non-zero size gives no handle.
    EXPECT_EQ(nullptr, core::ZipOpenMemory(nullptr, 10));
}

TEST(ZipReader, DamagedArchivesGiveCodesNotCrashes) {
    ZipBuilder zip;
    zip.Add("a.txt", std::string(5000, 'q'));
    ZipBuilder::Options stored;
    stored.deflate = false;
    zip.Add("b.txt", "stored bytes", stored);
    const std::string good = zip.Finish();
    char out[6000];

    // Every truncation either fails to open or is refused entry by entry.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        OpenZip archive(good.substr(0, cut));
        if (archive.handle) {
            // Some prefixes still open; for those, unpacking the first entry must not succeed.
            EXPECT_NE(core::kZipOk, core::ZipUnpackEntry(archive.handle, 0, out, sizeof out));
        }
    }

    std::string flipped = good;
    flipped[40] ^= 0x55;  // inside the deflated bytes of a.txt
    OpenZip corrupt(flipped);
    ASSERT_NE(nullptr, corrupt.handle);
    // Damaged deflate data must give kZipCorrupt, even though the archive still opens.
    EXPECT_EQ(core::kZipCorrupt, core::ZipUnpackEntry(corrupt.handle, 0, out, sizeof out));

    std::string badLocal = good;
    badLocal[0] = 'X';  // local header signature of a.txt
    OpenZip local(badLocal);
    ASSERT_NE(nullptr, local.handle);
    // The broken local header makes only entry 0 fail; entry 1 still unpacks, so each entry's
    // local header is checked on its own.
    EXPECT_EQ(core::kZipCorrupt, core::ZipUnpackEntry(local.handle, 0, out, sizeof out));
    EXPECT_EQ(core::kZipOk, core::ZipUnpackEntry(local.handle, 1, out, sizeof out));

    std::string wrongCrc = good;
    size_t storedData = good.find("stored bytes");
    // One changed byte of stored data no longer matches the recorded CRC, so unpacking must report
    // corruption.
    wrongCrc[storedData] = 'S';
    OpenZip crc(wrongCrc);
    EXPECT_EQ(core::kZipCorrupt, core::ZipUnpackEntry(crc.handle, 1, out, sizeof out));
}

}  // namespace
