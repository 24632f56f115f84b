// AES with a 256-bit key (FIPS-197), one 16-byte block at a time.
#pragma once
#include <cstdint>

namespace core {

class Aes256 {
public:
    explicit Aes256(const uint8_t key[32]);
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

private:
    static constexpr int kRounds = 14;
    uint8_t roundKeys_[16 * (kRounds + 1)];
};

}  // namespace core
