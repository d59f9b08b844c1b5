/*
 * Works on NUL-terminated byte texts: cuts, trims, searches, replaces, splits, looks up key/value
 * fields, converts between GB18030 and UTF-8, and makes random text. Routines that fill a caller's
 * buffer first check it with destinationUsable and mostly write through copyBounded, so an
 * overlong result is cut and still terminated. The splitters copy nothing: they write NULs into
 * the caller's text and hand out pointers into it, so that text must be writable and outlive the
 * parts. Value lookup instead fetches one field after another into a local buffer and leaves the
 * source text unchanged. The only state kept between calls is a random generator per thread.
 */
#include "runtime/StringRoutines.h"

#include "runtime/Diagnostics.h"
#include "runtime/TextCodec.h"
#include "runtime/TextRoutines.h"
#include "runtime/detail/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <string_view>

namespace {

// Size of the local buffer in lookUpValue: a field longer than 259 bytes is cut before its key and
// value are separated.
constexpr int kFieldSize = 260;
// Bounds decode_unicode_escapes twice: the UTF-16 units it collects and the bytes it writes back.
constexpr std::size_t kMaxEscapeUnits = 1023;
// 10 digits and 26 + 26 letters make 62 characters, indexes 0 to 61; the range drawn in
// random_alnum_string must change together with this text.
constexpr char kAlnumAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The caller passes its own __LINE__, so the report points at the routine that got the bad buffer
// and not at this helper. After a false result callers return dest as it came, possibly null.
bool destinationUsable(const char* dest, int destSize, int line) {
    if (dest == nullptr || destSize < 1) {
        report_verify_failure("ruviveda", line, "lpszDest!=NULL&&nSize>0");
        return false;
    }
    return true;
}

// Copies `length` bytes from `source`, cut to destSize - 1, and terminates.
char* copyBounded(const char* source, std::size_t length, char* dest, int destSize) {
    // Needs destSize >= 1: a size of 0 would turn destSize - 1 into a huge unsigned limit. The
    // callers ensure this through destinationUsable.
    length = std::min(length, static_cast<std::size_t>(destSize - 1));
    std::memmove(dest, source, length);
    dest[length] = '\0';
    return dest;
}

// How many characters a left or middle piece of `available` characters takes for the count n.
std::size_t pieceCount(int n, std::size_t available) {
    // -1 asks for everything, while 0 and the other negative counts give nothing: with 5
    // characters available, -1 gives 5, -2 gives 0, 3 gives 3 and 9 gives 5.
    if (n == -1) {
        return available;
    }
    return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), available);
}

// Front and back take separate tests because string_trim_zeros strips more at the start than at
// the end. The kept piece is moved to the start of the buffer, so the caller's pointer stays the
// start of the text.
template <typename Front, typename Back>
char* trimInPlace(char* text, Front front, Back back) {
    std::size_t begin = 0;
    while (text[begin] != '\0' && front(text[begin])) {
        ++begin;
    }
    std::size_t end = begin + std::strlen(text + begin);
    // Stopping at begin keeps a text made up wholly of trimmed characters from running backwards
    // past its start; it ends up empty.
    while (end > begin && back(text[end - 1])) {
        --end;
    }
    std::memmove(text, text + begin, end - begin);
    text[end - begin] = '\0';
    return text;
}

// Trims a part in the caller's text by moving its start and terminating its end.
char* trimPart(char* part) {
    // Unlike trimInPlace this moves no bytes: the returned pointer may lie after the one passed
    // in, so callers must go on with the result.
    while (ascii::isBlankOrTab(*part)) {
        ++part;
    }
    std::size_t end = std::strlen(part);
    while (end > 0 && ascii::isBlankOrTab(part[end - 1])) {
        --end;
    }
    part[end] = '\0';
    return part;
}

