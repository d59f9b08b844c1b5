#include "runtime/SecretText.h"

#include <string.h>

void wipeBytes(void* data, std::size_t length) {
    if (length > 0) {
        ::explicit_bzero(data, length);
    }
}

void wipeText(std::string& text) {
    // capacity() bytes from data() are the string's own, the short-string buffer included.
    ::explicit_bzero(text.data(), text.capacity());
    text.clear();
}

SecretText::SecretText(std::string_view text) {
    // One allocation of the final size: growing would leave copies behind in freed buffers.
    text_.reserve(text.size());
    text_.assign(text);
}

SecretText::SecretText(const SecretText& other) : SecretText(other.view()) {}

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) {
    // A short text is copied by the move, leaving its bytes in the other's buffer.
    wipeText(other.text_);
}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) {
        wipeText(text_);
        text_.reserve(other.size());
        text_.assign(other.view());
    }
    return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipeText(text_);
        text_ = std::move(other.text_);
        wipeText(other.text_);
    }
    return *this;
}

SecretText::~SecretText() {
    wipeText(text_);
}

void SecretText::wipe() {
    wipeText(text_);
}
