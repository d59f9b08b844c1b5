#pragma once
// Small text, number and hexadecimal routines over caller buffers. A text is a NUL-terminated byte
// string; in-place routines rewrite the caller's text and return it; a bounded output takes a
// buffer and its size in bytes and is never written beyond it. Letters and digits are the ASCII
// ranges only: bytes of 0x80 and above are neither.

#include <csignal>
#include <cstdint>

// ---- Numbers ----

// Euclid's algorithm; 1 when a or b is below 2.
int greatest_common_divisor(int a, int b);
// a * b / gcd(a, b) (gcd taken as 1 when a or b is below 2). A multiple outside the 32-bit range
// is reported on the debug channel and gives 0.
int least_common_multiple(int a, int b);
// 1 for a count below 1; a single value is returned unchanged; 1 as soon as a value below 2 is met.
int greatest_common_divisor_of_list(const int* values, int count);
// 1 for a count below 1; folds least_common_multiple from the first value (0 once it overflows).
int least_common_multiple_of_list(const int* values, int count);
// low < value <= high, on a circle when low is above high; 0 when low equals high.
int in_circular_range(std::uint32_t value, std::uint32_t low, std::uint32_t high);

// Packed versions: major in bits 8-15, minor (0-99) in bits 0-7, build in bits 16-31.
std::uint32_t version_from_float(float x);
// Compares the major, then the minor, then the build field; the difference of the first that differs.
int compare_versions(std::uint32_t a, std::uint32_t b);
// Installs `handler` with an empty mask and SA_RESTART (no flags for SIGALRM). Returns the previous
// handler, SIG_ERR when the system refuses, and nullptr for signal 0.
using SignalHandler = void (*)(int);
SignalHandler install_signal_handler(int signalNumber, SignalHandler handler);

// ---- Character filters and case (in place) ----

char* remove_blanks(char* text);
char* remove_blanks_and_tabs(char* text);
char* keep_letters_and_digits(char* text);
// Keeps 0x20 to 0x7E.
char* keep_printable(char* text);
char* text_lower(char* text);
char* text_upper(char* text);
void replace_char(char* text, char from, char to);
// Removes every character that occurs in `chars`.
char* remove_chars(char* text, const char* chars);
int replace_byte_in_buffer(void* buffer, int length, unsigned char from, unsigned char to);

// ---- Searching, splitting, copying ----

const char* find_byte(const char* buffer, int length, char byte);
int count_char(const char* text, char c);
// -1 unless 0 <= start <= length.
int index_of_char_from(const char* text, char c, int start);
// The terminator counts as the character 0 at index length.
int last_index_of_char(const char* text, char c);
int ends_with_char(const char* text, char c);
// The first occurrence lying within the first n characters; the text itself for an empty `wanted`.
const char* find_text_within(const char* text, int n, const char* wanted);
// The n-th field (from 1; below 2 the first) between separators, cut to size - 1; empty when
// there are fewer fields. Returns the output.
char* get_field(const char* text, char* output, int size, int n, char separator);
// Takes the next token up to `separator` from [*cursor, *cursor + *remaining): an empty token is
// null, and the cursor becomes null once nothing remains. 0 when there was nothing to take.
int next_token(const char** cursor, int* remaining, char separator, const char** token, int* tokenLength);
// Copies n bytes of source (-1: its whole text) and a terminator when n < size; else 0. The source
// must hold n bytes.
int copy_text(const char* source, int n, char* output, int size);
// size - 1 characters of "0" with the text right-aligned in them (cut to its first size - 1).
char* pad_with_zeros(char* output, const char* text, int size);
// Index of the first entry equal to the text ignoring ASCII case, or -1.
int index_in_list(const char* text, const char* const* list, int count);
// 1 for "YES", "TRUE" or "1" in any case.
int text_is_true(const char* text);
long text_to_long(const char* text);
// 1 when every character is a digit (also for null or empty).
int is_digits(const char* text);
// Classes: 1 digits; 2 letters; 3 letters and digits; 4 digits and at most one "."; 5 letters,
// digits, "@" and "."; 6 digits and at most three "."; anything else accepts every text.
int validate_text(const char* text, int textClass);