// getField delivers the n-th field, counted from 1, into the given buffer. Since a missing field
// and an empty one look the same, the search ends at the first empty field: in "a=1;;b=2" the key
// b is not reached. The first field with a matching key decides the result, and dest stays empty
// when none matches.
template <typename GetField>
char* lookUpValue(GetField getField, char* dest, int destSize, const char* key, char assignment, int line) {
    if (!destinationUsable(dest, destSize, line)) {
        return dest;
    }
    dest[0] = '\0';
    if (key == nullptr) {
        key = "";
    }
    for (int n = 1;; ++n) {
        char field[kFieldSize];
        getField(n, field, kFieldSize);
        if (field[0] == '\0') {
            return dest;
        }
        // strchr given '\0' would find the terminator, so an assignment of '\0' is handled as "no
        // mark"; a matching field then gives an empty value.
        char* mark = assignment != '\0' ? std::strchr(field, assignment) : nullptr;
        const char* value = nullptr;
        if (mark != nullptr) {
            *mark = '\0';
            value = mark + 1;
        }
        // Only the key is trimmed. The value keeps its blanks: "a = 1" looked up with "a" gives "
        // 1".
        if (!ascii::equalsIgnoringCase(trimPart(field), key)) {
            continue;
        }
        if (value != nullptr) {
            // The value also ends at a second assignment character: "a=1=2" gives "1". The pair
            // splitter string_split_pairs_ex differs here and keeps "1=2".
            const char* end = std::strchr(value, assignment);
            copyBounded(value, end != nullptr ? static_cast<std::size_t>(end - value) : std::strlen(value),
                        dest, destSize);
        }
        return dest;
    }
}

enum class CodePage { Gb18030, Utf8, Unknown };

// 936 and 54936 share one converter because GB18030 extends the GBK set behind code page 936. For
// a number not listed here convert_code_page returns 0.
CodePage codePageOf(int number) {
    switch (number) {
        case 936:
        case 54936:
            return CodePage::Gb18030;
        case 65001:
            return CodePage::Utf8;
        default:
            return CodePage::Unknown;
    }
}

// UTF-16 units as UTF-8; a unit that is no character (a lone surrogate) becomes "?".
std::string utf16ToUtf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half of the pair carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // The low half was used up with the high one; without this step it would be seen again
            // as a lone surrogate and add a "?".
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += '?';
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// std::random_device may throw when the system offers no source, so the seed then comes from the
// clock and a stack address. The failure is reported, but the caller still gets a working
// generator.
std::mt19937 seededGenerator() {
    try {
        std::random_device source;
        std::seed_seq seed{source(), source(), source(), source(), source(), source(), source(), source()};
        return std::mt19937(seed);
    } catch (const std::exception&) {
        report_verify_failure("ruviveda", __LINE__, "std::random_device available");
        // Still differs between runs and threads, though it is no secret.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // seed_seq keeps just 32 bits of each value, so the two halves of the clock count go in
        // separately.
        std::seed_seq seed{static_cast<unsigned>(now), static_cast<unsigned>(now >> 32),
                           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&now))};
        return std::mt19937(seed);
    }
}

}  // namespace

// ---- Pieces ----

char* string_left(const char* text, int n, char* dest, int destSize) {
    if (!destinationUsable(dest, destSize, __LINE__)) {
        return dest;
    }
    // Two limits apply in turn, the count and then the buffer: "hello" with n = 3 and destSize = 3
    // gives "he".
    return copyBounded(text, pieceCount(n, std::strlen(text)), dest, destSize);
}

// Here every negative n gives an empty result, -1 included, unlike string_left. When the buffer is
// too small, the front of the piece is kept: the last 3 of "hello" with destSize = 3 give "ll".
char* string_right(const char* text, int n, char* dest, int destSize) {
    if (!destinationUsable(dest, destSize, __LINE__)) {
        return dest;
    }
    const std::size_t length = std::strlen(text);
    const std::size_t count = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), length);
    return copyBounded(text + (length - count), count, dest, destSize);
}

