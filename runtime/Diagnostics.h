#pragma once
// Developer diagnostics of the runtime: a debug channel, invariant reports, a log file, hex dumps
// and a process-wide debug-break flag. None of it is shown to the user, and nothing but
// catch_debug_break stops the program.
//
// Never pass a key, a password or other secret to the log or to a hex dump: the log file is plain
// text on disk.

#include <cstdint>

// Where debug texts go. The default writes each text with one write to standard error, and
// nothing when the process was started by init (parent process id 1).
using DebugSink = void (*)(const char* text);
// Installs `sink` (nullptr: the default) and returns the one it replaces.
DebugSink set_debug_sink(DebugSink sink);

// Formats (cut to 1023 characters) and hands the text to the debug sink; no line end is added.
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "THREAD[<thread>]VERIFY: \tFILE:<module> LINE:<line> EXCEPTION: <condition>\n" on the debug
// channel. Execution goes on after every report.
void report_verify_failure(const char* module, int line, const char* condition);
// The same with "ASSERT:" in place of "VERIFY:".
void report_assert_failure(const char* module, int line, const char* condition);
// "FIXME\tFILE:<module> LINE:<line> FIX_ME: <remark>\n".
void report_fixme(const char* module, int line, const char* remark);

// Sets the log file's full path (at most 259 characters; a longer one is refused and the old path
// kept). An empty path returns to the default file, "RuviVEDA.log" in the user's private state
// folder ($XDG_STATE_HOME/hvmb, else ~/.local/state/hvmb, created with mode 0700).
void set_log_file_path(const char* path);
// The most the log file holds. An entry that would take it past this starts the file afresh, the
// previous one kept (once) under the same path with ".1" appended.
constexpr long kLogFileBound = 4L * 1024 * 1024;

// Appends the formatted text (cut to 1023 characters) to the log file as one line: a text that
// does not end with "\n" gets one. The file is opened for each call, created with mode 0600, never
// followed through a symbolic link and never longer than kLogFileBound. A format beginning with
// "open:" (any case) is not formatted: its rest is the new log path, as with set_log_file_path.
// Failures drop the text silently.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "<title>,SIZE=<count>\r\n", then one line per 16 bytes: the line number as "%04X", three
// blanks, "%02X " per byte with two more blanks after the 8th and 16th byte, and "\r\n". Pauses
// 10 ms after each line.
void log_hex_dump(const void* bytes, int count, const char* titleFormat, ...)
    __attribute__((format(printf, 3, 4)));
// Builds the same lines and pauses as log_hex_dump but writes nothing: the debug copy of a dump is
// switched off.
void debug_hex_dump(const void* bytes, int count, const char* titleFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Exchanges the debug-break flag with `value`; announces it on the debug channel when the flag
// was clear.
void set_debug_break(std::int32_t value);
// Clears the flag; returns 0 when it was clear, otherwise announces the break and ends the
// process with exit code 0.
int catch_debug_break();

// 1 for a non-null pointer; the size and the writable flag are not looked at.
int is_valid_pointer(const void* pointer, int size, int writable);
