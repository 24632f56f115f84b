#include "core/xtea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The published test vector (key 00..0F, text "ABCDEFGH" as big-endian
// words), written as little-endian words: every 4-byte group reversed.
TEST(Xtea, PublishedVectorInLittleEndianWords) {
    const uint8_t key[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
    const uint8_t plain[8] = {0x44, 0x43, 0x42, 0x41, 0x48, 0x47, 0x46, 0x45};
    const uint8_t expected[8] = {0xD0, 0xF3, 0x7D, 0x49, 0xB5, 0x2C, 0x61, 0x72};
    core::Xtea xtea(key);
    uint8_t out[8], back[8];
    xtea.EncipherBlock(plain, out);
    EXPECT_EQ(0, std::memcmp(out, expected, 8));
    xtea.DecipherBlock(out, back);
    EXPECT_EQ(0, std::memcmp(back, plain, 8));
}

TEST(Xtea, EcbTreatsBlocksIndependentlyAndInPlace) {
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    core::Xtea xtea(key);
    std::vector<uint8_t> data(24, 0x5A);
    std::vector<uint8_t> enciphered(24);
    xtea.EncipherEcb(data.data(), enciphered.data(), data.size());
    // Equal plain blocks give equal cipher blocks: no chaining.
    EXPECT_EQ(0, std::memcmp(enciphered.data(), enciphered.data() + 8, 8));
    EXPECT_NE(0, std::memcmp(enciphered.data(), data.data(), 8));
    xtea.DecipherEcb(enciphered.data(), enciphered.data(), enciphered.size());
    EXPECT_EQ(data, enciphered);
    EXPECT_EQ(16u, core::XteaPaddedLength(9));
    EXPECT_EQ(16u, core::XteaPaddedLength(16));
    EXPECT_EQ(0u, core::XteaPaddedLength(0));
}

TEST(Xtea, EcbOfLongBuffersMatchesBlockByBlock) {
    // Long buffers go twelve blocks at a time, then pairs, then one block:
    // every length must give what the single-block cipher gives, also in
    // place, and leave a partial last block alone.
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i * 13 + 5);
    core::Xtea xtea(key);
    for (size_t length : {size_t{64}, size_t{96}, size_t{104}, size_t{112}, size_t{200}, size_t{203}, size_t{4096}}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cipher(length);
        for (size_t i = 0; i < length; ++i) cipher[i] = static_cast<uint8_t>(i * 31 + (i >> 3));
        std::vector<uint8_t> expected = cipher;
        for (size_t at = 0; at + 8 <= length; at += 8) xtea.DecipherBlock(cipher.data() + at, expected.data() + at);
        std::vector<uint8_t> out = cipher;
        xtea.DecipherEcb(cipher.data(), out.data(), length);
        EXPECT_EQ(expected, out);
        xtea.DecipherEcb(cipher.data(), cipher.data(), length);
        EXPECT_EQ(expected, cipher);
    }
}

}  // namespace
