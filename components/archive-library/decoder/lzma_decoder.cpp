// LZMA: an adaptive binary range decoder driving literal, match and repeat
// decisions. The hot loop keeps range, code and input in locals.
#include "lzma_decoder.h"

#include <cstring>
#include <initializer_list>

namespace sevenzip {
namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr int kModelBits = 11;
constexpr uint16_t kProbInit = 1 << (kModelBits - 1);
constexpr int kMoveBits = 5;
constexpr unsigned kLiteralStates = 7;
constexpr unsigned kEndMarker = 0xFFFFFFFFu;

template <size_t N>
void Fill(uint16_t (&probs)[N]) {
    for (auto& p : probs) p = kProbInit;
}

template <size_t N, size_t M>
void Fill(uint16_t (&probs)[N][M]) {
    for (auto& row : probs) Fill(row);
}

}  // namespace

bool LzmaProperties::FromByte(uint8_t value) {
    if (value >= 9 * 5 * 5) return false;
    lc = value % 9;
    lp = (value / 9) % 5;
    pb = value / 45;
    return lc + lp <= 4;
}

LzmaDecoder::LzmaDecoder(uint8_t* output, size_t outputSize) : output_(output), outputSize_(outputSize) {
    ResetState();
}

void LzmaDecoder::SetProperties(const LzmaProperties& properties) { properties_ = properties; }

void LzmaDecoder::ResetState() {
    Model& m = model_;
    Fill(m.isMatch);
    Fill(m.isRep);
    Fill(m.isRepG0);
    Fill(m.isRepG1);
    Fill(m.isRepG2);
    Fill(m.isRep0Long);
    Fill(m.distSlot);
    Fill(m.distSpecial);
    Fill(m.align);
    for (LengthCoder* c : {&m.length, &m.repLength}) {
        c->choice = c->choice2 = kProbInit;
        Fill(c->low);
        Fill(c->mid);
        Fill(c->high);
    }
    Fill(m.literal);
    state_ = 0;
    for (auto& rep : reps_) rep = 0;
}

bool LzmaDecoder::AppendRaw(const uint8_t* data, size_t size) {
    if (size > outputSize_ - position_) return false;
    std::memcpy(output_ + position_, data, size);
    position_ += size;
    return true;
}

