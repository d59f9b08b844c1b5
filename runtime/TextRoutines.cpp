/*
 * Edits, searches, splits and formats zero-terminated byte texts, converts hexadecimal, does small
 * integer and version arithmetic, and sorts ids by separate keys. The in-place filters share
 * keepOnly, which shrinks a text within its own buffer; the field and path cutters go through
 * copyPiece, which cuts to the caller's size and terminates. The value formatters pass their
 * result to ruv_nsprintf together with that size. The only state kept here is the temporary
 * directory text: temp_directory returns a pointer into it, so a later set_temp_directory changes
 * what earlier callers see.
 */
#include "runtime/TextRoutines.h"

#include "runtime/BoundedFormat.h"
#include "runtime/Diagnostics.h"
#include "runtime/detail/AsciiText.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kPathSize = 260;
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Starts with its trailing slash. set_temp_directory stores a new text without adding one, so
// whoever sets the directory and appends file names to it has to supply the slash.
char g_tempDirectory[kPathSize] = "/var/tmp/";

using ascii::isDigit;
using ascii::isLetter;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Compacts in place: the write position never passes the read position, so a character is read
// before its slot can be overwritten. The result is never longer than the input, which is why no
// size is needed.
template <typename Keep>
char* keepOnly(char* text, Keep keep) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (keep(*in)) {
            *out++ = *in;
        }
    }
    *out = '\0';
    return text;
}

// The first digit is the high half: digit values 3 and 15 give 3 * 16 + 15 = 63. The characters
// are not tested here.
std::uint8_t hexByte(const char* pair) {
    return static_cast<std::uint8_t>(ascii::uncheckedHexDigit(pair[0]) * 16 +
                                     ascii::uncheckedHexDigit(pair[1]));
}

// Copies [begin, end) cut to size - 1 characters, terminated; nothing for a size below 1.
char* copyPiece(const char* begin, const char* end, char* output, int size) {
    if (size < 1) {
        return output;
    }
    std::size_t length = static_cast<std::size_t>(end - begin);
    // One byte stays free for the terminator, so a size of 4 takes at most 3 characters.
    length = std::min(length, static_cast<std::size_t>(size - 1));
    // The source may lie in the output buffer itself, so the copy has to tolerate overlap.
    std::memmove(output, begin, length);
    output[length] = '\0';
    return output;
}

// Keeps the latest hit of a forward scan because two different characters count as separators.
// Null means the path has none.
const char* lastSeparator(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (isSeparator(*p)) {
            last = p;
        }
    }
    return last;
}

// A path that ends in a separator gives a pointer to its terminator, thus an empty text.
const char* lastComponent(const char* path) {
    const char* separator = lastSeparator(path);
    return separator != nullptr ? separator + 1 : path;
}

}  // namespace

// ---- Numbers ----

