#pragma once
// GB18030 <-> UTF-8. Replies carry GB18030, requests and the user interface use UTF-8.
// A broken or cut character becomes U+FFFD; the rest of the text is kept.

#include <cstddef>
#include <string>
#include <string_view>

enum class TextEncoding { Utf8, Gb18030 };

std::string gb18030ToUtf8(std::string_view gb);
// Invalid UTF-8 input becomes the GB18030 form of U+FFFD.
std::string utf8ToGb18030(std::string_view utf8);
// Appends the UTF-8 form of one code point (below 0x110000; the caller decides what is a character).
void appendUtf8(std::string& out, char32_t cp);
// A fixed-width GB18030 field of a reply: the text up to its first NUL, as UTF-8.
std::string decodeGbField(std::string_view field);
// The same into an existing string, reusing its storage.
void decodeGbFieldInto(std::string_view field, std::string& out);
// The length of the longest prefix of `text`, at most `maxBytes`, that ends on a character
// boundary of `encoding`.
std::size_t wholeCharPrefix(std::string_view text, std::size_t maxBytes, TextEncoding encoding);
// True when every character of the UTF-8 text is one a person can read: valid UTF-8 without control
// characters (tab, CR and LF aside), U+FFFD, private-use characters or noncharacters.
bool isReadableText(std::string_view utf8);
