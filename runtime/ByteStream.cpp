/*
 * Holds the reads and writes that are not plain integer fields. Floats go through the integer
 * reads and so share their byte order and bounds check; the other sized reads ask has() before
 * they move pos_. The writer's functions append to the vector behind out_.
 */
#include "runtime/ByteStream.h"

#include <algorithm>
#include <cstring>

bool ByteReader::readF32(float& v) {
    std::uint32_t bits = 0;
    if (!readU32(bits)) {
        return false;
    }
    v = std::bit_cast<float>(bits);
    return true;
}

bool ByteReader::readF64(double& v) {
    std::uint64_t bits = 0;
    if (!readU64(bits)) {
        return false;
    }
    v = std::bit_cast<double>(bits);
    return true;
}

bool ByteReader::readBytes(std::span<std::uint8_t> out) {
    if (!has(out.size())) {
        return false;
    }
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
    pos_ += out.size();
    return true;
}

// The view points into the reader's bytes without a copy, so it must not outlive them; NULs and
// padding stay in it.
bool ByteReader::readFixed(std::size_t width, std::string_view& out) {
    if (!has(width)) {
        return false;
    }
    out = std::string_view(reinterpret_cast<const char*>(data_.data()) + pos_, width);
    pos_ += width;
    return true;
}

bool ByteReader::skip(std::size_t count) {
    if (!has(count)) {
        return false;
    }
    pos_ += count;
    return true;
}

// The position just past the last byte is allowed. A good seek does not clear an earlier failure
// from ok().
bool ByteReader::seek(std::size_t position) {
    if (position > data_.size()) {
        ok_ = false;
        return false;
    }
    pos_ = position;
    return true;
}

void ByteWriter::putBytes(std::span<const std::uint8_t> bytes) {
    out_->insert(out_->end(), bytes.begin(), bytes.end());
}

void ByteWriter::putBytes(std::string_view bytes) {
    out_->insert(out_->end(), bytes.begin(), bytes.end());
}

void ByteWriter::putFixedText(std::string_view text, std::size_t width, TextEncoding encoding) {
    const std::size_t kept = wholeCharPrefix(text, width, encoding);
    putBytes(text.substr(0, kept));
    // Both sizes are unsigned, so kept must not exceed width.
    putZeros(width - kept);
}

void ByteWriter::putZeros(std::size_t count) {
    out_->insert(out_->end(), count, 0);
}