int greatest_common_divisor(int a, int b) {
    // Zero, one and negative values end here with 1. The result is therefore at least 1, and
    // least_common_multiple can divide by it.
    if (a < 2 || b < 2) {
        return 1;
    }
    // Euclid's method; a smaller first value is swapped by the first round. 12 and 18 become 18
    // and 12, then 12 and 6, then 6 and 0, giving 6.
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int least_common_multiple(int a, int b) {
    // The product is formed in 64 bits, where two ints cannot overflow; 4 and 6 give 24 / 2 = 12.
    const std::int64_t multiple = static_cast<std::int64_t>(a) * b / greatest_common_divisor(a, b);
    if (multiple < INT_MIN || multiple > INT_MAX) {
        report_verify_failure("ruviveda", __LINE__, "multiple>=INT_MIN&&multiple<=INT_MAX");
        return 0;
    }
    return static_cast<int>(multiple);
}

// A list of one value returns that value unchanged. The loop stops at 1 because further values
// cannot alter it.
int greatest_common_divisor_of_list(const int* values, int count) {
    if (count < 1 || values == nullptr) {
        return 1;
    }
    int divisor = values[0];
    for (int i = 1; i < count; ++i) {
        divisor = greatest_common_divisor(divisor, values[i]);
        if (divisor == 1) {
            return 1;
        }
    }
    return divisor;
}

// A missing or empty list gives 1. Once a step yields 0, from a zero entry or a multiple outside
// int, the following steps keep it at 0.
int least_common_multiple_of_list(const int* values, int count) {
    if (count < 1 || values == nullptr) {
        return 1;
    }
    int multiple = values[0];
    for (int i = 1; i < count; ++i) {
        multiple = least_common_multiple(multiple, values[i]);
    }
    return multiple;
}

// The range excludes low and includes high, so equal bounds contain nothing. When low is above
// high it wraps through zero: with low 0xFFFFFFF0 and high 5, both 0xFFFFFFF5 and 2 are inside,
// while 6 is not.
int in_circular_range(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    if (low <= high) {
        return (low < value && value <= high) ? 1 : 0;
    }
    return (value > low || value <= high) ? 1 : 0;
}

std::uint32_t version_from_float(float x) {
    const int major = static_cast<int>(x);
    // Adding 0.5 rounds the hundredths, since a float such as 1.29 is stored slightly low and
    // would otherwise truncate to 28. For 1.25 the parts are 1 and 25, packed as 256 + 25 = 281.
    const int minor = static_cast<int>((x - static_cast<float>(major)) * 100 + 0.5);
    return ((static_cast<std::uint32_t>(major) & 0xFFu) << 8) + (static_cast<std::uint32_t>(minor) & 0xFFu);
}

// Major sits in bits 8 to 15, minor in bits 0 to 7 and the build in the upper 16. Comparing whole
// integers would let the build outweigh both, so the parts are compared in order of rank. The sign
// carries the order, and the size of the result is just the difference of the first unequal part.
int compare_versions(std::uint32_t a, std::uint32_t b) {
    const int majorA = static_cast<int>((a >> 8) & 0xFFu);
    const int majorB = static_cast<int>((b >> 8) & 0xFFu);
    if (majorA != majorB) {
        return majorA - majorB;
    }
    const int minorA = static_cast<int>(a & 0xFFu);
    const int minorB = static_cast<int>(b & 0xFFu);
    if (minorA != minorB) {
        return minorA - minorB;
    }
    return static_cast<int>(a >> 16) - static_cast<int>(b >> 16);
}

// Returns the handler that was in place before, so a caller can restore it later. Signal number 0
// changes nothing and gives null, and a refused sigaction gives SIG_ERR.
SignalHandler install_signal_handler(int signalNumber, SignalHandler handler) {
    if (signalNumber == 0) {
        return nullptr;
    }
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // An interrupted system call should see the alarm, not be restarted across it.
    action.sa_flags = signalNumber == SIGALRM ? 0 : SA_RESTART;
    if (sigaction(signalNumber, &action, &previous) != 0) {
        return SIG_ERR;
    }
    return previous.sa_handler;
}

// ---- Character filters and case ----

char* remove_blanks(char* text) {
    return keepOnly(text, [](char c) { return c != ' '; });
}

char* remove_blanks_and_tabs(char* text) {
    return keepOnly(text, [](char c) { return c != ' ' && c != '\t'; });
}

char* keep_letters_and_digits(char* text) {
    return keepOnly(text, [](char c) { return isLetter(c) || isDigit(c); });
}

char* keep_printable(char* text) {
    // Bytes above 0x7E go whether char is signed or not: as negative values they fail the lower
    // bound, as large ones the upper. Multi-byte UTF-8 characters are thus dropped whole.
    return keepOnly(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

char* text_lower(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        *p = ascii::toLower(*p);
    }
    return text;
}

char* text_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        *p = ascii::toUpper(*p);
    }
    return text;
}

void replace_char(char* text, char from, char to) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == from) {
            *p = to;
        }
    }
}

char* remove_chars(char* text, const char* chars) {
    // strchr would also find the terminator of chars, but keepOnly never passes a zero character
    // to the test.
    return keepOnly(text, [chars](char c) { return std::strchr(chars, c) == nullptr; });
}