// start counts from 0, and a start at or past the end gives an empty result. n follows pieceCount,
// so -1 takes everything up to the end.
char* string_mid(const char* text, int start, int n, char* dest, int destSize) {
    if (!destinationUsable(dest, destSize, __LINE__)) {
        return dest;
    }
    const std::size_t length = std::strlen(text);
    if (start < 0 || static_cast<std::size_t>(start) >= length) {
        dest[0] = '\0';
        return dest;
    }
    const std::size_t from = static_cast<std::size_t>(start);
    return copyBounded(text + from, pieceCount(n, length - from), dest, destSize);
}

// The in-place variants need no buffer size, because the result is never longer than the text.
char* string_keep_left(char* text, int n) {
    const std::size_t length = std::strlen(text);
    text[pieceCount(n, length)] = '\0';
    return text;
}

char* string_keep_right(char* text, int n) {
    const std::size_t length = std::strlen(text);
    const std::size_t count = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), length);
    // The extra byte moves the terminator along with the piece.
    std::memmove(text, text + (length - count), count + 1);
    return text;
}

// Same rules for start and n as string_mid, but the result replaces the text itself.
char* string_keep_mid(char* text, int start, int n) {
    const std::size_t length = std::strlen(text);
    if (start < 0 || static_cast<std::size_t>(start) >= length) {
        text[0] = '\0';
        return text;
    }
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t count = pieceCount(n, length - from);
    // The piece may end in the middle of the text, where there is no terminator to move, so one is
    // written afterwards.
    std::memmove(text, text + from, count);
    text[count] = '\0';
    return text;
}

// ---- Trimming ----

char* string_trim(char* text) {
    return trimInPlace(text, ascii::isBlankOrTab, ascii::isBlankOrTab);
}

// Zeros go from the front only: " 0012 0" becomes "12 0". A text of nothing but zeros becomes
// empty, not "0".
char* string_trim_zeros(char* text) {
    return trimInPlace(
        text, [](char c) { return ascii::isBlankOrTab(c) || c == '0'; }, ascii::isBlankOrTab);
}

// Removes spaces alone; a tab at either end stays and also shields the spaces behind it.
char* string_trim_spaces(char* text) {
    const auto isBlank = [](char c) { return c == ' '; };
    return trimInPlace(text, isBlank, isBlank);
}

// Spaces inside the text stay; the effect is exactly that of string_trim_spaces.
char* string_strip_spaces(char* text) {
    return string_trim_spaces(text);
}

// ---- Searching and counting ----

int string_count(const char* text, const char* pattern) {
    const std::size_t patternLength = std::strlen(pattern);
    // An empty pattern matches everywhere without moving the search on, so the loop below would
    // not end.
    if (patternLength == 0) {
        return 0;
    }
    int count = 0;
    // Going on after the whole match counts without overlap: "aa" occurs 2 times in "aaaa".
    // string_replace_dup sizes its buffer by this count and must search in the same steps.
    for (const char* p = std::strstr(text, pattern); p != nullptr;
         p = std::strstr(p + patternLength, pattern)) {
        ++count;
    }
    return count;
}

// The result counts from the beginning of text, not from start. An empty pattern or a start
// outside the text gives -1.
int string_find_from(const char* text, const char* pattern, int start) {
    const std::size_t length = std::strlen(text);
    if (start < 0 || static_cast<std::size_t>(start) > length || pattern[0] == '\0') {
        return -1;
    }
    const char* found = std::strstr(text + start, pattern);
    return found != nullptr ? static_cast<int>(found - text) : -1;
}

int string_find_last(const char* text, const char* pattern) {
    if (pattern[0] == '\0') {
        return -1;
    }
    int last = -1;
    // Moving on by one byte also finds overlapping matches: the last "aa" in "aaa" is at 1.
    for (const char* p = std::strstr(text, pattern); p != nullptr; p = std::strstr(p + 1, pattern)) {
        last = static_cast<int>(p - text);
    }
    return last;
}

int string_find_any_from(const char* text, const char* set, int start) {
    const std::size_t length = std::strlen(text);
    // start may equal the length, since it then points at the terminator and the search simply
    // finds nothing.
    if (start < 0 || static_cast<std::size_t>(start) > length) {
        return -1;
    }
    const char* found = std::strpbrk(text + start, set);
    return found != nullptr ? static_cast<int>(found - text) : -1;
}

