#pragma once
// Text operations on NUL-terminated byte texts: pieces, trims, searches, replacements, line ends,
// splits, key-value lookups, code-page conversions and a random text. A character is one byte.
//
// Counts: -1 means "all of the text" for string_left, string_mid, string_keep_left and
// string_keep_mid; any other negative count, and every negative count for the right-hand forms,
// means nothing. A copying form writes at most destSize - 1 characters and a terminator; a null
// destination or a size below 1 is reported on the debug channel and nothing is written.
// An empty search pattern finds nothing and replaces nothing.

#include <cstdint>

// ---- Pieces ----

char* string_left(const char* text, int n, char* dest, int destSize);
char* string_right(const char* text, int n, char* dest, int destSize);
// From index `start` (a negative start gives an empty piece), at most n characters.
char* string_mid(const char* text, int start, int n, char* dest, int destSize);
char* string_keep_left(char* text, int n);
char* string_keep_right(char* text, int n);
char* string_keep_mid(char* text, int start, int n);

// ---- Trimming (in place) ----

// Blanks and tabs at both ends.
char* string_trim(char* text);
// Blanks, tabs and "0" at the front; blanks and tabs at the end.
char* string_trim_zeros(char* text);
// Blanks only, at both ends.
char* string_trim_spaces(char* text);
char* string_strip_spaces(char* text);

// ---- Searching and counting ----

// Non-overlapping occurrences.
int string_count(const char* text, const char* pattern);
// -1 when none, or when start is negative or beyond the length.
int string_find_from(const char* text, const char* pattern, int start);
// The last occurrence, overlapping ones included; -1 when none.
int string_find_last(const char* text, const char* pattern);
int string_find_any_from(const char* text, const char* set, int start);
// The first case-insensitive occurrence lying within the first n characters; the text itself for
// an empty pattern.
const char* string_find_nocase(const char* text, int n, const char* pattern);
// Upper-cases in place; returns the position of the terminator.
char* string_make_upper(char* text);

// ---- Replacing and editing ----

// Replaces every occurrence in place (a null replacement is empty). 0 as soon as a replacement
// would make the text reach `capacity` bytes (the replacements made so far stay), else 1.
int string_replace(char* text, int capacity, const char* pattern, const char* replacement);
// A new text with every occurrence replaced, to be released with free(); null (and reported) when
// memory runs out.
char* string_replace_dup(const char* text, const char* pattern, const char* replacement);
// Turns every line feed not behind a carriage return into CR LF in place, within a buffer of
// `size` bytes; when the buffer runs out, only the last line feeds are converted.
char* string_lf_to_crlf(char* text, int size);
// Removes every line ("\r\n"-ended) that begins with the pattern.
char* string_remove_lines(char* text, const char* pattern);

// ---- Splitting and lookup ----
// The split forms cut the caller's text by writing terminators over separators and store pointers
// into it; after a -1 the text may already be cut.

// The n-th field (from 1) between separator texts; empty beyond the last field or for an empty
// separator.
char* string_get_field(const char* text, char* dest, int destSize, int n, const char* separator);
// Cuts at the first n - 1 separators into exactly n parts; -1 when n <= 0 or separators are missing.
int string_split_exact(char* text, const char* separator, int n, char** parts);
// Splits sections headed by lines ending in ":\r\n" into names and bodies; at most maxSections are
// stored. Returns the number stored.
int string_split_sections(char* text, int length, char** names, char** bodies, int maxSections);
// Splits at every separator into parts trimmed of blanks and tabs. With `bracket`, "[...]" groups
// (nested) stay whole and lose their outer brackets; an unbalanced "[" gives -1. When more than n
// parts exist, `strict` gives -1, otherwise the first n. An empty separator gives 0.
int string_split_ex(char* text, const char* separator, int bracket, int strict, char** parts, int n);
int string_split(char* text, const char* separator, int bracket, char** parts, int n);
int string_split_char(char* text, char separator, int bracket, char** parts, int n);
// Splits into parts, then each part at its first assignment text into a trimmed key and value.
int string_split_pairs_ex(char* text, int n, int flag, char** keys, char** values, const char* separator,
                          const char* assignment);
int string_split_pairs(char* text, int n, char** keys, char** values, const char* separator,
                       const char* assignment);
// The value of the first field whose trimmed key equals `key` ignoring case; the search stops at the
// first empty field. Values are not trimmed.
char* string_get_value(const char* text, char* dest, int destSize, const char* key, const char* separator,
                       char assignment);
char* string_get_value_char(const char* text, char* dest, int destSize, const char* key, char separator,
                            char assignment);

// ---- Code pages (936 and 54936: GB18030; 65001: UTF-8) and escapes ----

// Converts and terminates, cut on a character boundary to destSize - 1 bytes (a negative size:
// the source length + 1). Returns the length written; 0 and an empty destination for a null
// source or destination, a size of 0, an unknown code page or nothing converted.
int convert_code_page(const char* source, int sourceCodePage, char* dest, int destSize, int targetCodePage);
int code_page_to_utf8(const char* source, int sourceCodePage, char* dest, int destSize);
int utf8_to_code_page(const char* source, int targetCodePage, char* dest, int destSize);
// Replaces "\uXXXX" escapes by their characters in GB18030, in place, never lengthening the text.
char* decode_unicode_escapes(char* text);
// No script conversion: with the code pages 936 and 950 the text stays as it is (emptied when it
// does not fit in `size`); any other pair leaves it untouched.
char* convert_chinese_script(char* text, int size, int codePageA, int codePageB, int direction);

// ---- Random text ----

// n characters drawn from the digits and the Latin letters, and a terminator (dest holds n + 1).
// Uses a generator of its own, seeded from the system's random source.
char* random_alnum_string(char* dest, int n);
