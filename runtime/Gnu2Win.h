#pragma once
// The Windows-style system operations the support library is written against, over POSIX:
// interlocked arithmetic, recursive critical sections, files and directory scans, local time,
// modules, user and host names. Plain free functions over caller-owned buffers.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// Seconds since 1970-01-01 00:00 UTC. Held in 64 bits so that dates after 2038 stay exact.
using CalendarTime = std::int64_t;

using CriticalSection = pthread_mutex_t;

struct SystemTime {
    std::uint16_t year = 0;       // four digits
    std::uint16_t month = 0;      // 1 to 12
    std::uint16_t dayOfWeek = 0;  // 0 is Sunday
    std::uint16_t day = 0;        // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

inline constexpr std::uint32_t kAttributeReadOnly = 1;
inline constexpr std::uint32_t kAttributeDirectory = 16;
inline constexpr std::uint32_t kAttributeNormal = 128;
inline constexpr int kMaxPathText = 260;  // 259 characters and a terminator

// One entry of a directory scan.
struct ScanEntry {
    std::uint32_t attributes = 0;  // kAttributeDirectory or 0
    CalendarTime changeTime = 0;
    CalendarTime accessTime = 0;
    CalendarTime modifyTime = 0;
    std::uint32_t size = 0;  // low 32 bits of the byte count
    char name[kMaxPathText] = {};
};

// The same entry as find_first and find_next hand it out.
struct FindData {
    std::uint32_t attributes = 0;  // kAttributeDirectory or kAttributeNormal
    char name[kMaxPathText] = {};
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
    CalendarTime changeTime = 0;
    CalendarTime accessTime = 0;
    CalendarTime modifyTime = 0;
};

struct dirent;

// An open directory scan; the caller owns it until scan_close or find_close.
struct ScanHandle {
    char directory[kMaxPathText] = {};  // up to and including the last "/"
    char pattern[kMaxPathText] = {};
    dirent** entries = nullptr;  // sorted by name
    int index = 0;
    int count = 0;
};

// scan_first's failure value; find_first fails with nullptr instead.
inline ScanHandle* const kInvalidScanHandle = reinterpret_cast<ScanHandle*>(~std::uintptr_t{0});

// Diagnostics and errors
void debug_output(const char* text);
int last_error();
int is_bad_read_pointer(const void* pointer, std::size_t size);
int is_bad_write_pointer(void* pointer, std::size_t size);

// Interlocked arithmetic, each a full memory barrier
std::int32_t interlocked_increment(std::int32_t* target);
std::int32_t interlocked_decrement(std::int32_t* target);
std::int32_t interlocked_exchange(std::int32_t* target, std::int32_t value);
std::int32_t interlocked_exchange_add(std::int32_t* target, std::int32_t addend);
std::int32_t interlocked_compare_exchange(std::int32_t* target, std::int32_t value, std::int32_t comparand);

// Critical sections (recursive mutexes). enter and leave return 0 or the system's error number;
// a failure has been reported and the caller must not touch what the section guards.
int critical_section_init(CriticalSection* section);
int critical_section_enter(CriticalSection* section);
int critical_section_leave(CriticalSection* section);
int critical_section_delete(CriticalSection* section);

// Files and directories: 1 for success, 0 for failure unless said otherwise
std::uint32_t file_length(int fd);
int delete_file(const char* path);
int remove_directory(const char* path);
int create_directory(const char* path);
int copy_file(const char* source, const char* target, int failIfExists);
std::uint32_t get_file_attributes(const char* path);
int set_file_attributes(const char* path, std::uint32_t attributes);
ScanHandle* scan_first(const char* path, ScanEntry* entry);
int scan_next(ScanHandle* handle, ScanEntry* entry);  // 0 found, -1 none left
int scan_close(ScanHandle* handle);
ScanHandle* find_first(const char* path, FindData* data);
int find_next(ScanHandle* handle, FindData* data);  // 1 found, 0 none left
int find_close(ScanHandle* handle);

// Time
void get_local_time(SystemTime* time);
int system_time_to_time(const SystemTime* time, CalendarTime* result);
std::uint32_t clock_seconds();
std::tm local_time_of(CalendarTime time);

// Modules and dynamic libraries
void* load_library(const char* path);
void* get_symbol_address(void* library, const char* name);
int free_library(void* library);
int module_file_name(void* library, char* output, int size);

// Users and host
int get_user_name(char* output, std::uint32_t* size);
int get_computer_name(char* output, std::uint32_t* size);

// Text
char* string_upper(char* text);
char* string_lower(char* text);
char* string_swap_case(char* text);
const char* char_next(const char* position);
int multibyte_to_wide(std::uint32_t codePage, std::uint32_t flags, const char* source, int sourceLength,
                      wchar_t* target, int targetSize);
int wide_to_multibyte(std::uint32_t codePage, std::uint32_t flags, const wchar_t* source, int sourceLength,
                      char* target, int targetSize, const char* defaultChar, int* defaultUsed);

// Environment (no variable is ever found or changed)
std::uint32_t get_environment_value(const char* name, char* output, std::uint32_t size);
int set_environment_value(const char* name, const char* value);

int copy_int32_value(const std::int32_t* source, std::int32_t* target);
