#include "runtime/Diagnostics.h"

#include "runtime/BoundedFormat.h"
#include "runtime/Gnu2Win.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int kTextSize = 1024;
constexpr int kPathSize = 260;
constexpr int kDumpLineSize = 256;

std::atomic<DebugSink> g_sink{&debug_output};
std::atomic<std::int32_t> g_debugBreak{0};

// The path is read and written whole under the lock, so a logging thread never sees half of a
// path that another thread is setting.
std::mutex g_logPathMutex;
char g_logPath[kPathSize] = "";
// One writer at a time: two threads that both found the file full would otherwise set aside the
// fresh file of the first in place of the full one.
std::mutex g_logRotationMutex;

void* threadIdentity() {
    return reinterpret_cast<void*>(pthread_self());
}

// Creates every missing folder of `path` with mode 0700.
void makePrivateFolders(const char* path) {
    char partial[kPathSize];
    if (ruv_nsprintf(partial, kPathSize, "%s", path) >= kPathSize) {
        return;
    }
    for (char* p = partial + 1; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\0';
            mkdir(partial, 0700);
            *p = '/';
        }
    }
    mkdir(partial, 0700);
}

bool defaultLogPath(char* out, int size) {
    char folder[kPathSize];
    int n = 0;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        n = ruv_nsprintf(folder, kPathSize, "%s/hvmb", state);
    } else {
        const char* home = std::getenv("HOME");
        passwd entry{};
        passwd* found = nullptr;
        char scratch[1024];
        if ((home == nullptr || home[0] != '/') &&
            getpwuid_r(getuid(), &entry, scratch, sizeof scratch, &found) == 0 && found != nullptr) {
            home = found->pw_dir;
        }
        if (home == nullptr || home[0] != '/') {
            return false;
        }
        n = ruv_nsprintf(folder, kPathSize, "%s/.local/state/hvmb", home);
    }
    if (n >= kPathSize - 1) {
        return false;
    }
    makePrivateFolders(folder);
    return ruv_nsprintf(out, size, "%s/RuviVEDA.log", folder) < size - 1;
}

int openLog(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void appendToLog(const char* text) {
    char path[kPathSize];
    {
        std::lock_guard<std::mutex> lock(g_logPathMutex);
        std::memcpy(path, g_logPath, sizeof path);
    }
    if (path[0] == '\0' && !defaultLogPath(path, kPathSize)) {
        return;
    }
    // One entry a line: a text without its own line end gets one, in the same write so that the
    // entries of different threads never interleave.
    const std::size_t length = std::strlen(text);
    char entry[kTextSize + 1];
    std::memcpy(entry, text, length);
    std::size_t size = length;
    if (length == 0 || text[length - 1] != '\n') {
        entry[size++] = '\n';
    }
    // The size is checked and the entry written under one lock, so that no two entries both fit
    // the room that only one of them has.
    std::lock_guard<std::mutex> rotation(g_logRotationMutex);
    int fd = openLog(path);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0 &&
        info.st_size + static_cast<off_t>(size) > static_cast<off_t>(kLogFileBound)) {
        // The full file becomes the one kept copy (replacing the one before), and the entry opens a
        // new file.
        char kept[kPathSize + 2];
        ruv_nsprintf(kept, sizeof kept, "%s.1", path);
        close(fd);
        if (rename(path, kept) != 0) {
            return;
        }
        fd = openLog(path);
        if (fd < 0) {
            return;
        }
    }
    const ssize_t ignored = write(fd, entry, size);
    (void)ignored;
    close(fd);
}

void report(const char* outer, const char* module, int line, const char* condition, const char* kind) {
    char inner[kTextSize];
    ruv_nsprintf(inner, kTextSize, "FILE:%s LINE:%d %s: %s", module != nullptr ? module : "", line, kind,
                 condition != nullptr ? condition : "");
    if (outer == nullptr) {
        debug_printf("FIXME\t%s\n", inner);
    } else {
        debug_printf("THREAD[%p]%s: \t%s\n", threadIdentity(), outer, inner);
    }
}

void hexDump(bool toLog, const void* bytes, int count, const char* titleFormat, va_list args) {
    char title[kTextSize] = "";
    if (titleFormat != nullptr) {
        ruv_vnsprintf(title, kTextSize, titleFormat, args);
    }
    if (toLog) {
        log_printf("%s,SIZE=%d\r\n", title, count);
    }
    if (count < 1 || bytes == nullptr) {
        return;
    }
    const auto* data = static_cast<const unsigned char*>(bytes);
    const int lines = (count + 15) / 16;
    for (int k = 0; k < lines; ++k) {
        char line[kDumpLineSize];
        ruv_nsprintf(line, kDumpLineSize, "%04X   ", static_cast<unsigned>(k));
        for (int i = 0; i < 16 && 16 * k + i < count; ++i) {
            ruv_nscatprintf(line, kDumpLineSize, "%02X ", data[16 * k + i]);
            if (i == 7 || i == 15) {
                ruv_nscatprintf(line, kDumpLineSize, "  ");
            }
        }
        ruv_nscatprintf(line, kDumpLineSize, "\r\n");
        if (toLog) {
            log_printf("%s", line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

DebugSink set_debug_sink(DebugSink sink) {
    return g_sink.exchange(sink != nullptr ? sink : &debug_output);
}

void debug_printf(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    ruv_vnsprintf(text, kTextSize, format, args);
    va_end(args);
    g_sink.load()(text);
}

void report_verify_failure(const char* module, int line, const char* condition) {
    report("VERIFY", module, line, condition, "EXCEPTION");
}

void report_assert_failure(const char* module, int line, const char* condition) {
    report("ASSERT", module, line, condition, "EXCEPTION");
}

void report_fixme(const char* module, int line, const char* remark) {
    report(nullptr, module, line, remark, "FIX_ME");
}

void set_log_file_path(const char* path) {
    if (path == nullptr) {
        path = "";
    }
    const std::size_t length = std::strlen(path);
    if (length >= static_cast<std::size_t>(kPathSize)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_logPathMutex);
    std::memcpy(g_logPath, path, length + 1);
}

void log_printf(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    // The rest of an "open:" command is a path, never a format.
    if (strncasecmp(format, "open:", 5) == 0) {
        set_log_file_path(format + 5);
        return;
    }
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    ruv_vnsprintf(text, kTextSize, format, args);
    va_end(args);
    appendToLog(text);
}

void log_hex_dump(const void* bytes, int count, const char* titleFormat, ...) {
    va_list args;
    va_start(args, titleFormat);
    hexDump(true, bytes, count, titleFormat, args);
    va_end(args);
}

void debug_hex_dump(const void* bytes, int count, const char* titleFormat, ...) {
    va_list args;
    va_start(args, titleFormat);
    hexDump(false, bytes, count, titleFormat, args);
    va_end(args);
}

void set_debug_break(std::int32_t value) {
    if (g_debugBreak.exchange(value) == 0) {
        debug_printf("-----------------SetDebugBreak------------------\r\n");
    }
}

int catch_debug_break() {
    if (g_debugBreak.exchange(0) == 0) {
        return 0;
    }
    debug_printf("-----------------CatchDebugBreak------------------\r\n");
    std::exit(0);
}

int is_valid_pointer(const void* pointer, int /*size*/, int /*writable*/) {
    return pointer != nullptr ? 1 : 0;
}
