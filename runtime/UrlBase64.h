#pragma once
// Percent coding of URL query values and Base64 (RFC 4648 alphabet, no line breaks) into caller
// buffers of a stated size n. Nothing is ever written at position n or beyond: a routine that runs
// out of room returns -1 at once and leaves what it wrote so far, without a terminator. Malformed
// input is never an error.

#include <string>

// Keeps ASCII letters and digits; every other byte becomes "%XX" in upper-case hex ("-", "_",
// ".", "~" and the blank too). Returns the encoded length, or -1.
int url_encode(const char* source, char* output, int n);
// url_encode of the text (up to a NUL byte) into a string of its own, which is always long enough.
std::string url_encode_text(const std::string& text);
// "%" and two hex digits (either case) become one byte; everything else, an incomplete escape and
// "+" included, is copied. Returns the number of bytes written before the terminator, or -1.
int url_decode(const char* source, char* output, int n);
// url_decode over the text's own buffer, which the result never outgrows. Returns the text.
char* url_decode_in_place(char* text);

// Zero-fills output[0, n), then writes the Base64 text of `length` bytes (a negative length: the
// source is a terminated text) and a terminator. Returns the text length, 0 for n = 0, an empty or
// null source, or -1 (n negative or too small).
int base64_encode(const void* source, int length, char* output, int n);
// Zero-fills output[0, n), then decodes every alphabet character of the text, skipping all other
// bytes ("=" included), and writes a terminator. Returns the byte count, 0 for n = 0 or an empty
// source, or -1 when a byte or the terminator does not fit; the bytes that did fit stay.
int base64_decode(const char* source, void* output, int n);
// base64_decode that also gives -1 when the count leaves no room for the terminator.
int base64_decode_terminated(const char* source, void* output, int n);
