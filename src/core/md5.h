// MD5 message digest (RFC 1321).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

class Md5 {
public:
    Md5();
    void Update(const void* data, size_t length);
    void Final(uint8_t digest[16]);

    // Lower-case hex digest of a byte string, for tests and small inputs.
    static std::string HexOf(const void* data, size_t length);

private:
    void Blocks(const uint8_t* data, size_t count);

    uint32_t state_[4];
    uint64_t length_ = 0;
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
};

}  // namespace core
