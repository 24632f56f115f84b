/*
 * Checks the MD5 digest against the fixed digests in its first test and across split updates, the
 * RC4 text cipher keyed through an MD5 of the password, and the reading of hex text into bytes.
 */
#include "core/md5.h"
#include "core/text_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Md5, Rfc1321TestSuite) {
    const struct { const char* input; const char* digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.digest, core::Md5::HexOf(c.input, std::string(c.input).size())) << c.input;
}

TEST(Md5, SplitUpdatesMatchOneUpdate) {
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::string whole = core::Md5::HexOf(data.data(), data.size());
    // The cuts straddle the 64-byte block and the 56-byte point where padding spills into a second
    // block, so data buffered across Update calls is tested at each boundary.
    for (size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 999u}) {
        core::Md5 md5;
        md5.Update(data.data(), cut);
        md5.Update(data.data() + cut, data.size() - cut);
        uint8_t digest[16];
        md5.Final(digest);
        std::vector<uint8_t> bytes(digest, digest + 16);
        std::string hex = core::HexUpper(bytes);
        // HexUpper writes capitals while HexOf's digests compare as lowercase, so the text is
        // lowered first.
        for (auto& ch : hex) ch = static_cast<char>(std::tolower(ch));
        EXPECT_EQ(whole, hex) << "cut at " << cut;
    }
}

TEST(TextCipher, MatchesTheProviderKnownAnswer) {
    // RC4("hello") under MD5("key") as the Windows provider derives it.
    std::vector<uint8_t> plain = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ("0770776B21", core::HexUpper(core::Rc4WithPassword("key", plain)));
    // RC4 is its own inverse, so enciphering twice under one password returns the plain bytes.
    EXPECT_EQ(plain, core::Rc4WithPassword("key", core::Rc4WithPassword("key", plain)));
}

// Characters that are not hex digits are skipped, so '-' and the space vanish; a digit left
// without a pair, as the 3 in "123", is dropped.
TEST(TextCipher, HexReadingSkipsNoiseAndDropsOddDigit) {
    EXPECT_EQ((std::vector<uint8_t>{0x0A, 0xBC}), core::BytesFromHex(L"0a-B c"));
    EXPECT_EQ((std::vector<uint8_t>{0x12}), core::BytesFromHex(L"123"));
    EXPECT_TRUE(core::BytesFromHex(L"xyz").empty());
}

}  // namespace
