/*
 * Puts Windows-style system calls on top of POSIX and the C library, mostly with one short
 * function per call that turns the system's result into the 1 or 0 its callers expect. The
 * directory scan is the main path with state: scan_first reads the whole listing into a
 * heap-allocated ScanHandle, scan_next moves its index forward, and scan_close frees it. The find
 * functions wrap those three and differ in record layout and failure values. A handle carries no
 * lock, so threads must not use one at the same time, and it is dead once closed.
 */
#include "runtime/Gnu2Win.h"

#include "runtime/BoundedFormat.h"
#include "runtime/Diagnostics.h"
#include "runtime/TextRoutines.h"
#include "runtime/detail/AsciiText.h"
#include "runtime/detail/CutCopy.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

void debug_output(const char* text) {
    // A process started directly by the system's launcher has nobody reading its standard error.
    if (text == nullptr || getppid() == 1) {
        return;
    }
    const std::size_t n = std::strlen(text);
    if (n > 0) {
        // The result is taken but not acted on: a failed or partial write loses text without
        // telling the caller.
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, n);
    }
}

// errno belongs to the calling thread and later library calls may overwrite it, so read this
// directly after the call that failed.
int last_error() {
    return errno;
}

// Only null counts as bad. A dangling pointer or a range that is too short still gives 0.
int is_bad_read_pointer(const void* pointer, std::size_t) {
    return pointer == nullptr ? 1 : 0;
}

int is_bad_write_pointer(void* pointer, std::size_t) {
    return pointer == nullptr ? 1 : 0;
}

// fetch_add yields the value before the addition, hence the extra 1: a target of 4 becomes 5 and 5
// is returned. While other threads use the target, they too must access it atomically.
std::int32_t interlocked_increment(std::int32_t* target) {
    return std::atomic_ref<std::int32_t>(*target).fetch_add(1) + 1;
}

std::int32_t interlocked_decrement(std::int32_t* target) {
    return std::atomic_ref<std::int32_t>(*target).fetch_sub(1) - 1;
}

std::int32_t interlocked_exchange(std::int32_t* target, std::int32_t value) {
    return std::atomic_ref<std::int32_t>(*target).exchange(value);
}

// Unlike interlocked_increment this returns the old value: target 5 with addend 3 stores 8 and
// returns 5.
std::int32_t interlocked_exchange_add(std::int32_t* target, std::int32_t addend) {
    return std::atomic_ref<std::int32_t>(*target).fetch_add(addend);
}

std::int32_t interlocked_compare_exchange(std::int32_t* target, std::int32_t value, std::int32_t comparand) {
    // On a mismatch the call loads the current value into comparand. With target 7 and comparand
    // 5, nothing is stored and 7 is returned, so a caller recognises success by a result equal to
    // the comparand it passed.
    std::atomic_ref<std::int32_t>(*target).compare_exchange_strong(comparand, value);
    return comparand;  // holds the old value whether or not the exchange took place
}

// The recursive type lets the owning thread enter again without deadlock, but it must leave as
// often as it entered. The attribute object can be destroyed at once because an initialised mutex
// no longer depends on it.
int critical_section_init(CriticalSection* section) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) != 0) {
        report_verify_failure("gnu2win", __LINE__,
                              "0==pthread_mutexattr_settype(&attr,PTHREAD_MUTEX_RECURSIVE)");
    }
    const int result = pthread_mutex_init(section, &attr);
    pthread_mutexattr_destroy(&attr);
    return result;
}

int critical_section_enter(CriticalSection* section) {
    const int result = pthread_mutex_lock(section);
    if (result != 0) {
        report_verify_failure("gnu2win", __LINE__, "0==pthread_mutex_lock(lpCriticalSection)");
    }
    return result;
}

int critical_section_leave(CriticalSection* section) {
    const int result = pthread_mutex_unlock(section);
    if (result != 0) {
        report_verify_failure("gnu2win", __LINE__, "0==pthread_mutex_unlock(lpCriticalSection)");
    }
    return result;
}

