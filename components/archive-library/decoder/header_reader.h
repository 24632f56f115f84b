// Bounds-checked reading of 7z header fields. A read past the end sets the
// failed flag and yields zeros, so parsers check once per structure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sevenzip {

class HeaderReader {
public:
    HeaderReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte();
    uint32_t Uint32();
    uint64_t Uint64();
    // The variable-length number: the leading one bits of the first byte
    // tell how many little-endian bytes follow.
    uint64_t Number();
    // A number used as a count; fails when above `maximum`.
    uint32_t Count(uint64_t maximum);
    // Bits, most significant first; empty (and failed) when the header
    // does not hold them.
    std::vector<bool> Bits(size_t count);
    // "All defined" byte followed, when 0, by a bit vector.
    std::vector<bool> DefinedBits(size_t count);
    void Skip(uint64_t count);
    // A reader over the next `count` bytes; this one moves past them.
    HeaderReader Sub(uint64_t count);

    const uint8_t* Current() const { return data_ + position_; }
    size_t Left() const { return size_ - position_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace sevenzip
