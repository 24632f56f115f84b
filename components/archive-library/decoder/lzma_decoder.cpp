// LZMA: an adaptive binary range decoder driving literal, match and repeat
// decisions. The symbol loop keeps range, code, input and output position in
// locals, and reads input unchecked while more than the longest symbol's
// worth is left; only the last bytes of a run go through checked reads.
#include "lzma_decoder.h"

#include <cstring>
#include <initializer_list>

namespace sevenzip {
namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr int kModelBits = 11;
constexpr uint32_t kProbRange = 1u << kModelBits;
constexpr uint16_t kProbInit = kProbRange / 2;
constexpr int kMoveBits = 5;
constexpr unsigned kLiteralStates = 7;
constexpr unsigned kEndMarker = 0xFFFFFFFFu;
// Each decoded bit shifts in at most one input byte, and the longest symbol
// (a far match: 2 decisions, 10 length, 6 slot, 26 direct, 4 align bits)
// has 48 bits; with this much input left no read needs a check.
constexpr size_t kMaxSymbolInput = 64;

template <size_t N>
void Fill(uint16_t (&probs)[N]) {
    for (auto& p : probs) p = kProbInit;
}

template <size_t N, size_t M>
void Fill(uint16_t (&probs)[N][M]) {
    for (auto& row : probs) Fill(row);
}

// The range decoder. Checked reads stop at the end of the input and mark
// an overrun; unchecked ones rely on the caller's kMaxSymbolInput margin.
template <bool kChecked>
struct RangeDecoder {
    uint32_t range;
    uint32_t code;
    const uint8_t* in;
    const uint8_t* end;
    bool overrun;

    uint32_t NextByte() {
        if constexpr (kChecked) {
            if (in == end) {
                overrun = true;
                return 0;
            }
        }
        return *in++;
    }

    void Normalize() {
        if (range < kTop) {
            range <<= 8;
            code = (code << 8) | NextByte();
        }
    }

    // A decision (literal or match, which repeat...), as a branch: the
    // caller branches on it anyway.
    unsigned Bit(uint16_t& prob) {
        const uint32_t bound = (range >> kModelBits) * prob;
        unsigned result;
        if (code < bound) {
            range = bound;
            prob = static_cast<uint16_t>(prob + ((kProbRange - prob) >> kMoveBits));
            result = 0;
        } else {
            range -= bound;
            code -= bound;
            prob = static_cast<uint16_t>(prob - (prob >> kMoveBits));
            result = 1;
        }
        Normalize();
        return result;
    }

    // One bit of a bit tree, appended to `node`, without a branch: tree bits
    // (literal bytes above all) are close to random, and a mispredicted jump
    // costs more than the arithmetic. For a 0 the probability moves up by
    // (2048 - p) >> 5, which equals -((p - 2017) >> 5) with the arithmetic
    // shift; for a 1 down by p >> 5.
    void TreeBit(uint16_t& prob, unsigned& node) {
        const uint32_t p = prob;
        const uint32_t bound = (range >> kModelBits) * p;
        const uint32_t one = 0u - static_cast<uint32_t>(code >= bound);  // all ones for a 1
        range = (one & (range - bound)) | (~one & bound);
        code -= one & bound;
        const int32_t toward = static_cast<int32_t>(p - (~one & (kProbRange - (1u << kMoveBits) + 1)));
        prob = static_cast<uint16_t>(p - static_cast<uint32_t>(toward >> kMoveBits));
        node = (node << 1) - one;
        Normalize();
    }

    unsigned Tree(uint16_t* probs, int bits) {
        unsigned node = 1;
        for (int i = 0; i < bits; ++i) TreeBit(probs[node], node);
        return node - (1u << bits);
    }

    unsigned ReverseTree(uint16_t* probs, int bits) {
        unsigned node = 1, symbol = 0;
        for (int i = 0; i < bits; ++i) {
            TreeBit(probs[node], node);
            symbol |= (node & 1) << i;
        }
        return symbol;
    }

    uint32_t DirectBits(int count) {
        uint32_t result = 0;
        for (int i = 0; i < count; ++i) {
            range >>= 1;
            const uint32_t one = 0u - static_cast<uint32_t>(code >= range);
            code -= range & one;
            result = (result << 1) - one;
            Normalize();
        }
        return result;
    }

    unsigned Literal(uint16_t* probs) {
        unsigned symbol = 1;
        for (int i = 0; i < 8; ++i) TreeBit(probs[symbol], symbol);
        return symbol & 0xFF;
    }

    // After a match a literal is coded against the byte at the last
    // distance: while their bits agree, the probabilities at 0x100 (match
    // bit 0) or 0x200 (match bit 1) are used, from the first difference on
    // the plain ones at 0. `offset` is 0x100 until that difference.
    unsigned MatchedLiteral(uint16_t* probs, unsigned matchByte) {
        unsigned symbol = 1, offset = 0x100;
        for (int i = 0; i < 8; ++i) {
            matchByte <<= 1;
            const unsigned matchBit = matchByte & offset;
            TreeBit(probs[offset + matchBit + symbol], symbol);
            offset &= matchBit ^ ((symbol & 1) - 1);
        }
        return symbol & 0xFF;
    }