// The whole match must lie within the first n bytes and before the terminator, so text needs no
// NUL if it holds at least n bytes. An empty pattern matches at the start whatever n is.
const char* string_find_nocase(const char* text, int n, const char* pattern) {
    const std::size_t patternLength = std::strlen(pattern);
    if (patternLength == 0) {
        return text;
    }
    // toupper is defined only for unsigned char values and EOF; a plain char above 0x7F could
    // arrive negative.
    const auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    // The sum is formed in 64 bits, so a long pattern cannot overflow int in the comparison with
    // n.
    for (std::int64_t i = 0; i + static_cast<std::int64_t>(patternLength) <= n && text[i] != '\0'; ++i) {
        std::size_t k = 0;
        while (k < patternLength && text[i + static_cast<std::int64_t>(k)] != '\0' &&
               upper(text[i + static_cast<std::int64_t>(k)]) == upper(pattern[k])) {
            ++k;
        }
        if (k == patternLength) {
            return text + i;
        }
    }
    return nullptr;
}

char* string_make_upper(char* text) {
    char* p = text;
    for (; *p != '\0'; ++p) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    // Returns the address of the terminator, not the start of the text; the distance from text is
    // the length.
    return p;
}

// ---- Replacing and editing ----

int string_replace(char* text, int capacity, const char* pattern, const char* replacement) {
    // A null replacement deletes the matches.
    if (replacement == nullptr) {
        replacement = "";
    }
    const std::size_t patternLength = std::strlen(pattern);
    const std::size_t replacementLength = std::strlen(replacement);
    std::size_t length = std::strlen(text);
    // Nothing to replace counts as success. This also turns away the empty pattern, on which the
    // loop could not advance.
    if (patternLength == 0 || length == 0 || length < patternLength ||
        std::strcmp(pattern, replacement) == 0) {
        return 1;
    }
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again: "a" to "aa" ends.
    for (char* found = std::strstr(text, pattern); found != nullptr;
         found = std::strstr(found + replacementLength, pattern)) {
        const std::size_t newLength = length - patternLength + replacementLength;
        // capacity includes the terminator. Replacements already made stay when a later one does
        // not fit: "a.b.c" with "." to "--" and capacity 7 becomes "a--b.c", and the result is 0.
        if (capacity <= 0 || newLength >= static_cast<std::size_t>(capacity)) {
            return 0;
        }
        const std::size_t rest = length - static_cast<std::size_t>(found - text) - patternLength;
        // The tail moves first, terminator included, because writing a longer replacement first
        // would overwrite it.
        std::memmove(found + replacementLength, found + patternLength, rest + 1);
        std::memcpy(found, replacement, replacementLength);
        length = newLength;
    }
    return 1;
}

// The result comes from malloc and belongs to the caller, who releases it with free. A null text
// gives null, as does a failed allocation; a null or empty pattern gives a plain copy.
char* string_replace_dup(const char* text, const char* pattern, const char* replacement) {
    if (text == nullptr) {
        return nullptr;
    }
    if (replacement == nullptr) {
        replacement = "";
    }
    const std::size_t length = std::strlen(text);
    const std::size_t patternLength = pattern != nullptr ? std::strlen(pattern) : 0;
    const std::size_t replacementLength = std::strlen(replacement);
    const bool replaces = patternLength > 0 && std::strcmp(pattern, replacement) != 0;
    const int count = replaces ? string_count(text, pattern) : 0;
    // The final size is known in advance: matches never overlap, and a replacement is never
    // searched again.
    const std::size_t resultLength = length - static_cast<std::size_t>(count) * patternLength +
                                     static_cast<std::size_t>(count) * replacementLength;
    auto* result = static_cast<char*>(std::malloc(resultLength + 1));
    if (result == nullptr) {
        report_verify_failure("ruviveda", __LINE__, "result!=NULL");
        return nullptr;
    }
    char* out = result;
    const char* in = text;
    // This repeats the steps of string_count on the same text, so strstr finds a match in each of
    // the count rounds and needs no null check.
    for (int i = 0; i < count; ++i) {
        const char* found = std::strstr(in, pattern);
        std::memcpy(out, in, static_cast<std::size_t>(found - in));
        out += found - in;
        std::memcpy(out, replacement, replacementLength);
        out += replacementLength;
        in = found + patternLength;
    }
    // Copies what follows the last match with its terminator; with no matches that is the whole
    // text.
    std::memcpy(out, in, std::strlen(in) + 1);
    return result;
}

