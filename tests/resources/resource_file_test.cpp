/*
 * Unit tests for the in-memory resource containers and their loaders. They cover CResourceFile's
 * seek, read, copy and buffer hand-over, and CResourceDecrypt's in-place deciphering of a buffer
 * whose last block is partial. They also check the passphrase-to-key step and
 * LoadEncipheredResource on the embedded skin archive. Each container gets a malloc'd block
 * through Attach, and the test never frees that block itself except after taking it back with
 * GetBuffer.
 */
#include "core/xtea.h"
#include "resource_test_support.h"
#include "resources/resource_loader.h"
#include "base/text_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The 16 extra bytes are uninitialised slack past the content; every caller declares only the
// content's length to Attach.
uint8_t* HeapCopy(const std::string& bytes) {
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() + 16));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

TEST(CResourceFile, SeekStaysWithinTheHeldBytes) {
    CResourceFile file;
    EXPECT_EQ(-1, file.Seek(0, 0)) << "nothing loaded";
    file.Attach(HeapCopy("0123456789"), 10, 0);
    // Origin 0 counts from the start, 1 from the position and 2 from the end, and a result outside
    // 0..10 gives -1 and keeps the position. Examples: 4 plus 3 from the position is 7, 7 minus 8
    // is refused, and 7 minus 7 is 0. A from-end offset of 999 still yields 10, and the unknown
    // origin 7 with offset 0 moves to 0.
    const struct { int32_t offset; int origin; int32_t expected; int32_t after; } cases[] = {
        {4, 0, 4, 4},    {11, 0, -1, 4}, {-1, 0, -1, 4}, {3, 1, 7, 7},   {4, 1, -1, 7},
        {-8, 1, -1, 7},  {-7, 1, 0, 0},  {999, 2, 10, 10}, {10, 0, 10, 10}, {0, 7, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, file.Seek(c.offset, c.origin)) << c.offset << "," << c.origin;
        EXPECT_EQ(c.after, file.position) << c.offset << "," << c.origin;
    }
    EXPECT_EQ(10, file.SeekToEnd());
    EXPECT_EQ(0, file.SeekToBegin());
}

TEST(CResourceFile, ReadConsumesTheRestAndCopiesAreTerminated) {
    CResourceFile file;
    file.Attach(HeapCopy("abcdefgh"), 8, 0);
    file.Seek(2, 0);
    // Read returns the bytes left after the position, 8 minus 2 is 6, whatever it copies.
    EXPECT_EQ(6, file.Read(nullptr, 0));
    EXPECT_EQ(2, file.position) << "a null destination only counts";
    char out[4] = {};
    // Only 3 bytes are copied, yet the count is still 6 and the position jumps to the end, so the
    // remainder counts as consumed.
    EXPECT_EQ(6, file.Read(out, 3));
    EXPECT_EQ(std::string("cde"), std::string(out, 3));
    EXPECT_EQ(8, file.position);

    // The copy carries two zero bytes after the 8 data bytes and belongs to the caller, who frees
    // it with free.
    uint8_t* copy = file.CopyData();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0, std::memcmp(copy, "abcdefgh\0\0", 10));
    std::free(copy);

    // GetBuffer hands the block over, so the later Close leaves it alone and the container then
    // holds nothing.
    uint8_t* taken = file.GetBuffer();
    file.Close();  // borrowed now: must not free what the caller took
    EXPECT_EQ(0, std::memcmp(taken, "abcdefgh", 8));
    std::free(taken);
    EXPECT_EQ(nullptr, file.GetBuffer());
}

TEST(CResourceDecrypt, PartialLastBlockIsDecipheredAsZeroPadded) {
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
    const std::string source = "thirteen byte";  // one whole block and five bytes
    uint8_t padded[16] = {};
    std::memcpy(padded, source.data(), source.size());
    uint8_t expected[16];
    // The expected plaintext is the whole 16-byte zero-padded input deciphered in ECB, so the
    // partial 5-byte tail must decipher as if padded with zeros.
    core::Xtea(key).DecipherEcb(padded, expected, 16);

    CResourceDecrypt container;
    // Decrypt refuses with 0 while no bytes are attached.
    EXPECT_EQ(0, container.Decrypt(padded, 13, key)) << "nothing loaded yet";
    container.Attach(HeapCopy(source + "xyz"), 16, 0);
    // Deciphering from its own bytes, declaring only 13 of them: the three
    // bytes after them do not take part.
    ASSERT_EQ(1, container.Decrypt(container.data, 13, key));
    // After deciphering, the size becomes the declared 13 rather than the attached 16.
    EXPECT_EQ(13, container.size);
    EXPECT_EQ(0, std::memcmp(container.data, expected, 13));
    // A null key or a null source each give 0.
    EXPECT_EQ(0, container.Decrypt(container.data, 13, nullptr));
    EXPECT_EQ(0, container.Decrypt(nullptr, 13, key));
}

TEST(ResourceLoaders, KeyIsMd5OfThePassphrase) {
    uint8_t key[16];
    ResourceKeyFromPassphrase(L"abc", key);
    const uint8_t md5abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(0, std::memcmp(key, md5abc, 16));
}

TEST(ResourceLoaders, EmptyPassphraseLoadsTheStoredBytesUnchanged) {
    // The staged resource file is the stored form, and with an empty passphrase the loader must
    // return it byte for byte.
    const std::string stored = TestFolder::Read(HostPath(VEVORE_RESOURCE_STAGE "/res147.bin"));
    const std::string zip = TestFolder::Read(HostPath(VEVORE_SKIN_ARCHIVE));
    ASSERT_FALSE(stored.empty());
    CResourceFile plain;
    ASSERT_EQ(1, LoadEncipheredResource(plain, kSkinArchiveResource, L""));
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(plain.data), plain.size) == stored);

    CResourceFile deciphered;
    ASSERT_EQ(1, LoadEncipheredResource(deciphered, kSkinArchiveResource, GetText(lit::kSkinKey)));
    // Deciphering keeps the block-padded length, so only the first zip.size() bytes are compared
    // with the archive.
    ASSERT_EQ(static_cast<int32_t>(stored.size()), deciphered.size) << "the padded length stays";
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(deciphered.data), zip.size()) == zip);

    CResourceFile missing;
    // An unknown resource id gives 0 and leaves the container unloaded.
    EXPECT_EQ(0, LoadEncipheredResource(missing, 999, GetText(lit::kSkinKey)));
    EXPECT_EQ(0, missing.loaded);
}

}  // namespace