// "*" matches any run of characters (also "/" and a leading "."), "?" any one character; others
// compare exactly. No brackets or escapes.
int wildcard_match(const char* text, const char* pattern);
// Matches a file name; a name without "." is matched as if it ended in ".", so "*.*" matches it.
int name_matches_pattern(const char* name, const char* pattern);

// ---- Path pieces ("/" and "\" separate) ----

// Up to and including the last separator; empty without one.
char* directory_of_path(const char* path, char* output, int size);
char* cut_after_last_separator(char* path);
// After the last "." of the last component; empty when it has none.
char* file_extension(const char* path, char* output, int size);
// The last component without the part from its last "." on.
char* file_title(const char* path, char* output, int size);
// Process-wide, initially "/var/tmp/"; set once at start-up (no lock).
const char* temp_directory();
void set_temp_directory(const char* directory);

// ---- Hexadecimal ----
// Digits are not checked: only 0-9, A-F and a-f give the bytes they spell.

// 2n upper-case digits; when they do not fit, the output is emptied and the result is a constant
// empty text instead of the output.
const char* bytes_to_hex(const void* bytes, int n, char* output, int size);
// 0 for an odd length or more bytes than `size`; otherwise the byte count.
int hex_text_to_bytes(const char* text, void* output, int size);
int hex_to_bytes(const char* digits, int n, void* output, int size);
struct Bytes16 {
    std::uint8_t bytes[16];
};
// Exactly 32 digits, or 16 zero bytes.
Bytes16 hex32_to_bytes16(const char* text);
// The value of the last 8 digits of n; an odd count reads the first digit alone.
std::uint32_t hex_to_uint32(const char* digits, int n);
// 32 upper-case digits; a constant empty text for a size of 32 or less.
const char* format_bytes16_hex(const std::uint8_t* bytes16, char* output, int size);

// ---- Value formatters: bounded, always terminated; return the output ----

char* format_decimal(std::int32_t value, char* output, int size);
// With `sign` set, "+" precedes values that are not negative.
char* format_int(std::int32_t value, int sign, char* output, int size);
char* format_int16(std::int32_t value, int sign, char* output, int size);  // the low 16 bits, signed
char* format_int8(std::int32_t value, int sign, char* output, int size);   // the low 8 bits, signed
// Without `sign` the value is printed unsigned.
char* format_int64(std::int64_t value, int sign, char* output, int size);
char* format_uint32(std::uint32_t value, char* output, int size);
char* format_uint16(std::uint32_t value, char* output, int size);
char* format_uint8(std::uint32_t value, char* output, int size);
char* format_hex_value(std::uint32_t value, char* output, int size);  // "0X%X"
char* format_yes_no(int value, char* output, int size);
char* format_pair(int a, int b, char* output, int size);
// "a,c,b,d".
char* format_rect(int a, int b, int c, int d, char* output, int size);
// Red in the low byte: "RRGGBB", or "AARRGGBB" when the top byte is set.
char* format_colour(std::uint32_t colour, char* output, int size);
char* format_fixed_double(double value, int decimals, int sign, char* output, int size);
char* format_fixed_float(float value, int decimals, int sign, char* output, int size);
// "major.minor(2 digits).build"; these two return the formatter's length result.
int format_version(std::uint32_t version, char* output, int size);
int format_version_build(std::uint32_t version, std::uint32_t build, char* output, int size);

// ---- Sorting an index array by a parallel key array (quicksort; equal keys in any order) ----

struct SortItem32 {
    std::int32_t id;
    std::uint32_t key;
};
struct SortItem64 {
    std::int32_t id;
    std::int64_t key;
};
void sort_ids_by_key32(std::int32_t* ids, const std::uint32_t* keys, int count, int ascending);
void sort_ids_by_key64(std::int32_t* ids, const std::int64_t* keys, int count, int ascending);
int compare_key32_ascending(const void* a, const void* b);
int compare_key32_descending(const void* a, const void* b);
int compare_key64_ascending(const void* a, const void* b);
int compare_key64_descending(const void* a, const void* b);
