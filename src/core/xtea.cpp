#include "core/xtea.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define CORE_XTEA_SSE2 1
#endif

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

#ifdef CORE_XTEA_SSE2
// Four blocks side by side in two vectors: first words in `v0`, second
// words in `v1`. Blocks are 8 bytes, so 32 bytes hold four.
struct FourBlocks {
    __m128i v0, v1;
};

__attribute__((target("sse2"))) FourBlocks LoadFour(const uint8_t* p) {
    // [a0 a1 b0 b1], [c0 c1 d0 d1] -> [a0 b0 a1 b1], [c0 d0 c1 d1] -> v0, v1
    const __m128i ab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 0xD8);
    const __m128i cd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), 0xD8);
    return {_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd)};
}

__attribute__((target("sse2"))) void StoreFour(const FourBlocks& blocks, uint8_t* p) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi32(_mm_unpacklo_epi64(blocks.v0, blocks.v1), 0xD8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16),
                     _mm_shuffle_epi32(_mm_unpackhi_epi64(blocks.v0, blocks.v1), 0xD8));
}

__attribute__((target("sse2"))) __m128i Mix(__m128i v) {
    return _mm_add_epi32(_mm_xor_si128(_mm_slli_epi32(v, 4), _mm_srli_epi32(v, 5)), v);
}

// Deciphers twelve blocks per pass, as three groups of four whose rounds
// overlap in the processor (three use six of the eight vector registers of
// 32-bit code); returns the bytes done (a multiple of 96).
__attribute__((target("sse2"))) size_t DecipherTwelvesSse2(const uint32_t* schedule, int cycles, const uint8_t* in,
                                                           uint8_t* out, size_t length) {
    size_t at = 0;
    for (; at + 96 <= length; at += 96) {
        FourBlocks a = LoadFour(in + at), b = LoadFour(in + at + 32), c = LoadFour(in + at + 64);
        for (int i = cycles - 1; i >= 0; --i) {
            const __m128i k1 = _mm_set1_epi32(static_cast<int>(schedule[2 * i + 1]));
            const __m128i k0 = _mm_set1_epi32(static_cast<int>(schedule[2 * i]));
            a.v1 = _mm_sub_epi32(a.v1, _mm_xor_si128(Mix(a.v0), k1));
            b.v1 = _mm_sub_epi32(b.v1, _mm_xor_si128(Mix(b.v0), k1));
            c.v1 = _mm_sub_epi32(c.v1, _mm_xor_si128(Mix(c.v0), k1));
            a.v0 = _mm_sub_epi32(a.v0, _mm_xor_si128(Mix(a.v1), k0));
            b.v0 = _mm_sub_epi32(b.v0, _mm_xor_si128(Mix(b.v1), k0));
            c.v0 = _mm_sub_epi32(c.v0, _mm_xor_si128(Mix(c.v1), k0));
        }
        StoreFour(a, out + at);
        StoreFour(b, out + at + 32);
        StoreFour(c, out + at + 64);
    }
    return at;
}

bool HasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
#else
size_t DecipherTwelvesSse2(const uint32_t*, int, const uint8_t*, uint8_t*, size_t) { return 0; }
bool HasSse2() { return false; }
#endif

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
    // The resources are megabytes: with SSE2 twelve blocks go at once.
    size_t at = HasSse2() ? DecipherTwelvesSse2(schedule_, kCycles, in, out, length) : 0;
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