// Works by length, so zero bytes do not end the run and may themselves be replaced. The result is
// 0 whether or not something changed.
int replace_byte_in_buffer(void* buffer, int length, unsigned char from, unsigned char to) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < length; ++i) {
        if (bytes[i] == from) {
            bytes[i] = to;
        }
    }
    return 0;
}

// ---- Searching, splitting, copying ----

const char* find_byte(const char* buffer, int length, char byte) {
    // A negative length must stop here, because the cast below would turn it into a huge count.
    if (buffer == nullptr || length <= 0) {
        return nullptr;
    }
    return static_cast<const char*>(std::memchr(buffer, byte, static_cast<std::size_t>(length)));
}

int count_char(const char* text, char c) {
    int count = 0;
    for (; *text != '\0'; ++text) {
        count += *text == c ? 1 : 0;
    }
    return count;
}

int index_of_char_from(const char* text, char c, int start) {
    const int length = static_cast<int>(std::strlen(text));
    if (start < 0 || start > length) {
        return -1;
    }
    for (int i = start; i < length; ++i) {
        if (text[i] == c) {
            return i;
        }
    }
    return -1;
}

int last_index_of_char(const char* text, char c) {
    const char* found = std::strrchr(text, c);
    return found != nullptr ? static_cast<int>(found - text) : -1;
}

int ends_with_char(const char* text, char c) {
    const std::size_t length = std::strlen(text);
    return (length > 0 && text[length - 1] == c) ? 1 : 0;
}

// A match has to lie wholly within the first n characters, and the search also ends at the
// terminator. An empty wanted text matches at the start.
const char* find_text_within(const char* text, int n, const char* wanted) {
    const std::size_t wantedLength = std::strlen(wanted);
    if (wantedLength == 0) {
        return text;
    }
    // The sum is kept in 64 bits so that position plus length cannot overflow near the top of int.
    for (std::int64_t i = 0; i + static_cast<std::int64_t>(wantedLength) <= n && text[i] != '\0'; ++i) {
        if (std::strncmp(text + i, wanted, wantedLength) == 0) {
            return text + i;
        }
    }
    return nullptr;
}

// Fields count from 1, and a smaller n acts as 1. Field 2 of "a,b,c" is "b"; a field beyond the
// last gives an empty text.
char* get_field(const char* text, char* output, int size, int n, char separator) {
    if (size < 1) {
        return output;
    }
    const char* start = text;
    for (int field = 1; field < n; ++field) {
        start = std::strchr(start, separator);
        // strchr finds the terminator when asked for a zero separator, and stepping past that
        // would leave the text. The second test prevents this.
        if (start == nullptr || separator == '\0') {
            output[0] = '\0';
            return output;
        }
        ++start;
    }
    const char* end = std::strchr(start, separator);
    if (end == nullptr || separator == '\0') {
        end = start + std::strlen(start);
    }
    return copyPiece(start, end, output, size);
}

// Call repeatedly with the same cursor and remaining until it returns 0; both are advanced here.
// Tokens point into the source and are not terminated, so use tokenLength. From "a,,b" come "a",
// then a null token of length 0 that still returns 1, then "b". A separator at the very end adds
// no empty token, because nothing remains after it.
int next_token(const char** cursor, int* remaining, char separator, const char** token, int* tokenLength) {
    *token = nullptr;
    *tokenLength = 0;
    if (*cursor == nullptr || *remaining <= 0) {
        return 0;
    }
    const char* start = *cursor;
    const auto* found =
        static_cast<const char*>(std::memchr(start, separator, static_cast<std::size_t>(*remaining)));
    // The last piece has no separator behind it: it takes everything left and clears the cursor,
    // so the next call returns 0.
    if (found == nullptr) {
        *token = start;
        *tokenLength = *remaining;
        *cursor = nullptr;
        *remaining = 0;
        return 1;
    }
    const int length = static_cast<int>(found - start);
    *token = length > 0 ? start : nullptr;
    *tokenLength = length;
    *remaining -= length + 1;
    *cursor = *remaining > 0 ? found + 1 : nullptr;
    return 1;
}

