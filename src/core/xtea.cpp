#include "core/xtea.h"

namespace core {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 32;

uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreLe32(uint32_t v, uint8_t* p) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

Xtea::Xtea(const uint8_t key[16]) {
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) words[i] = LoadLe32(key + 4 * i);
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        schedule_[2 * i] = sum + words[sum & 3];
        sum += kDelta;
        schedule_[2 * i + 1] = sum + words[(sum >> 11) & 3];
    }
}

void Xtea::EncipherBlock(const uint8_t in[8], uint8_t out[8]) const {
    uint32_t v0 = LoadLe32(in), v1 = LoadLe32(in + 4);
    for (int i = 0; i < kCycles; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ schedule_[2 * i];
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ schedule_[2 * i + 1];
    }
    StoreLe32(v0, out);
    StoreLe32(v1, out + 4);
}

void Xtea::DecipherBlock(const uint8_t in[8], uint8_t out[8]) const {
    uint32_t v0 = LoadLe32(in), v1 = LoadLe32(in + 4);
    for (int i = kCycles - 1; i >= 0; --i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ schedule_[2 * i + 1];
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ schedule_[2 * i];
    }
    StoreLe32(v0, out);
    StoreLe32(v1, out + 4);
}

void Xtea::EncipherEcb(const uint8_t* in, uint8_t* out, size_t length) const {
    for (size_t at = 0; at + 8 <= length; at += 8) EncipherBlock(in + at, out + at);
}

void Xtea::DecipherEcb(const uint8_t* in, uint8_t* out, size_t length) const {
    size_t at = 0;
    // Two independent blocks per pass: their rounds overlap in the CPU.
    for (; at + 16 <= length; at += 16) {
        uint32_t a0 = LoadLe32(in + at), a1 = LoadLe32(in + at + 4);
        uint32_t b0 = LoadLe32(in + at + 8), b1 = LoadLe32(in + at + 12);
        for (int i = kCycles - 1; i >= 0; --i) {
            const uint32_t k1 = schedule_[2 * i + 1], k0 = schedule_[2 * i];
            a1 -= (((a0 << 4) ^ (a0 >> 5)) + a0) ^ k1;
            b1 -= (((b0 << 4) ^ (b0 >> 5)) + b0) ^ k1;
            a0 -= (((a1 << 4) ^ (a1 >> 5)) + a1) ^ k0;
            b0 -= (((b1 << 4) ^ (b1 >> 5)) + b1) ^ k0;
        }
        StoreLe32(a0, out + at);
        StoreLe32(a1, out + at + 4);
        StoreLe32(b0, out + at + 8);
        StoreLe32(b1, out + at + 12);
    }
    if (at + 8 <= length) DecipherBlock(in + at, out + at);
}

}  // namespace core
