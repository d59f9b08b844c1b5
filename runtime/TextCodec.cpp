#include "runtime/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "runtime/detail/Gb18030Table.h"

namespace {

constexpr std::string_view kGbReplacement = "\x84\x31\xA4\x37";

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One conversion descriptor per direction and thread: iconv_t is not safe to share.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::string convert(std::string_view in, std::string_view replacement) {
        std::string out;
        if (!valid()) {
            // No converter in this C library: keep ASCII, replace the rest.
            for (char c : in) {
                out += static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : replacement;
            }
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t produced = 0;
        while (srcLeft > 0) {
            char* dst = out.data() + produced;
            std::size_t dstLeft = out.size() - produced;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            produced = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ: a byte that starts no valid character; skip just that byte so what follows
            // is still read. EINVAL: a character cut off by the end of the input.
            out.resize(std::max(out.size(), produced + replacement.size() + srcLeft * 2 + 8));
            out.replace(produced, replacement.size(), replacement);
            produced += replacement.size();
            if (errno == EINVAL) {
                break;
            }
            ++src;
            --srcLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(produced);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

namespace {

char* putUtf8(char* out, std::uint32_t cp) {
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | cp >> 6);
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return out + 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | cp >> 12);
        out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return out + 3;
    }
    out[0] = static_cast<char>(0xF0 | cp >> 18);
    out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return out + 4;
}

char* putReplacement(char* out) {
    out[0] = '\xEF';
    out[1] = '\xBF';
    out[2] = '\xBD';
    return out + 3;
}

std::uint32_t fourByteCodePoint(std::uint32_t index) {
    using gb18030_table::kFourByteRuns;
    const auto* end = kFourByteRuns + gb18030_table::kFourByteRunCount;
    const auto* run = std::upper_bound(kFourByteRuns, end, index,
                                       [](std::uint32_t i, const auto& r) { return i < r.first; });
    if (run == kFourByteRuns) {
        return 0;
    }
    --run;
    return index - run->first < run->count ? run->codePoint + (index - run->first) : 0;
}

// Decodes in one pass, checking each character as it goes. A byte that starts no valid character
// becomes U+FFFD and reading goes on at the next byte; a character cut off by the end of the text
// becomes one U+FFFD and ends it. (The C library's converter behaves alike, and the tables come
// from it.) Every input byte gives at most three output bytes, so `out` needs 3 * size.
char* decodeGb18030(const unsigned char* p, std::size_t size, char* out) {
    const unsigned char* end = p + size;
    while (p < end) {
        // ASCII eight bytes at a time while there is no high bit among them.
        std::uint64_t word;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
            std::memcpy(out, &word, 8);
            p += 8;
            out += 8;
        }
        if (p == end) {
            break;
        }
        if (*p < 0x80) {
            *out++ = static_cast<char>(*p++);
            continue;
        }
        const unsigned lead = *p;
        if (lead == 0x80 || lead == 0xFF) {
            out = putReplacement(out);
            ++p;
            continue;
        }
        if (end - p < 2) {
            out = putReplacement(out);
            break;
        }
        const unsigned second = p[1];
        std::uint32_t cp = 0;
        std::size_t length = 2;
        if (second >= 0x30 && second <= 0x39) {
            if (end - p < 4) {
                out = putReplacement(out);
                break;
            }
            length = 4;
            if (p[2] >= 0x81 && p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39) {
                cp = fourByteCodePoint((lead - 0x81) * 12600 + (second - 0x30) * 1260 + (p[2] - 0x81u) * 10 +
                                       (p[3] - 0x30u));
            }
        } else if (second >= 0x40 && second <= 0xFE && second != 0x7F) {
            cp = gb18030_table::kTwoByte[(lead - 0x81) * gb18030_table::kTwoByteTrails + second - 0x40 -
                                         (second > 0x7F ? 1 : 0)];
        }
        if (cp == 0) {
            out = putReplacement(out);
            ++p;
            continue;
        }
        out = putUtf8(out, cp);
        p += length;
    }
    return out;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    char buf[4];
    out.append(buf, putUtf8(buf, cp));
}

std::string gb18030ToUtf8(std::string_view gb) {
    std::string out(gb.size() * 3, '\0');
    char* end = decodeGb18030(reinterpret_cast<const unsigned char*>(gb.data()), gb.size(), out.data());
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

void decodeGbFieldInto(std::string_view field, std::string& out) {
    field = field.substr(0, field.find('\0'));
    // Reply fields are short: decode on the stack and copy once.
    char buf[3 * 64];
    if (field.size() > 64) {
        out = gb18030ToUtf8(field);
        return;
    }
    out.assign(buf, decodeGb18030(reinterpret_cast<const unsigned char*>(field.data()), field.size(), buf));
}

std::string utf8ToGb18030(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    thread_local Converter converter("GB18030", "UTF-8");
    return converter.convert(utf8, kGbReplacement);
}

std::string decodeGbField(std::string_view field) {
    return gb18030ToUtf8(field.substr(0, field.find('\0')));
}

std::size_t wholeCharPrefix(std::string_view text, std::size_t maxBytes, TextEncoding encoding) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (encoding == TextEncoding::Utf8) {
        std::size_t end = maxBytes;
        while (end > 0 && (byte(end) & 0xC0) == 0x80) {
            --end;
        }
        return end;
    }
    // GB18030: one byte below 0x80; a lead of 0x81-0xFE starts two bytes, or four when a digit follows.
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 1;
        if (byte(i) >= 0x81 && byte(i) <= 0xFE && i + 1 < text.size()) {
            len = (byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39) ? 4 : 2;
        }
        if (i + len > maxBytes) {
            break;
        }
        i += len;
    }
    return std::min(i, maxBytes);
}

bool isReadableText(std::string_view utf8) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = byte(i);
        // The sequence's length and the smallest code point it may carry (shorter forms are invalid).
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > utf8.size()) {
            return false;
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        const bool control =
            (cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\n') || (cp >= 0x7F && cp <= 0x9F);
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        const bool privateUse = (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000;
        const bool nonCharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
        if (cp < kLeast[length] || cp > 0x10FFFF || control || surrogate || privateUse || nonCharacter ||
            cp == 0xFFFD) {
            return false;
        }
        i += length;
    }
    return true;
}
