/*
 * Checks core::Aes256 against the AES-256 example of FIPS-197 in both directions. It also checks
 * that the literal codec stores text as printable characters of length 8 + 32k that decode back
 * for several seeds, and that byte packing keeps all 256 byte values.
 */
#include "core/aes256.h"
#include "core/literal_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Aes256, MatchesFips197AppendixC3) {
    uint8_t key[32], plain[16], out[16], back[16];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 16; ++i) plain[i] = static_cast<uint8_t>(i * 0x11);
    const uint8_t expected[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                  0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};
    core::Aes256 aes(key);
    aes.EncryptBlock(plain, out);
    EXPECT_EQ(0, std::memcmp(out, expected, 16));
    aes.DecryptBlock(out, back);
    EXPECT_EQ(0, std::memcmp(back, plain, 16));
}

TEST(LiteralCodec, StoredFormIsPrintableAndRoundTrips) {
    const std::string text = "Vevore \xE4\xB8\xAD\xE6\x96\x87 with a longer tail of text";
    std::vector<uint8_t> plain(text.begin(), text.end());
    // The trailing zero lets the decoded buffer be read back as a C string.
    plain.push_back(0);
    for (uint32_t seed : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        std::string stored = core::EncodeLiteral(plain, seed);
        ASSERT_EQ(0u, (stored.size() - 8) % 32) << "8 + 32k characters";
        for (char c : stored) ASSERT_TRUE(c > ' ' && c <= '~');
        // For a stored length of 8 + 32k, work gets 4 + 16k bytes and out gets 16k; with k = 2
        // that is 72 characters, 36 bytes and 32 bytes.
        std::vector<uint8_t> work(stored.size() / 2), out(stored.size() / 2 - 4);
        core::DecodeLiteral(stored.c_str(), stored.size(), work.data(), out.data());
        EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(out.data())));
    }
}

TEST(LiteralCodec, EveryByteValueSurvivesPacking) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    std::string packed = core::PackLiteralBytes(all);
    std::vector<uint8_t> back(256);
    core::UnpackLiteralBytes(packed.c_str(), packed.size(), back.data());
    EXPECT_EQ(all, back);
}

}  // namespace
