#include "trade/TradeBodyCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "trade/Des.h"

namespace {

Des3Key g_processKey{};

// Schedules per thread: the key is shared, but a second thread must never see half-built schedules.
struct Schedules {
    DesKeySchedule first;
    DesKeySchedule second;
    DesKeySchedule third;
};
thread_local Schedules t_schedules;

void cryptBlock24(const Schedules& s, const std::uint8_t* in, std::uint8_t* out) {
    std::uint8_t b[24];
    std::memcpy(b, in, 24);
    // Between the passes the right half of each DES block trades places with the left half of the
    // next, so the three blocks mix.
    auto exchange = [&b] {
        std::uint8_t t[4];
        std::memcpy(t, b + 4, 4);
        std::memcpy(b + 4, b + 8, 4);
        std::memcpy(b + 8, t, 4);
        std::memcpy(t, b + 12, 4);
        std::memcpy(b + 12, b + 16, 4);
        std::memcpy(b + 16, t, 4);
    };
    for (const DesKeySchedule* ks : {&s.first, &s.second, &s.third}) {
        desCryptBlock(*ks, b, b);
        desCryptBlock(*ks, b + 8, b + 8);
        desCryptBlock(*ks, b + 16, b + 16);
        if (ks != &s.third) {
            exchange();
        }
    }
    std::memcpy(out, b, 24);
}

void buildSchedules(const Des3Key& key, int mode, Schedules& s) {
    if (mode == 0) {
        desKeySetup(key.data(), DesMode::Encrypt, s.first);
        desKeySetup(key.data() + 8, DesMode::Decrypt, s.second);
        desKeySetup(key.data() + 16, DesMode::Encrypt, s.third);
    } else {
        desKeySetup(key.data() + 16, DesMode::Decrypt, s.first);
        desKeySetup(key.data() + 8, DesMode::Encrypt, s.second);
        desKeySetup(key.data(), DesMode::Decrypt, s.third);
    }
}

}  // namespace

void des3_set_schedules(const Des3Key& key, int mode) {
    buildSchedules(key, mode, t_schedules);
}

void des3_crypt_block24(const std::uint8_t* in24, std::uint8_t* out24) {
    cryptBlock24(t_schedules, in24, out24);
}

void des3_make_key(char* phrase, Des3Key& key) {
    // The derivation has schedules of its own, so the current ones stay as they were.
    Schedules own;
    buildSchedules(kD3desDefaultKey, 0, own);
    key = kD3desDefaultKey;
    std::size_t pos = 0;
    do {
        for (std::size_t i = 0; i < key.size() && phrase[pos] != '\0'; ++i, ++pos) {
            key[i] ^= static_cast<std::uint8_t>(phrase[pos] & 0x7F);
            phrase[pos] = '\0';
        }
        cryptBlock24(own, key.data(), key.data());
    } while (phrase[pos] != '\0');
}

void des3_set_key_from_phrase(std::string_view phrase) {
    phrase = phrase.substr(0, phrase.find('\0'));
    std::vector<char> copy(phrase.begin(), phrase.end());
    copy.push_back('\0');
    des3_make_key(copy.data(), g_processKey);
}

const Des3Key& des3_process_key() {
    return g_processKey;
}

void des3_crypt_buffer(int mode, std::uint8_t* buffer, std::size_t length) {
    des3_set_schedules(g_processKey, mode);
    // Callers pad to whole blocks; a ragged tail is left as it is rather than read past the end.
    for (std::size_t offset = 0; offset + 24 <= length; offset += 24) {
        des3_crypt_block24(buffer + offset, buffer + offset);
    }
}

void des3_encrypt_buffer(std::uint8_t* buffer, std::size_t length) {
    des3_crypt_buffer(0, buffer, length);
}

void des3_decrypt_buffer(std::uint8_t* buffer, std::size_t length) {
    des3_crypt_buffer(1, buffer, length);
}

int zlib_inflate_auto(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out,
                      std::size_t& outLength) {
    z_stream stream{};
    // 15 + 32: a zlib or a gzip header is detected from the data.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        return -1;
    }
    // The whole input and the whole output room at once: zlib never writes past the room it is
    // given, so the bound holds whatever the stream says, and a call costs one pass, not one per byte.
    // Both are offered in pieces of at most 1 GiB, as the stream's counters are 32-bit.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t consumed = 0;
    std::size_t produced = 0;
    int result = 0;
    while (produced < outLength && consumed < inLength) {
        stream.next_in = const_cast<Bytef*>(in + consumed);
        stream.avail_in = static_cast<uInt>(std::min(inLength - consumed, kPiece));
        stream.next_out = out + produced;
        stream.avail_out = static_cast<uInt>(std::min(outLength - produced, kPiece));
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        produced += outBefore - stream.avail_out;
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc != Z_OK) {
            result = -1;
            break;
        }
    }
    if (inflateEnd(&stream) != Z_OK || result != 0) {
        return -1;
    }
    outLength = produced;
    return 0;
}
