#include "runtime/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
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

std::string gb18030ToUtf8(std::string_view gb) {
    if (isAscii(gb)) {
        return std::string(gb);
    }
    thread_local Converter converter("UTF-8", "GB18030");
    return converter.convert(gb, kUtf8Replacement);
}

std::string utf8ToGb18030(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    thread_local Converter converter("GB18030", "UTF-8");
    return converter.convert(utf8, kGbReplacement);
}

std::string decodeGbField(std::string_view field) { return gb18030ToUtf8(field.substr(0, field.find('\0'))); }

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