int copy_text(const char* source, int n, char* output, int size) {
    if (output == nullptr || size <= 0) {
        return 0;
    }
    // Clearing the output when it is also the source would destroy the text before it is copied.
    if (n != -1 && source != output) {
        output[0] = '\0';
    }
    if (source == nullptr || n == 0 || n < -1) {
        return 0;
    }
    if (n == -1) {
        n = static_cast<int>(std::strlen(source));
    }
    // The terminator needs a byte too, so a size of 4 accepts 3 characters. A longer text is
    // refused with 0 rather than cut.
    if (n >= size) {
        return 0;
    }
    std::memmove(output, source, static_cast<std::size_t>(n));
    output[n] = '\0';
    return n;
}

// Right-aligns the text in size - 1 characters: "42" with size 6 becomes "00042". A text as long
// as the width or longer keeps its leading characters and gets no zeros.
char* pad_with_zeros(char* output, const char* text, int size) {
    if (size < 1) {
        return output;
    }
    const std::size_t width = static_cast<std::size_t>(size - 1);
    std::memset(output, '0', width);
    output[width] = '\0';
    const std::size_t length = std::strlen(text);
    if (length >= width) {
        std::memcpy(output, text, width);
    } else {
        std::memcpy(output + (width - length), text, length);
    }
    return output;
}

// Null entries are skipped but still counted, so the result is the position in the list as given.
// The first match wins.
int index_in_list(const char* text, const char* const* list, int count) {
    for (int i = 0; i < count; ++i) {
        if (list[i] != nullptr && ascii::equalsIgnoringCase(text, list[i])) {
            return i;
        }
    }
    return -1;
}

int text_is_true(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    return (ascii::equalsIgnoringCase(text, "YES") || ascii::equalsIgnoringCase(text, "TRUE") ||
            std::strcmp(text, "1") == 0)
               ? 1
               : 0;
}

long text_to_long(const char* text) {
    // strtol reads what atol reads and, unlike atol, has a defined result on overflow.
    return std::strtol(text, nullptr, 10);
}

// Null and empty texts count as digits, so a caller that needs a number has to test for those
// first.
int is_digits(const char* text) {
    if (text == nullptr) {
        return 1;
    }
    for (; *text != '\0'; ++text) {
        if (!isDigit(*text)) {
            return 0;
        }
    }
    return 1;
}

// A null text or a class outside 1 to 6 passes unchecked with 1. Only characters and the number of
// dots are examined, not their arrangement.
int validate_text(const char* text, int textClass) {
    if (text == nullptr || textClass < 1 || textClass > 6) {
        return 1;
    }
    int dots = 0;
    for (; *text != '\0'; ++text) {
        const char c = *text;
        bool fits = false;
        switch (textClass) {
            case 1:
                fits = isDigit(c);
                break;
            case 2:
                fits = isLetter(c);
                break;
            case 3:
                fits = isLetter(c) || isDigit(c);
                break;
            case 4:
                fits = isDigit(c) || (c == '.' && ++dots <= 1);
                break;
            case 5:
                fits = isLetter(c) || isDigit(c) || c == '@' || c == '.';
                break;
            default:
                fits = isDigit(c) || (c == '.' && ++dots <= 3);
                break;
        }
        if (!fits) {
            return 0;
        }
    }
    return 1;
}

