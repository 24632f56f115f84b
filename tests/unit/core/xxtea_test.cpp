// XXTEA and the stored catalogue addresses built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/catalog_address.h"
#include "core/xxtea.h"

namespace {

// There are 11 words, which give 44 bytes read low byte first. The sentence is 43 characters, so
// the last byte must be zero for EXPECT_STREQ to end there, and the 45th slot of text stays zero
// in any case.
TEST(Xxtea, DecipherKnownBlock) {
    // A published block enciphered under the key text "0123456789ABCDEF".
    uint32_t block[] = {0x9d204ce7, 0xc03677f6, 0x320f0555, 0x499c703c, 0x8b8af399, 0x061b6314,
                        0x7d410085, 0xe65b712c, 0xb7d23609, 0x0270cd59, 0xa23dc8d1};
    // The key is built from the 16 bytes of this text.
    core::XxteaKey key = core::XxteaKeyFromBytes(reinterpret_cast<const uint8_t*>("0123456789ABCDEF"));
    ASSERT_TRUE(core::XxteaDecrypt(block, 11, key));
    char text[45] = {};
    for (int i = 0; i < 11; ++i)
        for (int b = 0; b < 4; ++b) text[4 * i + b] = static_cast<char>(block[i] >> (8 * b));
    EXPECT_STREQ("All work and no play makes Jack a dull boy.", text);
    // Encrypting the decrypted block must restore the original first and last words, which shows
    // that the two calls are inverses.
    ASSERT_TRUE(core::XxteaEncrypt(block, 11, key));
    EXPECT_EQ(0x9d204ce7u, block[0]);
    EXPECT_EQ(0xa23dc8d1u, block[10]);
}

// The seeded mt19937 makes the key and the data the same on every run. Lengths 2 through 69 cover
// short blocks and many round counts.
TEST(Xxtea, RoundTripsEveryLengthAndRefusesSingleWords) {
    std::mt19937 random(7);
    core::XxteaKey key{{static_cast<uint32_t>(random()), static_cast<uint32_t>(random()), static_cast<uint32_t>(random()),
                         static_cast<uint32_t>(random())}};
    for (size_t n = 2; n < 70; ++n) {
        std::vector<uint32_t> plain(n);
        for (uint32_t& w : plain) w = static_cast<uint32_t>(random());
        std::vector<uint32_t> block = plain;
        ASSERT_TRUE(core::XxteaEncrypt(block.data(), n, key));
        // This guards against an encryption that leaves the words unchanged, which would still
        // round-trip.
        EXPECT_NE(plain, block);
        ASSERT_TRUE(core::XxteaDecrypt(block.data(), n, key));
        EXPECT_EQ(plain, block) << n;
    }
    uint32_t one = 42;
    EXPECT_FALSE(core::XxteaEncrypt(&one, 1, key));
    EXPECT_FALSE(core::XxteaDecrypt(&one, 1, key));
    // A single word is refused in both directions and left as it was.
    EXPECT_EQ(42u, one);
}

TEST(CatalogAddress, EncodedAddressesDecodeWithTheSamePassphraseOnly) {
    core::XxteaKey key = core::AddressKeyFromPassphrase("vevore-address-2026");
    for (const wchar_t* address : {L"http://127.0.0.1:8741/catalog.ini", L"https://例子.测试/目录.ini", L"h"}) {
        std::wstring list = core::EncodeAddress(address, key);
        // find_first_not_of returns npos only when every character is a digit or a comma.
        EXPECT_EQ(std::wstring::npos, list.find_first_not_of(L"0123456789,")) << list;
        EXPECT_EQ(address, core::DecodeAddress(list, key));
        // A key from another passphrase must not recover the address, though the result need not
        // be empty.
        EXPECT_NE(address, core::DecodeAddress(list, core::AddressKeyFromPassphrase("other")));
    }
}

TEST(CatalogAddress, MalformedListsDecodeToNothing) {
    core::XxteaKey key = core::AddressKeyFromPassphrase("k");
    std::wstring good = core::EncodeAddress(L"http://a/b", key);
    // Surrounding spaces are tolerated, and decoding stops at the first empty field, so the
    // numbers after it are ignored.
    EXPECT_EQ(L"http://a/b", core::DecodeAddress(L" " + good + L" ,, 17, 18", key));  // ends at the empty field
    // Each bad list must make ParseAddressWords fail and DecodeAddress return an empty string. The
    // lists include an empty or single number, values beyond 32 bits, non-digits, a minus sign, a
    // leading comma and a space inside a number.
    const wchar_t* bad[] = {L"", L"12", L"0,5,6", L"4294967295,5", L"4294967296,5", L"12a,5", L"-3,5",
                            L"99999999999,5", L",12,13", L"1 2,3"};
    for (const wchar_t* list : bad) {
        std::vector<uint32_t> words;
        EXPECT_FALSE(core::ParseAddressWords(list, words)) << list;
        EXPECT_EQ(L"", core::DecodeAddress(list, key)) << list;
    }
}

TEST(CatalogAddress, KeyIsTheMd5OfThePassphrase) {
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72, read as little-endian words.
    core::XxteaKey key = core::AddressKeyFromPassphrase("abc");
    // The first four digest bytes, 90 01 50 98, read little-endian give 0x98500190; the other
    // words follow the same pattern.
    EXPECT_EQ(0x98500190u, key.words[0]);
    EXPECT_EQ(0xb04fd23cu, key.words[1]);
    EXPECT_EQ(0x7d3f96d6u, key.words[2]);
    EXPECT_EQ(0x727fe128u, key.words[3]);
}

}  // namespace
