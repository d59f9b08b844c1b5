/*
 * Turns text into percent escapes and bytes into Base64, and back, in one pass over the input with
 * an index that counts what has been written. The bounded routines compare that index with n
 * before they store a byte or the terminator, and give -1 once it has reached n. Both percent
 * decoders run through decodePercent, and base64_decode_terminated wraps base64_decode. The lookup
 * tables are constants, so calls share no changing state.
 */
#include "runtime/UrlBase64.h"

#include <array>
#include <cstring>

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNoValue = -1;

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return kNoValue;
}

// Entries start as kNoValue because 0 is a real value, that of 'A'. With 256 entries, any unsigned
// char can index the table without a range check.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table) {
        v = kNoValue;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
    }
    return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

// Decodes one escape at `text`, or gives kNoValue when `text` does not start one. The second
// digit is looked at only when the first is a digit, so a "%" near the end never reads past it.
int escapeAt(const unsigned char* text) {
    if (text[0] != '%') {
        return kNoValue;
    }
    const int high = hexValue(text[1]);
    if (high == kNoValue) {
        return kNoValue;
    }
    const int low = hexValue(text[2]);
    return low == kNoValue ? kNoValue : high * 16 + low;
}

// Shared by the bounded and the in-place decoder; `n` below 0 means unbounded.
int decodePercent(const char* source, char* output, int n) {
    const auto* in = reinterpret_cast<const unsigned char*>(source);
    int read = 0;
    int written = 0;
    while (in[read] != '\0') {
        if (n >= 0 && written >= n) {
            return -1;
        }
        // An escape consumes three bytes and yields one, so `written` never passes `read` and
        // decoding in place does not overwrite unread input. "a%4Ab" gives 'a', then 4 * 16 + 10 =
        // 74, which is 'J', then 'b'.
        const int escaped = escapeAt(in + read);
        if (escaped != kNoValue) {
            output[written++] = static_cast<char>(escaped);
            read += 3;
        } else {
            output[written++] = static_cast<char>(in[read++]);
        }
    }
    if (n >= 0 && written >= n) {
        return -1;
    }
    output[written] = '\0';
    return written;
}

}  // namespace

int url_encode(const char* source, char* output, int n) {
    const auto* in = reinterpret_cast<const unsigned char*>(source);
    int written = 0;
    for (; *in != '\0'; ++in) {
        if (isAsciiAlnum(*in)) {
            if (written >= n) {
                return -1;
            }
            output[written++] = static_cast<char>(*in);
        } else {
            // An escape fills positions written to written + 2, so the last must be below n. A
            // lone "/" needs n = 4; with n = 3 it passes here but finds no room for the
            // terminator.
            if (written + 2 >= n) {
                return -1;
            }
            output[written++] = '%';
            output[written++] = kUpperHex[*in >> 4];
            output[written++] = kUpperHex[*in & 0x0F];
        }
    }
    if (written >= n) {
        return -1;
    }
    output[written] = '\0';
    return written;
}

std::string url_encode_text(const std::string& text) {
    // Three bytes out for every byte in, and the terminator.
    std::string encoded(text.size() * 3 + 1, '\0');
    // Cuts off the terminator and the unused tail: "a b" gets 10 bytes, url_encode returns 5, and
    // "a%20b" stays.
    encoded.resize(
        static_cast<std::size_t>(url_encode(text.c_str(), encoded.data(), static_cast<int>(encoded.size()))));
    return encoded;
}

int url_decode(const char* source, char* output, int n) {
    // decodePercent takes a negative n as unbounded, so it has to be refused here.
    if (n < 0) {
        return -1;
    }
    return decodePercent(source, output, n);
}

char* url_decode_in_place(char* text) {
    decodePercent(text, text, -1);
    return text;
}

int base64_encode(const void* source, int length, char* output, int n) {
    if (n < 0) {
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    // Filling before the null test leaves an empty text for a null source.
    std::memset(output, 0, static_cast<std::size_t>(n));
    if (source == nullptr) {
        return 0;
    }
    if (length < 0) {
        length = static_cast<int>(std::strlen(static_cast<const char*>(source)));
    }
    const auto* in = static_cast<const unsigned char*>(source);
    int written = 0;
    auto put = [&](char c) {
        if (written >= n) {
            return false;
        }
        output[written++] = c;
        return true;
    };
    for (int i = 0; i < length; i += 3) {
        const int left = length - i;
        // Three bytes form 24 bits, read as four 6-bit values from the top. Missing bytes count as
        // 0 and their characters become "=": the single byte 0x41 gives 0x410000, values 16 and
        // 16, so "QQ==".
        const unsigned group = (unsigned{in[i]} << 16) | (left > 1 ? unsigned{in[i + 1]} << 8 : 0u) |
                               (left > 2 ? unsigned{in[i + 2]} : 0u);
        if (!put(kBase64Alphabet[(group >> 18) & 63]) || !put(kBase64Alphabet[(group >> 12) & 63]) ||
            !put(left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=') ||
            !put(left > 2 ? kBase64Alphabet[group & 63] : '=')) {
            return -1;
        }
    }
    if (written >= n) {
        return -1;
    }
    output[written] = '\0';
    return written;
}

int base64_decode(const char* source, void* output, int n) {
    if (n < 0) {
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(output);
    std::memset(out, 0, static_cast<std::size_t>(n));
    if (source == nullptr) {
        return 0;
    }
    unsigned accumulator = 0;
    int bits = 0;
    int written = 0;
    for (const auto* in = reinterpret_cast<const unsigned char*>(source); *in != '\0'; ++in) {
        const int value = kDecodeTable[*in];
        if (value == kNoValue) {
            continue;
        }
        // `bits` counts the bits not yet output, at most 6 between characters. For "QUI=", 16 and
        // 20 make 12 bits and 1044 >> 4 = 65; with 8 added, 10 bits are pending and a shift by 2
        // leaves 66 in the low byte, so the result is "AB".
        accumulator = ((accumulator << 6) | static_cast<unsigned>(value)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            if (written >= n) {
                return -1;
            }
            bits -= 8;
            out[written++] = static_cast<unsigned char>(accumulator >> bits);
        }
    }
    if (written >= n) {
        return -1;
    }
    out[written] = 0;
    return written;
}

int base64_decode_terminated(const char* source, void* output, int n) {
    const int count = base64_decode(source, output, n);
    if (count < 0) {
        return count;
    }
    // For n = 0 base64_decode returns 0 without touching the output, and this test then prevents
    // the store below.
    if (count >= n) {
        return -1;
    }
    static_cast<unsigned char*>(output)[count] = 0;
    return count;
}