// size is that of the whole buffer. Example: "a\nb" in 8 bytes puts the terminator at 7, 'b' at 6,
// "\r\n" at 4 and 5 and 'a' at 3; the 5 bytes from 3 on then move to the front.
char* string_lf_to_crlf(char* text, int size) {
    if (size <= 0) {
        return text;
    }
    // Converts from the end into the buffer's end. The write position must stay above the read
    // position; when it would not, the part not yet read already joins the converted rest.
    const std::size_t length = std::strlen(text);
    std::size_t write = static_cast<std::size_t>(size) - 1;
    // Without at least one spare byte no "\r" could be added, so the text is left as it is.
    if (write <= length) {
        return text;
    }
    text[write] = '\0';
    for (std::size_t read = length; read-- > 0;) {
        const char c = text[read];
        // A line feed that already has its "\r" is copied like any other character, so converting
        // twice changes nothing more.
        if (c == '\n' && (read == 0 || text[read - 1] != '\r')) {
            // The gap between write and read starts at 2 or more and shrinks by one for each "\r"
            // added. At a gap of 1 the unread front touches the converted rest, and the text is
            // whole again. Later lines are therefore converted first: "a\nb\n" in 6 bytes becomes
            // "a\nb\r\n".
            if (write < read + 2) {
                return text;
            }
            text[--write] = '\n';
            text[--write] = '\r';
        } else {
            if (write - 1 <= read) {
                return text;
            }
            text[--write] = c;
        }
    }
    std::memmove(text, text + write, static_cast<std::size_t>(size) - write);
    return text;
}

// Removes every line that begins with the pattern, together with its "\r\n": "ab\r\nxy\r\ncd"
// without "xy" becomes "ab\r\ncd". Only "\r\n" separates lines here; a bare line feed does not.
char* string_remove_lines(char* text, const char* pattern) {
    const std::size_t patternLength = std::strlen(pattern);
    if (patternLength == 0) {
        return text;
    }
    char* p = text;
    while ((p = std::strstr(p, pattern)) != nullptr) {
        const bool lineStart = p == text || (p - text >= 2 && p[-2] == '\r' && p[-1] == '\n');
        if (!lineStart) {
            ++p;
            continue;
        }
        char* lineEnd = std::strstr(p, "\r\n");
        const char* next = lineEnd != nullptr ? lineEnd + 2 : p + std::strlen(p);
        // p stays where it is, because the next line now begins there and may match as well.
        std::memmove(p, next, std::strlen(next) + 1);
    }
    return text;
}

// ---- Splitting and lookup ----

char* string_get_field(const char* text, char* dest, int destSize, int n, const char* separator) {
    if (!destinationUsable(dest, destSize, __LINE__)) {
        return dest;
    }
    // A missing field, an empty field and an empty separator all leave this empty result; callers
    // cannot tell them apart.
    dest[0] = '\0';
    const std::size_t separatorLength = std::strlen(separator);
    if (separatorLength == 0) {
        return dest;
    }
    const char* start = text;
    // Fields count from 1, and any n below 2 gives the first one. For n = 2 in "a;b;c" one
    // separator is skipped and "b" is copied.
    for (int field = 1; field < n; ++field) {
        const char* found = std::strstr(start, separator);
        if (found == nullptr) {
            return dest;
        }
        start = found + separatorLength;
    }
    const char* end = std::strstr(start, separator);
    return copyBounded(start, end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start),
                       dest, destSize);
}

