#pragma once
// printf-style formatting into a caller's buffer that never writes past its size and always
// leaves a terminated text.

#include <cstdarg>
#include <string>

// Formats into buffer[0, size). A size below 1 gives 0 and leaves the buffer alone. The result is
// the length of the full output as vsnprintf reports it, except that an output of exactly `size`
// characters, or a formatting error, gives size - 1 (the length actually kept).
int ruv_nsprintf(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int ruv_vnsprintf(char* buffer, int size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Appends to the terminated text in buffer, `size` being the whole buffer's size. Gives 0 and
// appends nothing when no character fits; otherwise the length of the appended output under the
// same rule, with the room behind the text in place of `size`.
int ruv_nscatprintf(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int ruv_vnscatprintf(char* buffer, int size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// One number through a printf pattern that takes exactly one double ("%.2f万"), the whole output
// however long; the empty text on a formatting error.
std::string format_number(const char* format, double value);
