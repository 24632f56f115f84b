// The x86 branch filter: the encoder turned the 32-bit relative operands of
// CALL (E8) and JMP (E9) into absolute addresses when their top byte was 00
// or FF; decoding subtracts the instruction's end address again. A mask of
// the opcode bytes met just before keeps operands that contain an E8/E9
// byte from being taken as instructions of their own, exactly as the
// encoder decided.
#include "coders.h"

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

}  // namespace

size_t BcjX86Decode(uint8_t* data, size_t size, uint32_t startOffset, uint32_t& state) {
    if (size < 5) return 0;
    unsigned mask = state & 7;
    size_t lastOpcode = static_cast<size_t>(0) - 1;
    size_t i = 0;
    const size_t limit = size - 4;
    while (i < limit) {
        if ((data[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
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
