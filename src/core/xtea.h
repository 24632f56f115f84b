// XTEA with 32 cycles in ECB mode: each 8-byte block by itself, read as two
// little-endian 32-bit words; the 16-byte key as four little-endian words.
// The embedded resources are enciphered this way.
#pragma once
#include <cstddef>
#include <cstdint>

namespace core {

class Xtea {
public:
    explicit Xtea(const uint8_t key[16]);
    void EncipherBlock(const uint8_t in[8], uint8_t out[8]) const;
    void DecipherBlock(const uint8_t in[8], uint8_t out[8]) const;

    // Whole blocks only: `length` is rounded down to a multiple of 8; in and
    // out may be the same buffer.
    void EncipherEcb(const uint8_t* in, uint8_t* out, size_t length) const;
    void DecipherEcb(const uint8_t* in, uint8_t* out, size_t length) const;

private:
    // sum + key word of each half round, in enciphering order; the hot
    // loops then need no key indexing.
    uint32_t schedule_[64];
};

// The length a buffer is padded to: the smallest multiple of 8 not below it.
inline size_t XteaPaddedLength(size_t length) { return (length + 7) & ~static_cast<size_t>(7); }

}  // namespace core
