#pragma once
// Windows-style INI profile files: strings, integers, sections, section names and byte structures
// stored as hexadecimal with a check byte. The ten most recently used files are held parsed in one
// process-wide cache under a recursive lock; a changed file is written back after every write.
//
// A file name may be null ("win.ini"); relative names are taken relative to the program's
// directory. Section and key names compare without regard to ASCII case. A list of texts is a
// series of NUL-terminated texts closed by one more NUL.

#include "runtime/Gnu2Win.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProfileKey {
    std::string name;
    std::optional<std::string> value;  // none for a line without "="
};

struct ProfileSection {
    std::string name;  // the first section of a file has an empty name and no header
    std::vector<ProfileKey> keys;
};

struct ProfileRecord {
    int dirty = 0;
    std::vector<ProfileSection> sections;
    std::optional<std::string> path;  // none: the record is free
    // The file's modification time in nanoseconds when it was loaded or last written back.
    std::int64_t timeStamp = 0;
    // The lines from a section header without "]" on: not read, but written back unchanged.
    std::string unparsedTail;
    // The file could not be read whole: the record is never written back over it.
    bool damaged = false;
};

class CProfileAccess {
public:
    static constexpr int kSlots = 10;

    CProfileAccess();
    virtual ~CProfileAccess();
    CProfileAccess(const CProfileAccess&) = delete;
    CProfileAccess& operator=(const CProfileAccess&) = delete;

    // The cached record of the file, loaded when needed, or null. The caller holds the lock.
    ProfileRecord* OpenProfile(const char* fullPath, int create);

    CriticalSection lock{};
    ProfileRecord* MRUProfile[kSlots] = {};  // index 0 the most recently used
};

// The process-wide cache; null after the exit hook has run.
CProfileAccess* profile_access();

int profile_get_string(const char* section, const char* key, const char* defaultValue, char* output, int size,
                       const char* file);
int profile_get_string_default(const char* section, const char* key, const char* defaultValue, char* output,
                               int size);
int profile_get_int(const char* section, const char* key, int defaultValue, const char* file);
int profile_get_int_default(const char* section, const char* key, int defaultValue);
int profile_get_section(const char* section, char* output, int size, const char* file);
int profile_get_section_default(const char* section, char* output, int size);
int profile_get_section_names(char* output, int size, const char* file);
int profile_get_struct(const char* section, const char* key, void* data, int size, const char* file);

// Key null removes the section, value null the key; section, key and value all null write the
// file's record back and drop it, so that the next access reads the file again (result 0).
int profile_write_string(const char* section, const char* key, const char* value, const char* file);
int profile_write_string_default(const char* section, const char* key, const char* value);
int profile_write_int(const char* section, const char* key, int value, const char* file);
// Replaces the section's keys with the "key=value" texts of the list, in order.
int profile_write_section(const char* section, const char* list, const char* file);
int profile_write_section_default(const char* section, const char* list);
int profile_write_struct(const char* section, const char* key, const void* data, int size, const char* file);

// Writes a dirty record to its file (through a temporary file and a rename) and clears the flag;
// 1 when the record is clean afterwards.
int profile_write_back(ProfileRecord* record);

void profile_cache_init();
void profile_cache_exit();
