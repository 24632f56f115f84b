/*
 * Builds UDF and ISO 9660 images in memory with the test builders, opens them with DiscImage, and
 * checks the listed paths, Find, the install image FindInstallImage picks, and file bytes read
 * through DiscFileSource. PaddedSource presents a source far larger than its stored bytes: a head
 * image, zeros, and a short tail. That lets a file past 4 GiB be read in place without holding it
 * in memory. Entries come out folder by folder in the order the builder added them, and Paths
 * marks folders with a trailing backslash.
 */
#include "core/disc_image.h"

#include "../../support/iso_builder.h"
#include "../../support/udf_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using core::DiscEntry;
using core::DiscImage;
using core::DiscResult;
using testsupport::IsoBuilder;
using testsupport::UdfBuilder;

// An image followed by zeros up to `size`, with `tail` written at `tailAt`:
// a file far beyond 4 GiB without the memory.
class PaddedSource : public core::ByteSource {
public:
    // The source's bytes are head, then zeros up to size, with tail overlaid at tailAt.
    PaddedSource(std::vector<uint8_t> head, uint64_t size, uint64_t tailAt, std::string tail)
        : head_(std::move(head)), size_(size), tailAt_(tailAt), tail_(std::move(tail)) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, size_t length) override {
        // Reads outside the claimed size fail as a whole, so the caller sees false rather than a
        // short buffer.
        if (!core::RangeInside(offset, length, size_)) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < length; ++i) {
            const uint64_t at = offset + i;
            // Head bytes come first, then the tail window, and all else is zero. For example,
            // offset tailAt+2 gives tail_[2] as long as it lies beyond head_.
            out[i] = at < head_.size() ? head_[at]
                     : (at >= tailAt_ && at - tailAt_ < tail_.size()) ? uint8_t(tail_[at - tailAt_]) : 0;
        }
        return true;
    }

private:
    std::vector<uint8_t> head_;
    uint64_t size_, tailAt_;
    std::string tail_;
};

// Reads the whole entry in one call through DiscFileSource. On failure it returns "<read failed>",
// so a failing comparison prints something readable.
std::string ReadAll(core::ByteSource& image, const DiscEntry& entry) {
    core::DiscFileSource file(image, entry);
    std::string bytes(file.Size(), '\0');
    return file.Read(0, bytes.data(), bytes.size()) ? bytes : "<read failed>";
}

std::vector<std::u16string> Paths(const DiscImage& image) {
    std::vector<std::u16string> paths;
    // Folders get a trailing backslash, so a folder and a file of the same path show up as
    // different strings.
    for (const DiscEntry& entry : image.Entries()) paths.push_back(entry.path + (entry.folder ? u"\\" : u""));
    return paths;
}

TEST(DiscImage, UdfTreeWithNestedChineseFoldersAndTheInstallImage) {
    UdfBuilder b;
    const int sources = b.Folder(0, u"sources");
    b.File(sources, u"install.esd", "esd bytes");
    b.File(sources, u"INSTALL.SWM", "swm bytes");
    const int deep = b.Folder(b.Folder(0, u"驱动"), u"网卡");
    b.File(deep, u"说明.txt", std::string(5000, 'x') + "end");
    const std::vector<uint8_t> bytes = b.Build();
    core::MemoryByteSource source(bytes.data(), bytes.size());
    DiscImage image;
    ASSERT_EQ(image.Open(source), DiscResult::kOk);
    EXPECT_EQ(image.Format(), core::DiscFormat::kUdf);
    EXPECT_EQ(Paths(image), (std::vector<std::u16string>{u"sources\\", u"sources\\install.esd", u"sources\\INSTALL.SWM",
                                                         u"驱动\\", u"驱动\\网卡\\", u"驱动\\网卡\\说明.txt"}));
    // Find accepts '/' separators and a leading slash, and matches names without case ("说明.TXT"
    // finds "说明.txt").
    const DiscEntry* text = image.Find(u"/驱动/网卡/说明.TXT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ReadAll(source, *text), std::string(5000, 'x') + "end");
    // .wim is not there: .esd comes before .swm, whatever the case.
    const DiscEntry* install = core::FindInstallImage(image);
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->path, u"sources\\install.esd");
}

