#include "runtime/SecretText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

bool allZero(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

// A secret short enough to live inside the object: destruction must zero the object's own bytes,
// which stay readable here because the storage is the test's.
TEST(SecretText, DestructionLeavesNoShortTextInItsStorage) {
    alignas(SecretText) unsigned char storage[sizeof(SecretText)];
    auto* secret = new (storage) SecretText("pw-1234");
    ASSERT_EQ(*secret, "pw-1234");
    secret->~SecretText();
    const std::string raw(reinterpret_cast<const char*>(storage), sizeof storage);
    EXPECT_EQ(raw.find("pw-1234"), std::string::npos);
}

TEST(SecretText, AMovedFromTextKeepsNoCopy) {
    for (const std::string& text : {std::string("short"), std::string(64, 'L')}) {
        SecretText from(text);
        const char* oldBytes = from.c_str();
        SecretText to(std::move(from));
        EXPECT_EQ(to, text);
        EXPECT_TRUE(from.empty());
        if (oldBytes != to.c_str()) {  // a short text is copied: its first home, still alive, is blank
            EXPECT_TRUE(allZero(oldBytes, text.size()));
        }
        SecretText assigned;
        assigned = std::move(to);
        EXPECT_EQ(assigned, text);
        EXPECT_TRUE(to.empty());
    }
}

TEST(SecretText, WipeZeroesTheWholeBuffer) {
    std::string text(40, 'x');
    text.resize(10);  // bytes beyond the size held the secret too
    const char* bytes = text.data();
    const std::size_t capacity = text.capacity();
    wipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), bytes);
    EXPECT_TRUE(allZero(bytes, capacity));
}

}  // namespace
