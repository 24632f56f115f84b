/*
 * Implements AES-256 block encryption and decryption. The constructor expands the 32-byte key into
 * fifteen 16-byte round keys, and EncryptBlock and DecryptBlock run fourteen rounds over a 16-byte
 * state using shared S-box tables that are built on first use. Each block call copies its input
 * into a local state first, so in and out may be the same buffer.
 */
#include "core/aes256.h"

#include <cstring>

namespace core {
namespace {

// Tables are computed once from the field arithmetic rather than typed in.
struct SBoxes {
    uint8_t forward[256];
    uint8_t inverse[256];
    // p visits every nonzero byte once while q is kept as its multiplicative inverse, and
    // forward[p] is the affine transform of q. Zero has no inverse, so it is set after the loop.
    SBoxes() {
        uint8_t p = 1, q = 1;
        do {
            p = static_cast<uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0));
            q ^= static_cast<uint8_t>(q << 1);
            q ^= static_cast<uint8_t>(q << 2);
            q ^= static_cast<uint8_t>(q << 4);
            if (q & 0x80) q ^= 0x09;
            uint8_t x = static_cast<uint8_t>(q ^ Rotl(q, 1) ^ Rotl(q, 2) ^ Rotl(q, 3) ^ Rotl(q, 4));
            forward[p] = static_cast<uint8_t>(x ^ 0x63);
        } while (p != 1);
        forward[0] = 0x63;
        // inverse is filled by reversing forward, which works because forward is a permutation of
        // all 256 bytes.
        for (int i = 0; i < 256; ++i) inverse[forward[i]] = static_cast<uint8_t>(i);
    }
    static uint8_t Rotl(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }
};

const SBoxes& Boxes() {
    // A function-local static, so the tables are built once on first use, and C++ makes that
    // initialisation thread-safe.
    static const SBoxes boxes;
    return boxes;
}

uint8_t Xtime(uint8_t v) { return static_cast<uint8_t>((v << 1) ^ ((v & 0x80) ? 0x1B : 0)); }

// Multiplies in GF(2^8) by shift and add: each set bit of b adds the current a, and a doubles
// through Xtime at every step, so Mul(a, 3) = a ^ Xtime(a).
uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return r;
}

void AddRoundKey(uint8_t s[16], const uint8_t* k) {
    for (int i = 0; i < 16; ++i) s[i] ^= k[i];
}

void SubBytes(uint8_t s[16], const uint8_t box[256]) {
    for (int i = 0; i < 16; ++i) s[i] = box[s[i]];
}

// State is column-major: byte (row r, column c) at s[4*c + r].
void ShiftRows(uint8_t s[16], bool inverse) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            // Row r moves left by r columns when encrypting and right when decrypting: in row 1,
            // column 0 takes column 1 going forward and column 3 in reverse.
            int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            t[4 * c + r] = s[4 * from + r];
        }
    std::memcpy(s, t, 16);
}

void MixColumns(uint8_t s[16], bool inverse) {
    static const uint8_t fwd[4] = {2, 3, 1, 1};
    static const uint8_t inv[4] = {14, 11, 13, 9};
    const uint8_t* m = inverse ? inv : fwd;
    for (int c = 0; c < 4; ++c) {
        uint8_t* col = s + 4 * c;
        uint8_t t[4];
        for (int r = 0; r < 4; ++r)
            t[r] = static_cast<uint8_t>(Mul(col[0], m[(4 - r) % 4]) ^ Mul(col[1], m[(5 - r) % 4]) ^
                                        Mul(col[2], m[(6 - r) % 4]) ^ Mul(col[3], m[(7 - r) % 4]));
        std::memcpy(col, t, 4);
    }
}

}  // namespace

Aes256::Aes256(const uint8_t key[32]) {
    const uint8_t* box = Boxes().forward;
    std::memcpy(roundKeys_, key, 32);
    uint8_t rcon = 1;
    // Words 0 to 7 are the key itself; each later word i is word i-8 XOR a transformed word i-1,
    // up to 60 words for 15 round keys.
    for (int i = 8; i < 4 * (kRounds + 1); ++i) {
        uint8_t t[4];
        std::memcpy(t, roundKeys_ + 4 * (i - 1), 4);
        // Every eighth word is rotated, substituted and XORed with the round constant, which
        // doubles each time; words at position 4 of each eight are only substituted.
        if (i % 8 == 0) {
            uint8_t first = t[0];
            t[0] = static_cast<uint8_t>(box[t[1]] ^ rcon);
            t[1] = box[t[2]];
            t[2] = box[t[3]];
            t[3] = box[first];
            rcon = Xtime(rcon);
        } else if (i % 8 == 4) {
            for (auto& b : t) b = box[b];
        }
        for (int j = 0; j < 4; ++j) roundKeys_[4 * i + j] = roundKeys_[4 * (i - 8) + j] ^ t[j];
    }
}

void Aes256::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    AddRoundKey(s, roundKeys_);
    for (int round = 1; round <= kRounds; ++round) {
        SubBytes(s, Boxes().forward);
        ShiftRows(s, false);
        // The last round leaves out MixColumns.
        if (round != kRounds) MixColumns(s, false);
        AddRoundKey(s, roundKeys_ + 16 * round);
    }
    std::memcpy(out, s, 16);
}

void Aes256::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    AddRoundKey(s, roundKeys_ + 16 * kRounds);
    // Runs the rounds backward with the inverse steps, using round keys 13 down to 0; round 0 ends
    // after its key, without InvMixColumns.
    for (int round = kRounds - 1; round >= 0; --round) {
        ShiftRows(s, true);
        SubBytes(s, Boxes().inverse);
        AddRoundKey(s, roundKeys_ + 16 * round);
        if (round != 0) MixColumns(s, true);
    }
    std::memcpy(out, s, 16);
}

}  // namespace core