Status LzmaDecoder::Decode(const uint8_t* input, size_t inputSize, size_t outputEnd, bool allowEndMarker,
                           size_t& consumed) {
    consumed = 0;
    if (outputEnd > outputSize_ || inputSize < 5 || input[0] != 0) return Status::kDataError;
    const uint8_t* in = input + 1;
    const uint8_t* const inEnd = input + inputSize;
    bool overrun = false;
    auto nextByte = [&]() -> uint32_t {
        if (in < inEnd) return *in++;
        overrun = true;
        return 0;
    };
    uint32_t range = 0xFFFFFFFFu, code = 0;
    for (int i = 0; i < 4; ++i) code = (code << 8) | nextByte();

    auto bit = [&](uint16_t& prob) -> unsigned {
        uint32_t bound = (range >> kModelBits) * prob;
        unsigned result;
        if (code < bound) {
            range = bound;
            prob = static_cast<uint16_t>(prob + (((1 << kModelBits) - prob) >> kMoveBits));
            result = 0;
        } else {
            range -= bound;
            code -= bound;
            prob = static_cast<uint16_t>(prob - (prob >> kMoveBits));
            result = 1;
        }
        if (range < kTop) {
            range <<= 8;
            code = (code << 8) | nextByte();
        }
        return result;
    };
    auto tree = [&](uint16_t* probs, int bits) -> unsigned {
        unsigned m = 1;
        for (int i = 0; i < bits; ++i) m = (m << 1) | bit(probs[m]);
        return m - (1u << bits);
    };
    auto reverseTree = [&](uint16_t* probs, int bits) -> unsigned {
        unsigned m = 1, symbol = 0;
        for (int i = 0; i < bits; ++i) {
            unsigned b = bit(probs[m]);
            m = (m << 1) | b;
            symbol |= b << i;
        }
        return symbol;
    };
    auto directBits = [&](int count) -> uint32_t {
        uint32_t result = 0;
        for (int i = 0; i < count; ++i) {
            range >>= 1;
            uint32_t t = (code >= range) ? 1u : 0u;
            code -= range & (0u - t);
            result = (result << 1) | t;
            if (range < kTop) {
                range <<= 8;
                code = (code << 8) | nextByte();
            }
        }
        return result;
    };
    auto length = [&](LengthCoder& c, unsigned posState) -> unsigned {
        if (!bit(c.choice)) return tree(c.low[posState], 3);
        if (!bit(c.choice2)) return 8 + tree(c.mid[posState], 3);
        return 16 + tree(c.high, 8);
    };

    Model& m = model_;
    uint8_t* const out = output_;
    size_t pos = position_;
    const size_t dictStart = dictionaryStart_;
    unsigned state = state_;
    uint32_t rep0 = reps_[0], rep1 = reps_[1], rep2 = reps_[2], rep3 = reps_[3];
    const unsigned lc = properties_.lc;
    const size_t lpMask = (size_t{1} << properties_.lp) - 1, pbMask = (size_t{1} << properties_.pb) - 1;
    Status status = Status::kOk;

    while (pos < outputEnd && !overrun) {
        const unsigned posState = static_cast<unsigned>(pos & pbMask);
        if (!bit(m.isMatch[state][posState])) {
            const unsigned prev = pos > dictStart ? out[pos - 1] : 0;
            uint16_t* probs = m.literal + 0x300 * (((pos & lpMask) << lc) + (prev >> (8 - lc)));
            unsigned symbol = 1;
            if (state >= kLiteralStates && pos - dictStart > rep0) {
                unsigned matchByte = out[pos - rep0 - 1];
                do {
                    const unsigned matchBit = (matchByte >> 7) & 1;
                    matchByte <<= 1;
                    const unsigned b = bit(probs[((1 + matchBit) << 8) + symbol]);
                    symbol = (symbol << 1) | b;
                    if (matchBit != b) break;
                } while (symbol < 0x100);
            }
            while (symbol < 0x100) symbol = (symbol << 1) | bit(probs[symbol]);
            out[pos++] = static_cast<uint8_t>(symbol);
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }
        unsigned len;
        if (!bit(m.isRep[state])) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            len = length(m.length, posState);
            state = state < kLiteralStates ? 7 : 10;
            const unsigned lenState = len < 3 ? len : 3;
            const unsigned slot = tree(m.distSlot[lenState], 6);
            if (slot < 4) {
                rep0 = slot;
            } else {
                const int direct = static_cast<int>(slot >> 1) - 1;
                uint32_t dist = (2 | (slot & 1)) << direct;
                if (slot < 14) {
                    dist += reverseTree(m.distSpecial + dist - slot, direct);
                } else {
                    dist += directBits(direct - 4) << 4;
                    dist += reverseTree(m.align, 4);
                }
                rep0 = dist;
            }
            if (rep0 == kEndMarker) {
                if (!allowEndMarker) status = Status::kDataError;
                break;
            }
        } else {
            if (!bit(m.isRepG0[state])) {
                if (!bit(m.isRep0Long[state][posState])) {
                    if (pos - dictStart <= rep0) {
                        status = Status::kDataError;
                        break;
                    }
                    state = state < kLiteralStates ? 9 : 11;
                    out[pos] = out[pos - rep0 - 1];
                    ++pos;
                    continue;
                }
            } else {
                uint32_t dist;
                if (!bit(m.isRepG1[state])) {
                    dist = rep1;
                } else {
                    if (!bit(m.isRepG2[state])) {
                        dist = rep2;
                    } else {
                        dist = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = dist;
            }
            len = length(m.repLength, posState);
            state = state < kLiteralStates ? 8 : 11;
        }
        len += 2;
        if (pos - dictStart <= rep0 || len > outputEnd - pos) {
            status = Status::kDataError;
            break;
        }
        // Matches are short on average: a plain loop beats a library call,
        // and it is also right when the match overlaps what it writes.
        const uint8_t* from = out + pos - rep0 - 1;
        uint8_t* to = out + pos;
        pos += len;
        do {
            *to++ = *from++;
        } while (--len);
    }

    position_ = pos;
    state_ = state;
    reps_[0] = rep0;
    reps_[1] = rep1;
    reps_[2] = rep2;
    reps_[3] = rep3;
    consumed = static_cast<size_t>(in - input);
    if (overrun) return Status::kReadError;
    return status;
}

}  // namespace sevenzip