// The section must not be held by any thread at this point. Unlike enter and leave, an error is
// only returned, not reported.
int critical_section_delete(CriticalSection* section) {
    return pthread_mutex_destroy(section);
}

// Measures by moving the file offset to the end and back, so nothing else may read or write
// through the same offset meanwhile. Only the low 32 bits survive: 4294967301 bytes give 5. A
// descriptor that cannot seek, such as a pipe, gives 4294967295.
std::uint32_t file_length(int fd) {
    const off_t position = lseek(fd, 0, SEEK_CUR);
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, position, SEEK_SET);
    return static_cast<std::uint32_t>(end);
}

int delete_file(const char* path) {
    return unlink(path) == 0 ? 1 : 0;
}

// Only an empty directory can be removed.
int remove_directory(const char* path) {
    return rmdir(path) == 0 ? 1 : 0;
}

// The process umask can take bits away from 0755. The parent must exist, and a path that already
// exists counts as failure.
int create_directory(const char* path) {
    return mkdir(path, 0755) == 0 ? 1 : 0;
}

int copy_file(const char* source, const char* target, int failIfExists) {
    if (source == nullptr || target == nullptr || access(source, F_OK) != 0) {
        return 0;
    }
    if (failIfExists != 0 && access(target, F_OK) == 0) {
        return 0;
    }
    struct stat from;
    struct stat to;
    // Device and inode together identify a file, so this also catches the same file reached
    // through a link or a differently spelled path.
    if (stat(source, &from) == 0 && stat(target, &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino) {
        return 0;  // opening the target would empty the source
    }
    std::FILE* in = std::fopen(source, "rb");
    if (in == nullptr) {
        return 0;
    }
    // "x": a target created in the meantime is not overwritten either.
    std::FILE* out = std::fopen(target, failIfExists != 0 ? "wbx" : "wb");
    if (out == nullptr) {
        std::fclose(in);
        return 0;
    }
    // The whole file is copied, however long: a target cut short must never read as success.
    constexpr std::size_t kBlock = 262144;
    const auto buffer = std::make_unique<char[]>(kBlock);
    bool ok = true;
    for (;;) {
        // A zero count means either end of file or a read error; ferror tells them apart.
        const std::size_t n = std::fread(buffer.get(), 1, kBlock, in);
        if (n == 0) {
            ok = std::ferror(in) == 0;
            break;
        }
        if (std::fwrite(buffer.get(), 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    std::fclose(in);
    // Closing flushes the last buffered bytes, so a full disk may show up only here. After a
    // failure the partial target stays on disk.
    if (std::fclose(out) != 0) {
        ok = false;
    }
    return ok ? 1 : 0;
}

// 0 means the path could not be examined, since a success holds at least the directory or the
// normal value. Links are followed. The values are separate bits, so a directory without write
// access gives 16 + 1 = 17.
std::uint32_t get_file_attributes(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        return 0;
    }
    std::uint32_t attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeNormal;
    if (access(path, W_OK) != 0) {
        attributes += kAttributeReadOnly;
    }
    return attributes;
}

int set_file_attributes(const char*, std::uint32_t) {
    return 0;
}

namespace {

// Lets through everything except FIFOs and entries whose type cannot be found out. Directories
// pass, including "." and "..", so these reach the pattern test too.
bool isCandidate(const ScanHandle& scan, const dirent& entry) {
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        // Some file systems give no type in the listing; ask the entry itself.
        char path[kMaxPathText];
        ruv_nsprintf(path, sizeof path, "%s%s", scan.directory, entry.d_name);
        struct stat st;
        // lstat judges a symbolic link as a link, in line with the type a listing gives, instead
        // of following it to its target.
        if (lstat(path, &st) != 0) {
            return false;
        }
        type = IFTODT(st.st_mode);
    }
    return type != DT_UNKNOWN && type != DT_FIFO;
}

bool matches(const ScanHandle& scan, int index) {
    const dirent& entry = *scan.entries[index];
    return isCandidate(scan, entry) && name_matches_pattern(entry.d_name, scan.pattern) != 0;
}

// Describes the entry at scan.index, so the index must be set before the call.
void fillEntry(const ScanHandle& scan, ScanEntry* out) {
    const dirent& entry = *scan.entries[scan.index];
    *out = ScanEntry{};
    detail::cutCopy(entry.d_name, out->name, sizeof out->name);
    char path[kMaxPathText];
    ruv_nsprintf(path, sizeof path, "%s%s", scan.directory, entry.d_name);
    struct stat st;
    // The entry may have vanished since the listing was read. Its times and size then stay 0, and
    // only the listed type can still mark it as a directory.
    if (lstat(path, &st) == 0) {
        out->attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : 0;
        out->changeTime = st.st_ctime;
        out->accessTime = st.st_atime;
        out->modifyTime = st.st_mtime;
        out->size = static_cast<std::uint32_t>(st.st_size);
    } else if (entry.d_type == DT_DIR) {
        out->attributes = kAttributeDirectory;
    }
}

// scandir allocates each entry and the array itself with malloc, so they need free, not delete.
void releaseEntries(dirent** entries, int count) {
    for (int i = 0; i < count; ++i) {
        std::free(entries[i]);
    }
    std::free(entries);
}

// A scan marks anything but a directory with 0, which becomes kAttributeNormal here. The high size
// word is 0 because the scan entry carries only 32 bits of size.
FindData toFindData(const ScanEntry& entry) {
    FindData data;
    data.attributes = entry.attributes == kAttributeDirectory ? kAttributeDirectory : kAttributeNormal;
    detail::cutCopy(entry.name, data.name, sizeof data.name);
    data.sizeHigh = 0;
    data.sizeLow = entry.size;
    data.changeTime = entry.changeTime;
    data.accessTime = entry.accessTime;
    data.modifyTime = entry.modifyTime;
    return data;
}

}  // namespace

// Splits the path at its last slash: "/tmp/log/a.txt" gives directory "/tmp/log/" and pattern
// "a.txt". A path without a slash is refused, so the current directory must be written as "./".
ScanHandle* scan_first(const char* path, ScanEntry* entry) {
    if (path == nullptr || entry == nullptr) {
        return kInvalidScanHandle;
    }
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        return kInvalidScanHandle;
    }
    auto scan = std::make_unique<ScanHandle>();
    const std::size_t directoryLength = static_cast<std::size_t>(slash - path) + 1;
    // The slash is already counted, so equality would leave no room for the terminator.
    if (directoryLength >= sizeof scan->directory) {
        return kInvalidScanHandle;
    }
    std::memcpy(scan->directory, path, directoryLength);
    scan->directory[directoryLength] = '\0';
    detail::cutCopy(slash + 1, scan->pattern, sizeof scan->pattern);

    // The whole listing is read and sorted now; files created later do not appear in this scan.
    scan->count = scandir(scan->directory, &scan->entries, nullptr, alphasort);
    if (scan->count < 0) {
        scan->entries = nullptr;
        return kInvalidScanHandle;
    }
    for (int i = 0; i < scan->count; ++i) {
        if (matches(*scan, i)) {
            scan->index = i;
            fillEntry(*scan, entry);
            return scan.release();
        }
    }
    // The unique_ptr frees only the handle, which has no destructor for its entries, so they are
    // released by hand.
    releaseEntries(scan->entries, scan->count);
    return kInvalidScanHandle;
}

// When nothing more matches, the index and the caller's entry stay unchanged, so further calls
// give -1 again.
int scan_next(ScanHandle* handle, ScanEntry* entry) {
    if (handle == nullptr || handle == kInvalidScanHandle || entry == nullptr) {
        return -1;
    }
    for (int i = handle->index + 1; i < handle->count; ++i) {
        if (matches(*handle, i)) {
            handle->index = i;
            fillEntry(*handle, entry);
            return 0;
        }
    }
    return -1;
}

int scan_close(ScanHandle* handle) {
    if (handle != nullptr && handle != kInvalidScanHandle) {
        releaseEntries(handle->entries, handle->count);
        delete handle;
    }
    return 0;
}

// The local entry allows a null data pointer for callers that only want to know whether something
// matches. The handle must be closed even then.
ScanHandle* find_first(const char* path, FindData* data) {
    ScanEntry entry;
    ScanHandle* handle = scan_first(path, &entry);
    if (handle == kInvalidScanHandle) {
        return nullptr;
    }
    if (data != nullptr) {
        *data = toFindData(entry);
    }
    return handle;
}

int find_next(ScanHandle* handle, FindData* data) {
    ScanEntry entry;
    // A null handle needs no test of its own: scan_next answers it with -1, which ends the search
    // here.
    if (scan_next(handle, &entry) != 0) {
        return 0;
    }
    if (data != nullptr) {
        *data = toFindData(entry);
    }
    return 1;
}

int find_close(ScanHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    scan_close(handle);
    return 1;
}

// localtime_r fills the caller's own structure, whereas localtime shares one buffer that another
// thread could overwrite.
std::tm local_time_of(CalendarTime time) {
    std::tm result{};
    const std::time_t t = static_cast<std::time_t>(time);
    localtime_r(&t, &result);
    return result;
}

void get_local_time(SystemTime* time) {
    if (time == nullptr) {
        return;
    }
    // One clock reading supplies both the seconds and the milliseconds, so the two cannot disagree
    // across a second boundary.
    timeval now{};
    gettimeofday(&now, nullptr);
    const std::tm local = local_time_of(now.tv_sec);
    // The C library counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    time->year = static_cast<std::uint16_t>(local.tm_year + 1900);
    time->month = static_cast<std::uint16_t>(local.tm_mon + 1);
    time->dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    time->day = static_cast<std::uint16_t>(local.tm_mday);
    time->hour = static_cast<std::uint16_t>(local.tm_hour);
    time->minute = static_cast<std::uint16_t>(local.tm_min);
    time->second = static_cast<std::uint16_t>(local.tm_sec);
    time->milliseconds = static_cast<std::uint16_t>(now.tv_usec / 1000);
}

// Reads the fields as local time and ignores dayOfWeek and milliseconds. mktime normalises days
// out of range, so 31 April becomes 1 May. A time it cannot represent arrives as -1 in the result,
// while the return value is still 1.
int system_time_to_time(const SystemTime* time, CalendarTime* result) {
    std::tm local{};
    local.tm_year = time->year - 1900;
    local.tm_mon = time->month - 1;
    local.tm_mday = time->day;
    local.tm_hour = time->hour;
    local.tm_min = time->minute;
    local.tm_sec = time->second;
    local.tm_isdst = -1;  // the C library knows whether daylight saving time is in effect
    if (result != nullptr) {
        *result = static_cast<CalendarTime>(std::mktime(&local));
    }
    return 1;
}

// clock counts processor time used by the process, not elapsed time, so sleeping does not advance
// it. POSIX fixes its unit at a millionth of a second: 2500000 gives 2.
std::uint32_t clock_seconds() {
    return static_cast<std::uint32_t>(std::clock() / 1000000);
}

void* load_library(const char* path) {
    // RTLD_NOW resolves all function references at once, so a missing one fails here and not at
    // its first call.
    void* handle = dlopen(path, RTLD_NOW);
    if (handle == nullptr) {
        std::printf("\r\ndlopen failed: %s %s\r\n", path == nullptr ? "(null)" : path, dlerror());
        return nullptr;
    }
    return handle;
}

void* get_symbol_address(void* library, const char* name) {
    return dlsym(library, name);
}

int free_library(void* library) {
    return dlclose(library) == 0 ? 1 : 0;
}

int module_file_name(void* library, char* output, int size) {
    if (output != nullptr && size > 0) {
        output[0] = '\0';
    }
    if (output == nullptr || size <= 0) {
        return 0;
    }
    if (library == nullptr) {
        // readlink adds no terminator, so one byte is held back for it. A path longer than size -
        // 1 is cut without notice.
        const ssize_t n = readlink("/proc/self/exe", output, static_cast<std::size_t>(size - 1));
        if (n < 0) {
            output[0] = '\0';
            return 0;
        }
        output[n] = '\0';
        return static_cast<int>(n);
    }
    using SoName = const char* (*)();
    // A library is asked for its own name through a function it must export. Without that export
    // the result is 0 and the output stays empty.
    const auto getsoname = reinterpret_cast<SoName>(dlsym(library, "_getsoname"));
    if (getsoname == nullptr) {
        return 0;
    }
    const char* soname = getsoname();
    detail::cutCopy(soname == nullptr ? "" : soname, output, size);
    return static_cast<int>(std::strlen(output));
}

namespace {

// On entry the size is the buffer's room; on return it is the full name length without terminator.
// An 11-character name with room for 8 sets it to 11, so a value not below the room passed in
// means the name did not fit.
int copyName(const char* name, char* output, std::uint32_t* size) {
    if (size == nullptr) {
        return 1;
    }
    if (output != nullptr && *size > 0) {
        detail::cutCopy(name, output, std::size_t{*size});
    }
    *size = static_cast<std::uint32_t>(name == nullptr ? 0 : std::strlen(name));
    return 1;
}

}  // namespace

int get_user_name(char* output, std::uint32_t* size) {
    const char* name = getlogin();
    if (name == nullptr) {
        // Without a controlling terminal there is no login record; the account's name serves.
        const passwd* pw = getpwuid(geteuid());
        name = pw == nullptr ? nullptr : pw->pw_name;
    }
    return copyName(name == nullptr ? "" : name, output, size);
}

int get_computer_name(char* output, std::uint32_t* size) {
    char host[kMaxPathText] = {};
    // The zeroed last byte is kept out of reach because a cut host name may come back
    // unterminated. If the call fails, the name is empty.
    gethostname(host, sizeof host - 1);
    return copyName(host, output, size);
}

namespace {

// Works in place and returns the same pointer; a null text passes through as null.
template <typename Change>
char* changeEachChar(char* text, Change change) {
    for (char* p = text; p != nullptr && *p != '\0'; ++p) {
        *p = change(*p);
    }
    return text;
}

}  // namespace

char* string_upper(char* text) {
    return changeEachChar(text, ascii::toUpper);
}

char* string_lower(char* text) {
    return changeEachChar(text, ascii::toLower);
}

char* string_swap_case(char* text) {
    // Upper and lower case ASCII letters differ only in bit 0x20: 0x61 becomes 0x41 and back. The
    // letter test matters because the flip would also turn "[" into "{".
    return changeEachChar(text, [](char c) { return ascii::isLetter(c) ? static_cast<char>(c ^ 0x20) : c; });
}

// Steps over one character of double-byte text, where a byte from 0xA0 up leads a pair. A lead
// byte right before the terminator counts as one, so the end is not jumped over. The position must
// be at the start of a character, and the caller must stop at the terminator itself, since this
// would step past it.
const char* char_next(const char* position) {
    if (position == nullptr) {
        return nullptr;
    }
    if (static_cast<unsigned char>(position[0]) >= 0xA0 && position[1] != '\0') {
        return position + 2;
    }
    return position + 1;
}

int multibyte_to_wide(std::uint32_t, std::uint32_t, const char*, int, wchar_t*, int) {
    return 0;
}

int wide_to_multibyte(std::uint32_t, std::uint32_t, const wchar_t*, int, char*, int, const char*, int*) {
    return 0;
}

std::uint32_t get_environment_value(const char*, char* output, std::uint32_t size) {
    // Emptying the buffer gives a caller that ignores the result a valid empty string instead of
    // old contents.
    if (output != nullptr && size != 0) {
        output[0] = '\0';
    }
    return 0;
}

int set_environment_value(const char*, const char*) {
    return 1;
}

// Neither pointer is tested, so both must be valid.
int copy_int32_value(const std::int32_t* source, std::int32_t* target) {
    *target = *source;
    return 1;
}