// The text must contain at least n - 1 separators. The last part keeps any further ones: "a,b,c"
// with n = 2 gives "a" and "b,c". On -1 the text may already be cut and the first parts set.
int string_split_exact(char* text, const char* separator, int n, char** parts) {
    if (n <= 0) {
        return -1;
    }
    const std::size_t separatorLength = std::strlen(separator);
    parts[0] = text;
    for (int i = 1; i < n; ++i) {
        char* found = separatorLength > 0 ? std::strstr(parts[i - 1], separator) : nullptr;
        if (found == nullptr) {
            return -1;
        }
        *found = '\0';
        parts[i] = found + separatorLength;
    }
    return n;
}

// A header is a line ending in ":\r\n", and its body runs up to the next header.
// "A:\r\n1\r\nB:\r\n2" gives A with "1\r" and B with "2"; just the line feed before a header is
// overwritten. The last body gets no terminator here, so the text needs its own NUL at its end.
int string_split_sections(char* text, int length, char** names, char** bodies, int maxSections) {
    if (text == nullptr || length <= 0 || maxSections <= 0) {
        return 0;
    }
    constexpr std::string_view kHeaderEnd = ":\r\n";
    // The search goes by length, so the NULs written along the way do not stop it.
    const std::string_view whole(text, static_cast<std::size_t>(length));
    int count = 0;
    std::size_t from = 0;
    for (std::size_t colon = whole.find(kHeaderEnd); colon != std::string_view::npos;
         colon = whole.find(kHeaderEnd, from)) {
        std::size_t lineStart = colon;
        while (lineStart > 0 && text[lineStart - 1] != '\n') {
            --lineStart;
        }
        if (count > 0 && lineStart > 0) {
            // The previous body ends at the line feed before this name line; with nothing between
            // the two headers it is empty.
            text[lineStart - 1] = '\0';
            // With adjacent headers the body would start after the NUL just written, at the next
            // name: in "A:\r\nB:\r\n" it starts at 4 and the NUL is at 3. The minimum moves it
            // back onto the NUL.
            bodies[count - 1] = std::min(bodies[count - 1], text + lineStart - 1);
        }
        // Checked only after the previous body is closed: a header beyond the maximum is not
        // stored, but it still ends the last section.
        if (count == maxSections) {
            break;
        }
        text[colon] = '\0';
        names[count] = text + lineStart;
        bodies[count] = text + colon + kHeaderEnd.size();
        ++count;
        from = colon + kHeaderEnd.size();
    }
    return count;
}

// With bracket set, separators inside [...] do not split and the outer brackets become blanks:
// "[a,b],c" gives "a,b" and "c". More than n parts give -1 when strict is set; otherwise the
// surplus is dropped. An unclosed bracket also gives -1, and by then the text may already be
// changed. An empty text still counts as one empty part.
int string_split_ex(char* text, const char* separator, int bracket, int strict, char** parts, int n) {
    const std::size_t separatorLength = std::strlen(separator);
    if (separatorLength == 0) {
        return 0;
    }
    int count = 0;
    char* partStart = text;
    char* p = text;
    for (;;) {
        if (bracket != 0 && *p == '[') {
            // Counting depth finds the bracket that closes the outermost one; inner pairs stay in
            // the part, so "[a[1,2]]" gives "a[1,2]".
            int depth = 0;
            char* close = p;
            for (; *close != '\0'; ++close) {
                if (*close == '[') {
                    ++depth;
                } else if (*close == ']' && --depth == 0) {
                    break;
                }
            }
            if (*close == '\0') {
                return -1;
            }
            *p = ' ';
            *close = ' ';
            p = close + 1;
            continue;
        }
        // The end of the text closes a part just as a separator does, so "a," gives two parts, the
        // second empty.
        const bool atEnd = *p == '\0';
        if (!atEnd && std::strncmp(p, separator, separatorLength) != 0) {
            ++p;
            continue;
        }
        if (count >= n) {
            if (strict != 0) {
                return -1;
            }
            break;
        }
        parts[count++] = partStart;
        if (atEnd) {
            break;
        }
        *p = '\0';
        p += separatorLength;
        partStart = p;
    }
    // Trimming waits until each part has its terminator, and it also removes the blanks that
    // replaced outer brackets at a part's ends.
    for (int i = 0; i < count; ++i) {
        parts[i] = trimPart(parts[i]);
    }
    return count;
}

