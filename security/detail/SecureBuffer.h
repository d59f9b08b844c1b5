#pragma once
// A zero-filled work area that is wiped before its memory goes back: work areas hold plain text
// and key material.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class SecureBuffer {
public:
    explicit SecureBuffer(std::size_t size) : bytes_(size, 0) {}
    ~SecureBuffer() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }

private:
    std::vector<std::uint8_t> bytes_;
};