    template <typename LengthCoder>
    unsigned Length(LengthCoder& c, unsigned posState) {
        if (!Bit(c.choice)) return Tree(c.low[posState], 3);
        if (!Bit(c.choice2)) return 8 + Tree(c.mid[posState], 3);
        return 16 + Tree(c.high, 8);
    }
};

// Copies a match of `length` bytes from `distance` back to `to`, where
// `room` bytes of the buffer are left. Far matches move eight bytes at a
// time and may write up to seven bytes past the match, inside the buffer,
// where later output overwrites them. A match may overlap what it writes:
// at distance 1 it repeats one byte, at other short distances it goes byte
// by byte.
void CopyMatch(uint8_t* to, size_t distance, size_t length, size_t room) {
    const uint8_t* from = to - distance;
    if (distance >= 8 && room >= length + 8) {
        uint8_t* const end = to + length;
        do {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
        } while (to < end);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        do {
            *to++ = *from++;
        } while (--length);
    }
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
    RangeCursor cursor;
    cursor.code = (uint32_t{input[1]} << 24) | (uint32_t{input[2]} << 16) | (uint32_t{input[3]} << 8) | input[4];
    cursor.in = input + 5;
    const uint8_t* const end = input + inputSize;
    bool ended = false;
    Status status = Status::kOk;
    if (inputSize - 5 > kMaxSymbolInput) {
        status = DecodeSymbols<false>(cursor, end - kMaxSymbolInput, outputEnd, allowEndMarker, ended);
    }
    if (status == Status::kOk && !ended) status = DecodeSymbols<true>(cursor, end, outputEnd, allowEndMarker, ended);
    consumed = static_cast<size_t>(cursor.in - input);
    return status;
}

template <bool kChecked>
Status LzmaDecoder::DecodeSymbols(RangeCursor& cursor, const uint8_t* inputLimit, size_t outputEnd,
                                  bool allowEndMarker, bool& ended) {
    RangeDecoder<kChecked> rc{cursor.range, cursor.code, cursor.in, inputLimit, false};
    Model& m = model_;
    uint8_t* const out = output_;
    size_t pos = position_;
    const size_t dictStart = dictionaryStart_;
    unsigned state = state_;
    uint32_t rep0 = reps_[0], rep1 = reps_[1], rep2 = reps_[2], rep3 = reps_[3];
    const unsigned lc = properties_.lc;
    const size_t lpMask = (size_t{1} << properties_.lp) - 1, pbMask = (size_t{1} << properties_.pb) - 1;
    Status status = Status::kOk;

    while (pos < outputEnd) {
        if (kChecked ? rc.overrun : rc.in >= inputLimit) break;
        const unsigned posState = static_cast<unsigned>(pos & pbMask);
        if (!rc.Bit(m.isMatch[state][posState])) {
            const unsigned prev = pos > dictStart ? out[pos - 1] : 0;
            uint16_t* probs = m.literal + 0x300 * (((pos & lpMask) << lc) + (prev >> (8 - lc)));
            if (state >= kLiteralStates && pos - dictStart > rep0) {
                out[pos] = static_cast<uint8_t>(rc.MatchedLiteral(probs, out[pos - rep0 - 1]));
            } else {
                out[pos] = static_cast<uint8_t>(rc.Literal(probs));
            }
            ++pos;
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }
        unsigned len;
        if (!rc.Bit(m.isRep[state])) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            len = rc.Length(m.length, posState);
            state = state < kLiteralStates ? 7 : 10;
            const unsigned lenState = len < 3 ? len : 3;
            const unsigned slot = rc.Tree(m.distSlot[lenState], 6);
            if (slot < 4) {
                rep0 = slot;
            } else {
                const int direct = static_cast<int>(slot >> 1) - 1;
                uint32_t dist = (2 | (slot & 1)) << direct;
                if (slot < 14) {
                    dist += rc.ReverseTree(m.distSpecial + dist - slot, direct);
                } else {
                    dist += rc.DirectBits(direct - 4) << 4;
                    dist += rc.ReverseTree(m.align, 4);
                }
                rep0 = dist;
            }
            if (rep0 == kEndMarker) {
                if (allowEndMarker) {
                    ended = true;
                } else {
                    status = Status::kDataError;
                }
                break;
            }
        } else {
            if (!rc.Bit(m.isRepG0[state])) {
                if (!rc.Bit(m.isRep0Long[state][posState])) {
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
                if (!rc.Bit(m.isRepG1[state])) {
                    dist = rep1;
                } else {
                    if (!rc.Bit(m.isRepG2[state])) {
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
            len = rc.Length(m.repLength, posState);
            state = state < kLiteralStates ? 8 : 11;
        }
        len += 2;
        if (pos - dictStart <= rep0 || len > outputEnd - pos) {
            status = Status::kDataError;
            break;
        }
        CopyMatch(out + pos, size_t{rep0} + 1, len, outputSize_ - pos);
        pos += len;
    }

    position_ = pos;
    state_ = state;
    reps_[0] = rep0;
    reps_[1] = rep1;
    reps_[2] = rep2;
    reps_[3] = rep3;
    cursor.range = rc.range;
    cursor.code = rc.code;
    cursor.in = rc.in;
    if (rc.overrun) return Status::kReadError;
    return status;
}

}  // namespace sevenzip