int string_split(char* text, const char* separator, int bracket, char** parts, int n) {
    return string_split_ex(text, separator, bracket, 1, parts, n);
}

int string_split_char(char* text, char separator, int bracket, char** parts, int n) {
    // A separator of '\0' makes this an empty text, for which the result is 0 parts.
    const char separatorText[2] = {separator, '\0'};
    return string_split_ex(text, separatorText, bracket, 1, parts, n);
}

int string_split_pairs_ex(char* text, int n, int flag, char** keys, char** values, const char* separator,
                          const char* assignment) {
    // flag serves as both bracket and strict: 0 treats brackets as ordinary text and drops surplus
    // pairs. A result of -1 skips the loop and is passed on, leaving values unset.
    const int count = string_split_ex(text, separator, flag, flag, keys, n);
    const std::size_t assignmentLength = std::strlen(assignment);
    for (int i = 0; i < count; ++i) {
        char* mark = assignmentLength > 0 ? std::strstr(keys[i], assignment) : nullptr;
        if (mark != nullptr) {
            *mark = '\0';
            values[i] = trimPart(mark + assignmentLength);
        } else {
            // Without an assignment the value points at the key's terminator, so it is an empty
            // text and not null.
            values[i] = keys[i] + std::strlen(keys[i]);
        }
        // The cut at the assignment can expose blanks at the end of the key, as in "k = v", so it
        // is trimmed a second time.
        keys[i] = trimPart(keys[i]);
    }
    return count;
}

int string_split_pairs(char* text, int n, char** keys, char** values, const char* separator,
                       const char* assignment) {
    return string_split_pairs_ex(text, n, 1, keys, values, separator, assignment);
}

char* string_get_value(const char* text, char* dest, int destSize, const char* key, const char* separator,
                       char assignment) {
    // The separator is a text here and may have several characters; the variant below takes a
    // single character. Both share the matching rules of lookUpValue.
    return lookUpValue([text, separator](int n, char* field,
                                         int size) { string_get_field(text, field, size, n, separator); },
                       dest, destSize, key, assignment, __LINE__);
}

char* string_get_value_char(const char* text, char* dest, int destSize, const char* key, char separator,
                            char assignment) {
    return lookUpValue(
        [text, separator](int n, char* field, int size) { get_field(text, field, size, n, separator); }, dest,
        destSize, key, assignment, __LINE__);
}

// ---- Code pages and escapes ----

int convert_code_page(const char* source, int sourceCodePage, char* dest, int destSize, int targetCodePage) {
    // A null or zero-sized dest is not reported here, unlike in the piece routines; the result is
    // just 0.
    if (dest == nullptr || destSize == 0) {
        return 0;
    }
    // A negative destSize promises room for as many bytes as source has, terminator included. A
    // conversion that grows beyond that is cut.
    if (destSize < 0 && source != nullptr) {
        destSize = static_cast<int>(std::min<std::size_t>(std::strlen(source) + 1, 0x7FFFFFFF));
    }
    if (destSize < 1) {
        return 0;
    }
    // Leaves an empty text for the failures below. It is written before source is read, so source
    // must not start at dest.
    dest[0] = '\0';
    const CodePage from = codePageOf(sourceCodePage);
    const CodePage to = codePageOf(targetCodePage);
    if (source == nullptr || from == CodePage::Unknown || to == CodePage::Unknown) {
        return 0;
    }
    try {
        const std::string converted = from == to                  ? std::string(source)
                                      : from == CodePage::Gb18030 ? gb18030ToUtf8(source)
                                                                  : utf8ToGb18030(source);
        const std::size_t kept =
            wholeCharPrefix(converted, static_cast<std::size_t>(destSize - 1),
                            to == CodePage::Gb18030 ? TextEncoding::Gb18030 : TextEncoding::Utf8);
        std::memcpy(dest, converted.data(), kept);
        dest[kept] = '\0';
        // The count leaves out the terminator, so 0 stands for an empty result as well as for
        // failure.
        return static_cast<int>(kept);
    } catch (const std::bad_alloc&) {
        report_verify_failure("ruviveda", __LINE__, "converted!=NULL");
        dest[0] = '\0';
        return 0;
    }
}

