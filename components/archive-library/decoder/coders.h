// The methods the archive library decodes: Copy, LZMA, LZMA2 and the x86
// branch filter (BCJ). Each works on whole buffers held in memory.
#pragma once
#include "status.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sevenzip {

enum MethodId : uint64_t {
    kMethodCopy = 0x00,
    kMethodLzma2 = 0x21,
    kMethodLzma = 0x030101,
    kMethodBcjX86 = 0x03030103,
};

bool IsSupportedMethod(uint64_t id);

// Decodes `input` with one method into `output` of exactly `outputSize` bytes.
Status DecodeLzma(const std::vector<uint8_t>& props, const uint8_t* input, size_t inputSize, uint8_t* output,
                  size_t outputSize);
Status DecodeLzma2(const std::vector<uint8_t>& props, const uint8_t* input, size_t inputSize, uint8_t* output,
                   size_t outputSize);

// Turns the relative call and jump targets that the encoder made absolute
// back into relative ones, in place. `state` carries over between calls;
// returns the bytes done (the last four may need more input).
size_t BcjX86Decode(uint8_t* data, size_t size, uint32_t startOffset, uint32_t& state);

}  // namespace sevenzip