TEST(DiscImage, UdfFileOverFourGibWithUnrecordedExtentsReadsInPlace) {
    UdfBuilder b;
    const int sources = b.Folder(0, u"sources");
    const int head = b.File(sources, u"head.bin", std::string(2048, 'H'));
    const uint32_t farBlock = 3u << 20;  // 6 GiB into the partition
    // 0x3FFFF800 is 2^30 - 2048, the largest whole number of blocks that fits in the 30 length
    // bits below the type bits.
    const uint32_t gib = 0x3FFFF800, unrecorded = 1u << 30;
    std::vector<UdfBuilder::Ad> ads{{2048, b.EntryBlock(head) + 1}};
    // Five unrecorded extents cover about 5 GiB that reads back as zeros with no stored bytes.
    for (int i = 0; i < 5; ++i) ads.push_back({gib | unrecorded, 0});
    ads.push_back({2048, farBlock});
    // The size ends 3 bytes into the last extent, so only "END" of the far block belongs to the
    // file.
    const uint64_t size = 2048 + 5ull * gib + 3;
    const int big = b.RawFile(sources, u"install.wim", size, ads);
    // The partition must reach the far block, or its descriptor would point past the partition's
    // end.
    b.SetPartitionBlocks(farBlock + 1);
    std::vector<uint8_t> bytes = b.Build();
    ads[0].block = b.EntryBlock(head) + 1;  // known only after Build: patch the written descriptor
    testsupport::PutLe32(&bytes[UdfBuilder::BlockOffset(b.EntryBlock(big)) + 180], ads[0].block);
    UdfBuilder::Reseal(&bytes[UdfBuilder::BlockOffset(b.EntryBlock(big))]);
    // The source ends right after the far block, which starts with "END"; everything between is
    // zero.
    PaddedSource source(bytes, UdfBuilder::BlockOffset(farBlock + 1), UdfBuilder::BlockOffset(farBlock), "END");
    DiscImage image;
    ASSERT_EQ(image.Open(source), DiscResult::kOk);
    const DiscEntry* install = core::FindInstallImage(image);
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->size, size);
    // There are 7 extents: one recorded head block, five unrecorded ones and the far block.
    EXPECT_EQ(install->extents.size(), 7u);
    core::DiscFileSource file(source, *install);
    char edge[4] = {};
    // Offsets 2046 and 2047 are the last two 'H's, and 2048 onward lies in the first unrecorded
    // extent.
    ASSERT_TRUE(file.Read(2046, edge, 4));  // recorded into unrecorded
    EXPECT_EQ(std::string(edge, 4), std::string("HH\0\0", 4));
    ASSERT_TRUE(file.Read(size - 3, edge, 3));
    EXPECT_EQ(std::string(edge, 3), "END");
    // A read that runs one byte past the file's size fails as a whole.
    EXPECT_FALSE(file.Read(size - 2, edge, 3));
}

// Each pass builds the same tree with and without a Joliet tree. Either way the names lose their
// ";1" version and "README." its bare trailing dot, and the Joliet tree is used when present.
TEST(DiscImage, IsoNamesLoseTheirVersionAndJolietIsPreferred) {
    for (bool joliet : {false, true}) {
        IsoBuilder b(joliet);
        const int sources = b.Folder(0, "SOURCES");
        b.File(sources, "INSTALL.WIM", "wim");
        b.File(0, "README.", "r");
        const std::vector<uint8_t> bytes = b.Build();
        core::MemoryByteSource source(bytes.data(), bytes.size());
        DiscImage image;
        ASSERT_EQ(image.Open(source), DiscResult::kOk);
        EXPECT_EQ(image.Format(), joliet ? core::DiscFormat::kJoliet : core::DiscFormat::kIso9660);
        EXPECT_EQ(Paths(image), (std::vector<std::u16string>{u"SOURCES\\", u"SOURCES\\INSTALL.WIM", u"README"}));
        const DiscEntry* install = core::FindInstallImage(image);
        ASSERT_NE(install, nullptr);
        EXPECT_EQ(ReadAll(source, *install), "wim");
    }
}

// Builder b holds only the files, so its sectors give the targets for the two records both named
// BOTH in c. The first is flagged as continuing into another extent. The read at the end shows
// they land on ONE's 2048 '1's and TWO's "22", and the two records become one entry with two
// extents.
TEST(DiscImage, IsoFileInSeveralExtentsIsOneFile) {
    IsoBuilder b;
    const int a = b.Folder(0, "A");  // only to own sectors the parts can point to
    b.File(a, "ONE", std::string(2048, '1'));
    b.File(a, "TWO", "22");
    std::vector<uint8_t> probe = b.Build();
    IsoBuilder c;
    const int a2 = c.Folder(0, "A");
    c.File(a2, "ONE", std::string(2048, '1'));
    c.File(a2, "TWO", "22");
    c.RawFile(0, "BOTH", b.Sector(2), 2048, true);
    c.RawFile(0, "BOTH", b.Sector(3), 2);
    const std::vector<uint8_t> bytes = c.Build();
    core::MemoryByteSource source(bytes.data(), bytes.size());
    DiscImage image;
    ASSERT_EQ(image.Open(source), DiscResult::kOk);
    const DiscEntry* both = image.Find(u"BOTH");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->extents.size(), 2u);
    EXPECT_EQ(ReadAll(source, *both), std::string(2048, '1') + "22");
}

}  // namespace