int wildcard_match(const char* text, const char* pattern) {
    // Greedy matching with one restart point: the last "*" seen and the text position it has
    // swallowed up to. Backtracking to the last star is enough for "*" and "?" patterns.
    const char* restartPattern = nullptr;
    const char* restartText = nullptr;
    while (*text != '\0') {
        // The star is tested before plain equality; otherwise a "*" in the text would use it up as
        // an ordinary character.
        if (*pattern == '*') {
            restartPattern = ++pattern;
            restartText = text;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (restartPattern != nullptr) {
            // Lets the star swallow one more character and tries again. With "*bd" on "abcbd", the
            // attempt at the first "b" fails on "c"; later restarts reach the second "b", where
            // "bd" fits to the end.
            pattern = restartPattern;
            text = ++restartText;
        } else {
            return 0;
        }
    }
    // Stars left over match the empty rest, so "ab" fits "ab**".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0' ? 1 : 0;
}

// A name without a dot is matched as if it ended in one, so "*.*" also accepts "readme".
int name_matches_pattern(const char* name, const char* pattern) {
    if (std::strchr(name, '.') != nullptr) {
        return wildcard_match(name, pattern);
    }
    char dotted[kPathSize + 1];
    // At most 259 characters are taken, leaving room in the 261-byte buffer for the added dot and
    // the terminator.
    const std::size_t length = strnlen(name, kPathSize - 1);
    std::memcpy(dotted, name, length);
    dotted[length] = '.';
    dotted[length + 1] = '\0';
    return wildcard_match(dotted, pattern);
}

// ---- Path pieces ----

char* directory_of_path(const char* path, char* output, int size) {
    // The separator stays in the result: "a/b.txt" gives "a/". Without a separator the piece is
    // empty.
    const char* separator = lastSeparator(path);
    return copyPiece(path, separator != nullptr ? separator + 1 : path, output, size);
}

char* cut_after_last_separator(char* path) {
    const char* separator = lastSeparator(path);
    if (separator != nullptr) {
        path[separator - path + 1] = '\0';
    }
    return path;
}

char* file_extension(const char* path, char* output, int size) {
    if (size < 1) {
        return output;
    }
    char cut[kPathSize];
    // Only the first 259 characters of the path are considered, so a dot beyond them is not seen.
    copyPiece(path, path + strnlen(path, kPathSize - 1), cut, kPathSize);
    // Searching just the last component keeps a dotted directory out of it: "a.b/c" has no
    // extension.
    const char* dot = std::strrchr(lastComponent(cut), '.');
    if (dot == nullptr) {
        output[0] = '\0';
        return output;
    }
    return copyPiece(dot + 1, dot + 1 + std::strlen(dot + 1), output, size);
}

// Cuts at the last dot of the last component, so "a/b.tar.gz" gives "b.tar" and ".profile" gives
// an empty title.
char* file_title(const char* path, char* output, int size) {
    const char* component = lastComponent(path);
    const char* dot = std::strrchr(component, '.');
    return copyPiece(component, dot != nullptr ? dot : component + std::strlen(component), output, size);
}

const char* temp_directory() {
    return g_tempDirectory;
}

void set_temp_directory(const char* directory) {
    if (directory == nullptr) {
        directory = "";
    }
    // The copy tolerates overlap, so passing the pointer obtained from temp_directory back in
    // works.
    copyPiece(directory, directory + strnlen(directory, kPathSize - 1), g_tempDirectory, kPathSize);
}

// ---- Hexadecimal ----

const char* bytes_to_hex(const void* bytes, int n, char* output, int size) {
    n = std::max(n, 0);
    // Two digits per byte plus the terminator, computed in 64 bits so a large n cannot overflow.
    // If that does not fit, the result is a constant empty text and not the output pointer, so
    // callers should use the returned pointer.
    if (static_cast<std::int64_t>(size) < 2 * static_cast<std::int64_t>(n) + 1) {
        if (size > 0) {
            output[0] = '\0';
        }
        return "";
    }
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (int i = 0; i < n; ++i) {
        output[2 * i] = kUpperHex[in[i] >> 4];
        output[2 * i + 1] = kUpperHex[in[i] & 0x0F];
    }
    output[2 * n] = '\0';
    return output;
}

// All or nothing: an odd digit count or an output that is too small returns 0 before a byte is
// written.
int hex_to_bytes(const char* digits, int n, void* output, int size) {
    if (n <= 0 || n % 2 != 0 || n / 2 > size) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(output);
    for (int i = 0; i < n / 2; ++i) {
        out[i] = hexByte(digits + 2 * i);
    }
    return n / 2;
}

int hex_text_to_bytes(const char* text, void* output, int size) {
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    return hex_to_bytes(text, static_cast<int>(length), output, size);
}

Bytes16 hex32_to_bytes16(const char* text) {
    Bytes16 value{};
    // Looking at 33 characters is enough to tell exactly 32 from a longer text without measuring
    // it all. Other lengths and null leave the value all zero.
    if (text != nullptr && strnlen(text, 33) == 32) {
        hex_to_bytes(text, 32, value.bytes, 16);
    }
    return value;
}

std::uint32_t hex_to_uint32(const char* digits, int n) {
    if (n <= 0) {
        return 0;
    }
    std::uint32_t value = 0;
    int i = 0;
    // An odd count takes its first digit alone so that the rest pairs up: "ABC" is read as 0xA,
    // then 0xBC, giving 0xABC. Beyond eight digits the shifts push the leading ones out and the
    // last eight remain.
    if (n % 2 != 0) {
        value = static_cast<std::uint8_t>(ascii::uncheckedHexDigit(digits[0]));
        i = 1;
    }
    for (; i + 1 < n; i += 2) {
        value = (value << 8) | hexByte(digits + i);
    }
    return value;
}

const char* format_bytes16_hex(const std::uint8_t* bytes16, char* output, int size) {
    if (size <= 32) {
        return "";
    }
    return bytes_to_hex(bytes16, 16, output, size);
}

// ---- Value formatters ----

char* format_decimal(std::int32_t value, char* output, int size) {
    ruv_nsprintf(output, size, "%d", value);
    return output;
}

char* format_int(std::int32_t value, int sign, char* output, int size) {
    ruv_nsprintf(output, size, sign != 0 ? "%+d" : "%d", value);
    return output;
}

char* format_int16(std::int32_t value, int sign, char* output, int size) {
    // Narrowing first makes the low 16 bits decide the sign: 65535 prints as -1.
    return format_int(static_cast<std::int16_t>(value), sign, output, size);
}

char* format_int8(std::int32_t value, int sign, char* output, int size) {
    return format_int(static_cast<std::int8_t>(value), sign, output, size);
}

// The sign flag also chooses the reading of the bits: -1 prints as "-1" with it and as
// 18446744073709551615 without it.
char* format_int64(std::int64_t value, int sign, char* output, int size) {
    if (sign != 0) {
        ruv_nsprintf(output, size, "%+lld", static_cast<long long>(value));
    } else {
        ruv_nsprintf(output, size, "%llu", static_cast<unsigned long long>(value));
    }
    return output;
}

char* format_uint32(std::uint32_t value, char* output, int size) {
    ruv_nsprintf(output, size, "%lu", static_cast<unsigned long>(value));
    return output;
}

char* format_uint16(std::uint32_t value, char* output, int size) {
    ruv_nsprintf(output, size, "%u", value & 0xFFFFu);
    return output;
}

char* format_uint8(std::uint32_t value, char* output, int size) {
    ruv_nsprintf(output, size, "%u", value & 0xFFu);
    return output;
}

char* format_hex_value(std::uint32_t value, char* output, int size) {
    ruv_nsprintf(output, size, "0X%X", value);
    return output;
}

char* format_yes_no(int value, char* output, int size) {
    ruv_nsprintf(output, size, "%s", value != 0 ? "YES" : "NO");
    return output;
}

char* format_pair(int a, int b, char* output, int size) {
    ruv_nsprintf(output, size, "%d,%d", a, b);
    return output;
}

char* format_rect(int a, int b, int c, int d, char* output, int size) {
    // The middle two are swapped to undo the storage order of parse_rect. "1,2,3,4" is stored as
    // 1, 3, 2, 4, and passing the members in that order prints "1,2,3,4" again.
    ruv_nsprintf(output, size, "%d,%d,%d,%d", a, c, b, d);
    return output;
}

char* format_colour(std::uint32_t colour, char* output, int size) {
    const unsigned red = colour & 0xFFu;
    const unsigned green = (colour >> 8) & 0xFFu;
    const unsigned blue = (colour >> 16) & 0xFFu;
    const unsigned alpha = colour >> 24;
    // A zero alpha is left out: 0x000000FF prints "FF0000" and 0x800000FF prints "80FF0000". Red
    // comes from the low byte, so the digits run opposite to the byte order of the value.
    if (alpha == 0) {
        ruv_nsprintf(output, size, "%02X%02X%02X", red, green, blue);
    } else {
        ruv_nsprintf(output, size, "%02X%02X%02X%02X", alpha, red, green, blue);
    }
    return output;
}

char* format_fixed_double(double value, int decimals, int sign, char* output, int size) {
    // The precision goes in as an argument, so no format text is ever built at run time.
    ruv_nsprintf(output, size, sign != 0 ? "%+.*f" : "%.*f", decimals, value);
    return output;
}

char* format_fixed_float(float value, int decimals, int sign, char* output, int size) {
    return format_fixed_double(static_cast<double>(value), decimals, sign, output, size);
}

// Takes the build from the upper 16 bits: 0x00070102 prints "1.02.7".
int format_version(std::uint32_t version, char* output, int size) {
    return ruv_nsprintf(output, size, "%d.%02d.%d", static_cast<int>((version >> 8) & 0xFFu),
                        static_cast<int>(version & 0xFFu), static_cast<int>(version >> 16));
}

// Here the build comes from its own argument, cut to 16 bits, and the upper half of version is
// ignored.
int format_version_build(std::uint32_t version, std::uint32_t build, char* output, int size) {
    return ruv_nsprintf(output, size, "%d.%02d.%d", static_cast<int>((version >> 8) & 0xFFu),
                        static_cast<int>(version & 0xFFu), static_cast<int>(build & 0xFFFFu));
}

// ---- Sorting ----

int compare_key32_ascending(const void* a, const void* b) {
    const std::uint32_t x = static_cast<const SortItem32*>(a)->key;
    const std::uint32_t y = static_cast<const SortItem32*>(b)->key;
    // Compares instead of subtracting, because the difference of two 32-bit unsigned keys need not
    // fit the sign of an int.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_key32_descending(const void* a, const void* b) {
    return compare_key32_ascending(b, a);
}

int compare_key64_ascending(const void* a, const void* b) {
    const std::int64_t x = static_cast<const SortItem64*>(a)->key;
    const std::int64_t y = static_cast<const SortItem64*>(b)->key;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_key64_descending(const void* a, const void* b) {
    return compare_key64_ascending(b, a);
}

namespace {

// Pairs ids with keys in a temporary array, sorts the pairs and writes back only the ids; the
// caller's keys keep their old order and no longer line up with the ids. The comparator receives
// untyped pointers, so it must be one written for Item. qsort promises no order among equal keys.
template <typename Item, typename Key>
void sortIds(std::int32_t* ids, const Key* keys, int count, int (*compare)(const void*, const void*)) {
    if (count <= 0) {
        return;
    }
    std::vector<Item> items;
    try {
        items.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // Nothing has been written to ids yet, so a failed allocation leaves them in their former
        // order.
        report_verify_failure("ruviveda", __LINE__, "items.resize(count)");
        return;
    }
    for (int i = 0; i < count; ++i) {
        items[static_cast<std::size_t>(i)] = Item{ids[i], keys[i]};
    }
    std::qsort(items.data(), items.size(), sizeof(Item), compare);
    for (int i = 0; i < count; ++i) {
        ids[i] = items[static_cast<std::size_t>(i)].id;
    }
}

}  // namespace

// These keys compare as unsigned, so 0xFFFFFFFF is the largest; the 64-bit variant compares signed
// keys, where negative ones come first in ascending order.
void sort_ids_by_key32(std::int32_t* ids, const std::uint32_t* keys, int count, int ascending) {
    sortIds<SortItem32>(ids, keys, count,
                        ascending != 0 ? compare_key32_ascending : compare_key32_descending);
}

void sort_ids_by_key64(std::int32_t* ids, const std::int64_t* keys, int count, int ascending) {
    sortIds<SortItem64>(ids, keys, count,
                        ascending != 0 ? compare_key64_ascending : compare_key64_descending);
}
