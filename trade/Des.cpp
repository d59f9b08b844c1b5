/*
 * Turns one 8-byte block into another under a prepared key schedule. desKeySetup derives sixteen
 * round keys and stores them in the order desCryptBlock walks them, so the direction lies wholly
 * in the schedule and the block routine is the same for both. A schedule must be set up before a
 * block is run through it, and again when the key or the direction changes. The lookup tables are
 * built on the first block and only read afterwards; nothing else is kept between calls.
 */
#include "trade/Des.h"

#include <bit>

// DES as published in FIPS 46: the tables below are the standard's, bit positions counted from 1 at
// the most significant bit. They are expanded once into byte-wise lookup tables.

namespace {

constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// The first 28 entries fill C and the last 28 fill D. Positions 8, 16 and so on to 64 do not
// occur, which is why the parity bits have no effect.
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                   35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                   46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, a full turn of each half.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of sixteen laid end to end, hence the index row * 16 + col below.
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Position 1 is the top bit (shift 63) and position 64 the lowest (shift 0). Positions outside 1
// to 64 would shift out of range.
constexpr std::uint64_t bit64(int position) {
    return std::uint64_t{1} << (64 - position);
}
constexpr std::uint32_t bit32(int position) {
    return std::uint32_t{1} << (32 - position);
}

// A permutation moves each bit independently of the others, so the result for a block is the OR of
// the results for its eight bytes. That lets eight lookups replace a loop over 64 bits.
struct Tables {
    std::uint64_t ip[8][256];  // initial permutation of one input byte at each position
    std::uint64_t fp[8][256];  // final permutation likewise
    std::uint32_t sp[8][64];   // S-box i on a 6-bit group, followed by P

    Tables() {
        std::uint8_t fpPos[64];
        for (int i = 0; i < 64; ++i) {
            // Inverts kIp: its first entry is 58, so fpPos[57] becomes 1 and the final permutation
            // puts bit 1 back at position 58.
            fpPos[kIp[i] - 1] = static_cast<std::uint8_t>(i + 1);
        }
        for (int byte = 0; byte < 8; ++byte) {
            for (int v = 0; v < 256; ++v) {
                std::uint64_t in = static_cast<std::uint64_t>(v) << (8 * (7 - byte));
                ip[byte][v] = permute64(in, kIp);
                fp[byte][v] = permute64(in, fpPos);
            }
        }
        for (int box = 0; box < 8; ++box) {
            for (int x = 0; x < 64; ++x) {
                // The outer two bits of the group choose the row and the middle four the column.
                // For x = 45 (101101) the row is 3 and the column 6, which is entry 54 of the box.
                const int row = ((x >> 4) & 2) | (x & 1);
                const int col = (x >> 1) & 0xF;
                // Box 0 lands in the top four bits and box 7 in the lowest four, the places P
                // expects.
                const std::uint32_t s = static_cast<std::uint32_t>(kS[box][row * 16 + col]) << (28 - 4 * box);
                std::uint32_t out = 0;
                for (int k = 0; k < 32; ++k) {
                    if (s & bit32(kP[k])) {
                        out |= bit32(k + 1);
                    }
                }
                sp[box][x] = out;
            }
        }
    }

    // Output position i + 1 takes the input bit numbered table[i]: under kIp output bit 1 is input
    // bit 58.
    static std::uint64_t permute64(std::uint64_t in, const std::uint8_t* table) {
        std::uint64_t out = 0;
        for (int i = 0; i < 64; ++i) {
            if (in & bit64(table[i])) {
                out |= bit64(i + 1);
            }
        }
        return out;
    }
};

const Tables& tables() {
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static const Tables t;
    return t;
}

}  // namespace

void desKeySetup(const std::uint8_t* key8, DesMode mode, DesKeySchedule& schedule) {
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | key8[i];
    }
    // C and D as 28-bit halves in the low bits.
    std::uint32_t c = 0;
    std::uint32_t d = 0;
    for (int i = 0; i < 28; ++i) {
        c = (c << 1) | ((key & bit64(kPc1[i])) ? 1U : 0U);
        d = (d << 1) | ((key & bit64(kPc1[28 + i])) ? 1U : 0U);
    }
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // A rotation within 28 bits: the top bit comes back at the bottom, and the mask drops
            // what moved past bit 28. 0x8000000 becomes 1. The halves carry over from round to
            // round, so the shifts accumulate.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        const std::uint64_t cd = (static_cast<std::uint64_t>(c) << 28) | d;  // bit 1 of CD is bit 55 here
        // For Decrypt the first round's key goes to slot 15 and the last one's to slot 0.
        auto& out = schedule.rounds[mode == DesMode::Encrypt ? round : 15 - round];
        for (int group = 0; group < 8; ++group) {
            std::uint8_t g = 0;
            for (int k = 0; k < 6; ++k) {
                const int position = kPc2[group * 6 + k];
                // Position 1 of CD is at shift 55, so position 14, the first in kPc2, is at shift
                // 42.
                g = static_cast<std::uint8_t>((g << 1) | ((cd >> (56 - position)) & 1));
            }
            out[group] = g;
        }
    }
}

void desCryptBlock(const DesKeySchedule& schedule, const std::uint8_t* in8, std::uint8_t* out8) {
    const Tables& t = tables();
    std::uint64_t block = 0;
    for (int i = 0; i < 8; ++i) {
        block |= t.ip[i][in8[i]];
    }
    std::uint32_t left = static_cast<std::uint32_t>(block >> 32);
    std::uint32_t right = static_cast<std::uint32_t>(block);
    for (const auto& keys : schedule.rounds) {
        // The expansion E takes six bits starting one bit before each 4-bit group, wrapping around.
        std::uint32_t f = 0;
        for (int group = 0; group < 8; ++group) {
            // Group 0 rotates by 31, which brings bit 32 to the top with bits 1 to 5 behind it.
            // Group 1 rotates by 3 and takes bits 4 to 9; group 7 rotates by 27 and takes bits 28
            // to 32 and then bit 1.
            const std::uint32_t e = (std::rotl(right, (4 * group + 31) % 32) >> 26) & 0x3F;
            f ^= t.sp[group][e ^ keys[group]];
        }
        const std::uint32_t next = left ^ f;
        left = right;
        right = next;
    }
    // The halves are exchanged once more before the final permutation.
    const std::uint64_t pre = (static_cast<std::uint64_t>(right) << 32) | left;
    std::uint64_t out = 0;
    for (int i = 0; i < 8; ++i) {
        out |= t.fp[i][(pre >> (8 * (7 - i))) & 0xFF];
    }
    for (int i = 0; i < 8; ++i) {
        // Written only after the whole input has been read, which is what lets in8 and out8 be the
        // same bytes.
        out8[i] = static_cast<std::uint8_t>(out >> (8 * (7 - i)));
    }
}
