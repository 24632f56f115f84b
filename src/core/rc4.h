// RC4 stream cipher; enciphering and deciphering are the same operation.
#pragma once
#include <cstddef>
#include <cstdint>

namespace core {

class Rc4 {
public:
    Rc4(const uint8_t* key, size_t keyLength);
    void Apply(uint8_t* data, size_t length);

private:
    uint8_t s_[256];
    uint8_t i_ = 0, j_ = 0;
};

}  // namespace core
