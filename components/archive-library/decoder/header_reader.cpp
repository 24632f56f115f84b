/*
 * Implements HeaderReader's reads over a fixed byte range. Every multi-byte read is built from
 * Byte(), so one overrun anywhere sets the failed flag, and all later reads keep yielding zeros.
 * Sub gives a nested structure its own bounded reader and moves this one past it.
 */
#include "header_reader.h"

namespace sevenzip {

uint8_t HeaderReader::Byte() {
    if (position_ >= size_) {
        failed_ = true;
        return 0;
    }
    return data_[position_++];
}

uint32_t HeaderReader::Uint32() {
    uint32_t value = 0;
    // Little-endian: the first byte read is the lowest.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    return value;
}

uint64_t HeaderReader::Uint64() {
    uint64_t low = Uint32();
    return low | (static_cast<uint64_t>(Uint32()) << 32);
}

// Example: 0x81 0x23 first reads the extra byte 0x23, then places 0x81 & 0x3F = 1 above it, giving
// 0x123. A first byte below 0x80 is the value itself, and 0xFF takes all eight following bytes.
uint64_t HeaderReader::Number() {
    const uint8_t first = Byte();
    uint8_t mask = 0x80;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        if ((first & mask) == 0) {
            const uint64_t high = first & (mask - 1u);
            return value | (high << (8 * i));
        }
        value |= static_cast<uint64_t>(Byte()) << (8 * i);
        mask >>= 1;
    }
    return value;
}

uint32_t HeaderReader::Count(uint64_t maximum) {
    const uint64_t value = Number();
    // The 0x7FFFFFFF cap holds even for a large maximum, so a count always fits a signed 32-bit
    // index.
    if (value > maximum || value > 0x7FFFFFFF) {
        failed_ = true;
        return 0;
    }
    return static_cast<uint32_t>(value);
}

std::vector<bool> HeaderReader::Bits(size_t count) {
    if (count > Left() * 8) {
        // Nothing is allocated for bits that are not there; callers check
        // Failed() before they index.
        failed_ = true;
        return {};
    }
    std::vector<bool> bits(count);
    uint8_t current = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i % 8 == 0) current = Byte();
        bits[i] = (current & (0x80 >> (i % 8))) != 0;
    }
    return bits;
}

std::vector<bool> HeaderReader::DefinedBits(size_t count) {
    if (Byte() != 0) return std::vector<bool>(count, true);
    return Bits(count);
}

void HeaderReader::Skip(uint64_t count) {
    if (count > Left()) {
        failed_ = true;
        // Moving to the end makes every later read fail as well.
        position_ = size_;
        return;
    }
    position_ += static_cast<size_t>(count);
}

HeaderReader HeaderReader::Sub(uint64_t count) {
    if (count > Left()) {
        failed_ = true;
        // The sub-reader is clamped to the bytes that are left, and the failure is recorded on
        // this reader, not on the sub-reader.
        count = Left();
    }
    HeaderReader sub(data_ + position_, static_cast<size_t>(count));
    position_ += static_cast<size_t>(count);
    return sub;
}

}  // namespace sevenzip
