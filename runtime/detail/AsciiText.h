#pragma once
// ASCII character classes and case for the runtime's text routines: bytes of 0x80 and above are
// never letters or digits, whatever the locale.

namespace ascii {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}
inline char toUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char toLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// The value of a hexadecimal digit, unchecked: only 0-9, A-F and a-f give the value they spell.
inline int uncheckedHexDigit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 55;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 87;
    }
    return c - 48;
}
inline bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (toUpper(*a) != toUpper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

}  // namespace ascii
