#pragma once
// Little-endian reader and writer for the wire formats. Fields are named reads and writes over a
// byte buffer; nothing casts a pointer onto a packed struct.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/TextCodec.h"

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    ByteReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data), size) {}

    // Every read checks the bounds first: a read past the end copies nothing, leaves the output and
    // the position as they were, marks the reader failed and returns false.
    bool readU8(std::uint8_t& v) { return readInt(v); }
    bool readI8(std::int8_t& v) { return readInt(v); }
    bool readU16(std::uint16_t& v) { return readInt(v); }
    bool readI16(std::int16_t& v) { return readInt(v); }
    bool readU32(std::uint32_t& v) { return readInt(v); }
    bool readI32(std::int32_t& v) { return readInt(v); }
    bool readU64(std::uint64_t& v) { return readInt(v); }
    bool readI64(std::int64_t& v) { return readInt(v); }
    bool readF32(float& v);
    bool readF64(double& v);
    bool readBytes(std::span<std::uint8_t> out);
    // The next `width` bytes as they are (a fixed-width text field before decoding).
    bool readFixed(std::size_t width, std::string_view& out);
    bool skip(std::size_t count);
    bool seek(std::size_t position);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t size() const { return data_.size(); }
    // False once any read, skip or seek has failed.
    bool ok() const { return ok_; }

private:
    template <typename T>
    bool readInt(T& v) {
        static_assert(std::is_integral_v<T>);
        if (!has(sizeof(T))) {
            return false;
        }
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(data_[pos_ + i])
                                                      << (8 * i));
        }
        pos_ += sizeof(T);
        v = static_cast<T>(u);
        return true;
    }
    // Inline: every field read starts here.
    bool has(std::size_t count) {
        if (count > data_.size() - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(&out) {}

    void putU8(std::uint8_t v) { putInt(v); }
    void putI8(std::int8_t v) { putInt(v); }
    void putU16(std::uint16_t v) { putInt(v); }
    void putI16(std::int16_t v) { putInt(v); }
    void putU32(std::uint32_t v) { putInt(v); }
    void putI32(std::int32_t v) { putInt(v); }
    void putU64(std::uint64_t v) { putInt(v); }
    void putI64(std::int64_t v) { putInt(v); }
    void putF32(float v) { putInt(std::bit_cast<std::uint32_t>(v)); }
    void putF64(double v) { putInt(std::bit_cast<std::uint64_t>(v)); }
    void putBytes(std::span<const std::uint8_t> bytes);
    void putBytes(std::string_view bytes);
    // A text in a field of exactly `width` bytes: zero-padded, or cut at the last whole character
    // of `encoding` that fits, so a long text never shifts the fields after it.
    void putFixedText(std::string_view text, std::size_t width, TextEncoding encoding = TextEncoding::Utf8);
    void putZeros(std::size_t count);

    std::vector<std::uint8_t>& bytes() { return *out_; }
    std::size_t size() const { return out_->size(); }

private:
    template <typename T>
    void putInt(T v) {
        static_assert(std::is_integral_v<T>);
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out_->push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        }
    }

    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>* out_ = &own_;
};
