#pragma once
// Paths relative to a base directory or to the program's own directory, directory trees, the
// search path, whole-file and whole-tree operations, and thin thread wrappers.
// "/" separates; "\" is accepted as well where said; "//server/..." is a network path.

#include "runtime/Gnu2Win.h"

#include <pthread.h>

#include <cstdint>

// Joins path to base (which ends in a separator) unless path is absolute, drops quotes and blanks
// around separators, and resolves ".", ".." and runs of separators. Returns output.
char* make_full_path(const char* base, const char* path, char* output, int size);
// make_full_path against the running program's directory.
char* module_relative_path(const char* path, char* output, int size);
// The module's directory with its final separator. Without an output, one process-wide buffer of
// kMaxPathText bytes is used and returned; each such call overwrites it.
char* module_directory(void* library, char* output, int size);
// Trims blanks, turns "\" into "/" and ends the text with "/" (within capacity). Returns text.
char* make_dir_path(char* text, int capacity);
// Creates every directory along the path (mode 0755); existing ones and failures are ignored.
void create_directory_tree(const char* path);
void add_to_search_path(const char* directory);
void* load_library_in_path(const char* path);

int file_exists(const char* path);
int file_can_open(const char* path);
CalendarTime file_modify_time(const char* path);  // of the path itself, 0 when it cannot be examined
std::int32_t file_length_fd(int fd);
// Copies one file, or every match of a "*"/"?" pattern (names beginning with "." skipped),
// entering subdirectories whose names match. Goes on after a failed step.
void copy_files(const char* source, const char* target, int failIfExists, int resetAttributes);
// Empties a directory (its text ends in a separator), subdirectories included, keeping the
// directory itself. With the guard set a drive root such as "C:/" is left alone.
void delete_tree_contents(const char* directory, int guardDriveRoot);
void delete_tree_contents2(const char* directory, int guardDriveRoot);
void delete_matching_files(const char* directory, const char* pattern);

using ThreadStart = void* (*)(void*);
// The new thread's handle (also stored in *handle), or 0 when it could not be started.
pthread_t thread_create(ThreadStart start, void* argument, pthread_t* handle);
int thread_join(pthread_t thread, void** result);
[[noreturn]] void thread_exit(void* value);
pthread_t current_thread_id();
[[noreturn]] void process_exit();
