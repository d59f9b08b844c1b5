#pragma once
// A text that must not outlive its use in memory (a password, a session pass phrase): every buffer
// it owned is overwritten with zeros when it is destroyed, assigned over or moved from. Copies made
// from view() are the caller's to wipe.

#include <cstddef>
#include <string>
#include <string_view>

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    SecretText(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    std::string_view view() const { return text_; }
    // For interfaces that take a string; a copy of it is the caller's to wipe.
    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // Zeros the whole buffer (its unused capacity too) and leaves the text empty.
    void wipe();

    friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SecretText& a, const SecretText& b) { return a.view() == b.view(); }

private:
    std::string text_;
};

// Zeros every byte of the string's buffer and empties it.
void wipeText(std::string& text);
// Overwrites the bytes with zeros in a way the optimiser keeps.
void wipeBytes(void* data, std::size_t length);
