// LZMA decoding into a flat output buffer that also serves as the
// dictionary. LZMA2 drives it chunk by chunk; plain LZMA in one call.
#pragma once
#include "status.h"

#include <cstddef>
#include <cstdint>

namespace sevenzip {

struct LzmaProperties {
    unsigned lc = 3, lp = 0, pb = 2;
    // Decodes the lc/lp/pb byte; false when out of range.
    bool FromByte(uint8_t value);
};

class LzmaDecoder {
public:
    LzmaDecoder(uint8_t* output, size_t outputSize);

    void SetProperties(const LzmaProperties& properties);
    // Probabilities, state and repeat distances back to their start values.
    void ResetState();
    // Matches may not reach before the current output position any more.
    void ResetDictionary() { dictionaryStart_ = position_; }

    // Decodes one range-coded run from `input` until `outputEnd` bytes of
    // output exist in total (or the end marker when allowed). `consumed`
    // receives the input bytes used.
    Status Decode(const uint8_t* input, size_t inputSize, size_t outputEnd, bool allowEndMarker, size_t& consumed);

    // Stores bytes that LZMA2 carries uncompressed.
    bool AppendRaw(const uint8_t* data, size_t size);
    size_t Position() const { return position_; }

private:
    static constexpr int kStates = 12;
    static constexpr int kPosStatesMax = 16;

    struct LengthCoder {
        uint16_t choice, choice2;
        uint16_t low[kPosStatesMax][8], mid[kPosStatesMax][8], high[256];
    };

    struct Model {
        uint16_t isMatch[kStates][kPosStatesMax];
        uint16_t isRep[kStates], isRepG0[kStates], isRepG1[kStates], isRepG2[kStates];
        uint16_t isRep0Long[kStates][kPosStatesMax];
        uint16_t distSlot[4][64];
        uint16_t distSpecial[115];
        uint16_t align[16];
        LengthCoder length, repLength;
        uint16_t literal[0x300 << 4];  // lc + lp <= 4
    };

    uint8_t* output_;
    size_t outputSize_;
    size_t position_ = 0;
    size_t dictionaryStart_ = 0;
    LzmaProperties properties_;
    unsigned state_ = 0;
    uint32_t reps_[4] = {};
    Model model_;

    // The range decoder's registers, carried from the unchecked symbol loop
    // into the checked one near the end of the input.
    struct RangeCursor {
        uint32_t range = 0xFFFFFFFFu, code = 0;
        const uint8_t* in = nullptr;
    };
    // Decodes symbols while the output is short of `outputEnd` and the
    // input is short of `inputLimit`; `ended` is set at an end marker.
    template <bool kChecked>
    Status DecodeSymbols(RangeCursor& cursor, const uint8_t* inputLimit, size_t outputEnd, bool allowEndMarker,
                         bool& ended);
};

}  // namespace sevenzip
