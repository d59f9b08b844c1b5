#include "runtime/FixedText.h"

#include <bit>
#include <charconv>

namespace {

// Two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digitCount(std::uint64_t v) {
    int n = 1;
    for (; v >= 10000; v /= 10000) {
        n += 4;
    }
    return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

// Writes from the last digit back, straight into the output.
char* writeUnsigned(char* out, std::uint64_t v) {
    char* end = out + digitCount(v);
    char* p = end;
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        p -= 2;
        p[0] = kDigitPairs[pair];
        p[1] = kDigitPairs[pair + 1];
    }
    if (v >= 10) {
        p[-2] = kDigitPairs[v * 2];
        p[-1] = kDigitPairs[v * 2 + 1];
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}

}  // namespace

// A finite float is m * 2^e with m below 2^24, so v * 10^6 = m * 15625 * 2^(e + 6) exactly: an
// integer of at most 38 bits shifted. Rounding that shift half to even gives printf's digits; values
// too large for 64 bits of millionths (above about 1.8e13) and inf or nan take the library's path.
char* writeFixed6(char* out, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const int biased = static_cast<int>(bits >> 23 & 0xFF);
    std::uint64_t mantissa = bits & 0x7FFFFF;
    int exponent;
    if (biased == 0) {
        exponent = -149;
    } else {
        mantissa |= 0x800000;
        exponent = biased - 150;
    }
    const int shift = exponent + 6;
    if (biased == 0xFF || shift > 25) {
        return std::to_chars(out, out + kFixedTextMax, static_cast<double>(v), std::chars_format::fixed, 6)
            .ptr;
    }
    std::uint64_t millionths = mantissa * 15625;
    if (shift >= 0) {
        millionths <<= shift;
    } else if (shift > -64) {
        const int k = -shift;
        const std::uint64_t rest = millionths & ((std::uint64_t{1} << k) - 1);
        const std::uint64_t half = std::uint64_t{1} << (k - 1);
        millionths >>= k;
        if (rest > half || (rest == half && (millionths & 1))) {
            ++millionths;
        }
    } else {
        millionths = 0;  // below 2^-64 millionths: far under half of the last decimal
    }
    if (bits >> 31) {
        *out++ = '-';
    }
    const std::uint64_t whole = millionths / 1000000;
    if (whole < 100) {
        // Most prices: one or two integer digits.
        if (whole >= 10) {
            *out++ = kDigitPairs[whole * 2];
        }
        *out++ = kDigitPairs[whole * 2 + 1];
    } else {
        out = writeUnsigned(out, whole);
    }
    *out++ = '.';
    auto fraction = static_cast<std::uint32_t>(millionths % 1000000);
    for (int i = 2; i >= 0; --i) {
        const std::uint32_t pair = fraction % 100 * 2;
        out[2 * i] = kDigitPairs[pair];
        out[2 * i + 1] = kDigitPairs[pair + 1];
        fraction /= 100;
    }
    return out + 6;
}

char* writeDecimal(char* out, std::int32_t v) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(v);
    if (v < 0) {
        *out++ = '-';
        magnitude = 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
    return writeUnsigned(out, magnitude);
}