int code_page_to_utf8(const char* source, int sourceCodePage, char* dest, int destSize) {
    return convert_code_page(source, sourceCodePage, dest, destSize, 65001);
}

int utf8_to_code_page(const char* source, int targetCodePage, char* dest, int destSize) {
    return convert_code_page(source, 65001, dest, destSize, targetCodePage);
}

char* decode_unicode_escapes(char* text) {
    if (text == nullptr) {
        return text;
    }
    // The buffer's size is unknown, so the old length, taken before anything is overwritten, is
    // the bound for the result.
    const std::size_t originalLength = std::strlen(text);
    try {
        std::u16string units;
        for (std::size_t i = 0; text[i] != '\0' && units.size() < kMaxEscapeUnits;) {
            if (text[i] == '\\' && text[i + 1] == 'u') {
                // An escape with fewer than four characters left ends the decoding, and the rest
                // of the text is dropped; reading on would pass the terminator.
                if (strnlen(text + i + 2, 4) < 4) {
                    break;
                }
                unsigned value = 0;
                for (std::size_t k = 2; k < 6; ++k) {
                    value =
                        (value * 16 + static_cast<unsigned>(ascii::uncheckedHexDigit(text[i + k]))) & 0xFFFFu;
                }
                // Units are collected before conversion because a character above U+FFFF arrives
                // as two escapes, which utf16ToUtf8 joins.
                units.push_back(static_cast<char16_t>(value));
                i += 6;
            } else {
                // A lone byte above 0x7F is no character by itself: it becomes the default "?".
                const auto byte = static_cast<unsigned char>(text[i]);
                units.push_back(byte < 0x80 ? byte : u'?');
                ++i;
            }
        }
        const std::string converted = utf8ToGb18030(utf16ToUtf8(units));
        const std::size_t kept =
            wholeCharPrefix(converted, std::min(originalLength, kMaxEscapeUnits), TextEncoding::Gb18030);
        std::memcpy(text, converted.data(), kept);
        text[kept] = '\0';
    } catch (const std::bad_alloc&) {
        report_verify_failure("ruviveda", __LINE__, "converted!=NULL");
        text[0] = '\0';
    }
    return text;
}

char* convert_chinese_script(char* text, int size, int codePageA, int codePageB, int /*direction*/) {
    const bool chinesePair = (codePageA == 936 && codePageB == 950) || (codePageA == 950 && codePageB == 936);
    // strlen leaves out the terminator, so a text of exactly size bytes is already too long: with
    // size 4, "abcd" is emptied and "abc" stays.
    if (text != nullptr && chinesePair && size > 0 && std::strlen(text) >= static_cast<std::size_t>(size)) {
        text[0] = '\0';
    }
    return text;
}

// ---- Random text ----

char* random_alnum_string(char* dest, int n) {
    // dest must hold n + 1 bytes, as the terminator comes after the n characters; n = 0 gives an
    // empty text.
    if (dest == nullptr || n < 0) {
        return dest;
    }
    // A generator of this thread's own: the program's rand() sequence is left alone.
    thread_local std::mt19937 generator = seededGenerator();
    // Both bounds are inclusive, so 61 picks the final 'z' and the alphabet's terminator is never
    // drawn.
    std::uniform_int_distribution<int> pick(0, 61);
    for (int i = 0; i < n; ++i) {
        dest[i] = kAlnumAlphabet[pick(generator)];
    }
    dest[n] = '\0';
    return dest;
}
