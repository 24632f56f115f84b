// The x86 branch filter: the encoder turned the 32-bit relative operands of
// CALL (E8) and JMP (E9) into absolute addresses when their top byte was 00
// or FF; decoding subtracts the instruction's end address again. A mask of
// the opcode bytes met just before keeps operands that contain an E8/E9
// byte from being taken as instructions of their own, exactly as the
// encoder decided.
#include "coders.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define SEVENZIP_SSE2_SCAN 1
#endif

namespace sevenzip {
namespace {

constexpr bool kMaskAllowsConversion[8] = {true, true, true, false, true, false, false, false};
constexpr unsigned kMaskToByte[8] = {0, 1, 2, 2, 3, 3, 3, 3};

bool IsTopByte(uint8_t b) { return b == 0x00 || b == 0xFF; }

uint32_t ConvertOperand(uint32_t operand, uint32_t instructionEnd, unsigned mask) {
    for (;;) {
        const uint32_t target = operand - instructionEnd;
        if (mask == 0) return target;
        const unsigned shift = kMaskToByte[mask] * 8;
        if (!IsTopByte(static_cast<uint8_t>(target >> (24 - shift)))) return target;
        operand = target ^ ((1u << (32 - shift)) - 1);
    }
}

// The first E8 or E9 byte in [from, limit), or `from` itself when that is
// not below `limit`. Most bytes are neither, so words go first: a byte b is
// E8 or E9 exactly when (b & FE) ^ E8 is zero, and a word x has a zero byte
// exactly when (x - 01010101) & ~x & 80808080 is not zero.
size_t FindOpcode(const uint8_t* data, size_t from, size_t limit) {
    while (from + 4 <= limit) {
        uint32_t word;
        std::memcpy(&word, data + from, 4);
        const uint32_t x = (word & 0xFEFEFEFEu) ^ 0xE8E8E8E8u;
        if ((x - 0x01010101u) & ~x & 0x80808080u) break;
        from += 4;
    }
    while (from < limit && (data[from] & 0xFE) != 0xE8) ++from;
    return from;
}

#ifdef SEVENZIP_SSE2_SCAN
// Sixteen bytes at a time where the processor has SSE2 (all but the oldest
// that run Windows 7). The scan runs over the whole folder, long out of the
// cache, and wide loads take it from memory more than twice as fast.
__attribute__((target("sse2"))) size_t FindOpcodeSse2(const uint8_t* data, size_t from, size_t limit) {
    const __m128i lowBitOff = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i opcode = _mm_set1_epi8(static_cast<char>(0xE8));
    while (from + 16 <= limit) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, lowBitOff), opcode));
        if (found) return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        from += 16;
    }
    return FindOpcode(data, from, limit);
}

bool HasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
#else
size_t FindOpcodeSse2(const uint8_t* data, size_t from, size_t limit) { return FindOpcode(data, from, limit); }
bool HasSse2() { return false; }
#endif

}  // namespace

size_t BcjX86Decode(uint8_t* data, size_t size, uint32_t startOffset, uint32_t& state) {
    if (size < 5) return 0;
    unsigned mask = state & 7;
    size_t lastOpcode = static_cast<size_t>(0) - 1;
    size_t i = 0;
    const size_t limit = size - 4;
    const bool sse2 = HasSse2();
    for (;;) {
        i = sse2 ? FindOpcodeSse2(data, i, limit) : FindOpcode(data, i, limit);
        if (i >= limit) break;
        const size_t gap = i - lastOpcode;
        if (gap > 3) {
            mask = 0;
        } else {
            mask = (mask << (gap - 1)) & 7;
            if (mask != 0 && (!kMaskAllowsConversion[mask] || IsTopByte(data[i + 4 - kMaskToByte[mask]]))) {
                lastOpcode = i;
                mask = ((mask << 1) & 7) | 1;
                ++i;
                continue;
            }
        }
        lastOpcode = i;
        if (!IsTopByte(data[i + 4])) {
            mask = ((mask << 1) & 7) | 1;
            ++i;
            continue;
        }
        const uint32_t operand = data[i + 1] | (uint32_t{data[i + 2]} << 8) | (uint32_t{data[i + 3]} << 16) |
                                 (uint32_t{data[i + 4]} << 24);
        const uint32_t target = ConvertOperand(operand, startOffset + static_cast<uint32_t>(i) + 5, mask);
        data[i + 1] = static_cast<uint8_t>(target);
        data[i + 2] = static_cast<uint8_t>(target >> 8);
        data[i + 3] = static_cast<uint8_t>(target >> 16);
        data[i + 4] = (target >> 24) & 1 ? 0xFF : 0x00;
        i += 5;
    }
    const size_t gap = i - lastOpcode;
    state = gap > 3 ? 0 : (mask << (gap - 1)) & 7;
    return i;
}

}  // namespace sevenzip
