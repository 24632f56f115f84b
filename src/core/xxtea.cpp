/*
 * Enciphers and deciphers a block of 32-bit words in place with XXTEA. Each cycle adds a mixed
 * value to every word in turn, chained through its neighbours, and deciphering runs the same
 * cycles backwards from the final sum. XxteaKeyFromBytes builds the key that both functions take.
 */
#include "core/xxtea.h"

namespace core {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

uint32_t Mix(uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e, const XxteaKey& key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
           ((sum ^ y) + (key.words[(p & 3) ^ e] ^ z));
}

// 2 words give 6 + 26 = 32 cycles, 4 words give 19, and 53 or more words give 6; both callers
// reject counts below two first, so the division never sees zero.
uint32_t Rounds(size_t count) { return static_cast<uint32_t>(6 + 52 / count); }

}  // namespace

XxteaKey XxteaKeyFromBytes(const uint8_t bytes[16]) {
    XxteaKey key{};
    for (int i = 0; i < 4; ++i) {
        key.words[i] = static_cast<uint32_t>(bytes[4 * i]) |
                       static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                       static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                       static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return key;
}

bool XxteaEncrypt(uint32_t* v, size_t n, const XxteaKey& key) {
    if (n < 2) return false;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    for (uint32_t rounds = Rounds(n); rounds > 0; --rounds) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            uint32_t y = v[p + 1];
            z = v[p] += Mix(y, z, sum, p, e, key);
        }
        uint32_t y = v[0];
        z = v[n - 1] += Mix(y, z, sum, p, e, key);
    }
    return true;
}

bool XxteaDecrypt(uint32_t* v, size_t n, const XxteaKey& key) {
    if (n < 2) return false;
    uint32_t rounds = Rounds(n);
    // The sum the last enciphering cycle reached, wrapped modulo 2^32.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    for (; rounds > 0; --rounds) {
        uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            uint32_t z = v[p - 1];
            y = v[p] -= Mix(y, z, sum, p, e, key);
        }
        uint32_t z = v[n - 1];
        y = v[0] -= Mix(y, z, sum, p, e, key);
        sum -= kDelta;
    }
    return true;
}

}  // namespace core
