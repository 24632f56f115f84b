// XXTEA, the corrected block TEA: enciphers a whole block of 32-bit words
// at once (standard delta, 6 + 52 / n cycles). Used for the stored catalogue
// addresses; blocks need at least two words.
#pragma once
#include <cstddef>
#include <cstdint>

namespace core {

struct XxteaKey {
    uint32_t words[4];
};

// The 16 key bytes read as four little-endian words (bytes 0 to 3 first).
XxteaKey XxteaKeyFromBytes(const uint8_t bytes[16]);

// Both return false and leave the block untouched when count < 2.
bool XxteaEncrypt(uint32_t* block, size_t count, const XxteaKey& key);
bool XxteaDecrypt(uint32_t* block, size_t count, const XxteaKey& key);

}  // namespace core
