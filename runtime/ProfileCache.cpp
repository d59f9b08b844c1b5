/*
 * Keeps recently used INI-style files parsed in memory and answers reads and writes of their
 * sections and keys. An operation runs under the cache lock through withCache, resolves the file
 * name, and has OpenProfile bring the matching record to the front slot, read again if the file's
 * time stamp has moved. Readers then search the record; writers change it through setKey and at
 * once call writeBack, which replaces the file by way of a temporary one. The cache is built
 * during static initialisation or on first use, and torn down by an atexit handler.
 */
#include "runtime/ProfileCache.h"

#include "runtime/Diagnostics.h"
#include "runtime/PathsFiles.h"
#include "runtime/detail/AsciiText.h"
#include "runtime/detail/CutCopy.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

CProfileAccess* g_cache = nullptr;
// Set once the cache is destroyed, so that a late call during shutdown gets no cache instead of
// building a new one that nothing would write back or free.
bool g_exited = false;

// A relative name, so resolvePath places it in the program's own directory.
constexpr const char* kDefaultFile = "win.ini";

// 0x1A counts as blank, so a last line holding nothing but that byte is dropped by parseContent
// instead of becoming a key.
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

std::string_view trimWhite(std::string_view s) {
    while (!s.empty() && isWhite(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isWhite(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view trimLeadingWhite(std::string_view s) {
    while (!s.empty() && isWhite(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because the views need not end in a null byte; strncasecmp
    // then stays inside both.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Modification time in nanoseconds, 0 when the file cannot be examined.
std::int64_t modificationStamp(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return 0;
    }
    return std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

void emptyRecord(ProfileRecord& record) {
    record.dirty = 0;
    record.sections.clear();
    // A record without a path is a free slot: OpenProfile reuses it at the front, and writeBack
    // refuses to write it.
    record.path.reset();
    record.timeStamp = 0;
    record.unparsedTail.clear();
    record.damaged = false;
}

// Cuts content into trimmed, non-empty lines and fills the record's sections.
void parseContent(std::string_view content, ProfileRecord& record) {
    // A nameless first section takes the keys that stand before any header, and it makes
    // sections.back() below valid from the start.
    record.sections.push_back(ProfileSection{});
    std::size_t at = 0;
    while (at < content.size()) {
        const std::size_t lineStart = at;
        // A carriage return ends a line only when no line feed is left in the content. In
        // "a=1\r\nb=2" the first line is cut at the line feed and trimWhite drops its "\r"; a text
        // with "\r" alone is still split into lines.
        std::size_t end = content.find('\n', at);
        if (end == std::string_view::npos) {
            end = content.find('\r', at);
        }
        at = end == std::string_view::npos ? content.size() : end + 1;
        const std::string_view line = trimWhite(content.substr(lineStart, at - lineStart));
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            // The last bracket closes the name, so "[a]b]" names the section "a]b", and text
            // behind that bracket is dropped.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos) {
                // A damaged header: keep it and everything behind it for the write-back.
                record.unparsedTail = std::string(content.substr(lineStart));
                return;
            }
            record.sections.push_back(ProfileSection{std::string(line.substr(1, close - 1)), {}});
            continue;
        }
        ProfileKey key;
        // The first "=" divides the line: "a=b=c" is the key "a" with the value "b=c". "a=" has an
        // empty value while "a" has none, a difference that serialise and the readers keep. A line
        // beginning with ";" is stored like any other key, which is how comments survive a
        // write-back.
        if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
            std::string_view name = line.substr(0, eq);
            while (!name.empty() && isWhite(name.back())) {
                name.remove_suffix(1);
            }
            key.name = name;
            key.value = std::string(trimLeadingWhite(line.substr(eq + 1)));
        } else {
            key.name = line;
        }
        std::vector<ProfileKey>& keys = record.sections.back().keys;
        if (key.name.empty() && !keys.empty() && keys.back().name.empty()) {
            continue;
        }
        keys.push_back(std::move(key));
    }
}

// Reads the whole file into the record; a read error or a failed allocation marks it damaged.
void loadRecord(std::FILE* file, ProfileRecord& record) {
    std::string content;
    char block[65536];
    std::size_t n = 0;
    try {
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            content.append(block, n);
        }
        if (std::ferror(file) != 0) {
            record.damaged = true;
            return;
        }
        parseContent(content, record);
    } catch (const std::bad_alloc&) {
        // Sections parsed so far stay readable, but setKey and writeBack refuse a damaged record,
        // so a partly read file is never written over the full one.
        record.damaged = true;
    }
}

// Rebuilds the file from the record: blank lines are gone and lines end in "\r\n". A section
// without a name gets no header, so the keys before the first header stay at the top.
std::string serialise(const ProfileRecord& record) {
    std::string text;
    for (const ProfileSection& section : record.sections) {
        if (!section.name.empty()) {
            text += '[';
            text += section.name;
            text += "]\r\n";
        }
        for (const ProfileKey& key : section.keys) {
            text += key.name;
            if (key.value) {
                text += '=';
                text += *key.value;
            }
            text += "\r\n";
        }
    }
    // The tail goes last, untouched. Sections added since loading therefore stand before the
    // damaged header, where parseContent can still reach them.
    return text + record.unparsedTail;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // write may take only part of the text; the loop goes on with the rest. A result of 0 or
        // an error ends it as a failure.
        const ssize_t n = write(fd, text.data(), text.size());
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces the file with `text` so that a failure at any point leaves the old file whole.
// Returns the new file's modification stamp, or 0 on failure.
std::int64_t replaceFile(const std::string& path, const std::string& text) {
    std::string target = path;
    mode_t mode = 0644;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Write through a link to the file it names, keeping the link.
            if (char* real = realpath(path.c_str(), nullptr); real != nullptr) {
                target = real;
                std::free(real);
            }
        }
    }
    // Fills st again for the final target, because its mode and owner are given to the new file
    // below.
    const bool existed = stat(target.c_str(), &st) == 0;
    if (existed) {
        mode = st.st_mode & 07777;
    }
    // Made beside the target, since rename can replace a file in one step only within the same
    // file system. mkstemp fills in the six X's in place.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return 0;
    }
    if (existed) {
        // Keeps the owner when the superuser writes someone else's file; a refusal changes nothing.
        [[maybe_unused]] const int ignored = fchown(fd, st.st_uid, st.st_gid);
    }
    // The order matters: fchmod follows fchown, which may clear set-id bits, and also widens the
    // private mode mkstemp gives. fsync comes before the rename, so that the name does not move to
    // data that has not reached the disk.
    bool ok = writeAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    std::int64_t stamp = 0;
    if (ok && fstat(fd, &st) == 0) {
        // Read from the descriptor before the rename, which leaves the modification time alone, so
        // it equals what modificationStamp later finds under the target's name.
        stamp = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    }
    // close stands first so that the descriptor is released even when an earlier step failed. A
    // stamp of 0 would read as failure to the caller, so such a file is not put in place.
    ok = close(fd) == 0 && ok && stamp != 0 && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return 0;
    }
    return stamp;
}

int writeBack(ProfileRecord* record) {
    // Nothing to write counts as success, which lets callers use this freely on clean or null
    // records.
    if (record == nullptr || record->dirty == 0) {
        return 1;
    }
    if (record->damaged || !record->path) {
        return 0;
    }
    const std::int64_t stamp = replaceFile(*record->path, serialise(*record));
    // dirty stays set after a failure, so a later writeBack of this record tries again.
    if (stamp == 0) {
        return 0;
    }
    // Taking over the new file's stamp keeps OpenProfile from mistaking our own write for a change
    // made by another program.
    record->timeStamp = stamp;
    record->dirty = 0;
    return 1;
}

ProfileSection* findSection(ProfileRecord& record, std::string_view name) {
    for (ProfileSection& section : record.sections) {
        // Only the stored name is trimmed here; the caller passes a name already trimmed. Nameless
        // sections are passed over, and of several sections with one name the first wins.
        if (!section.name.empty() && equalNoCase(trimWhite(section.name), name)) {
            return &section;
        }
    }
    return nullptr;
}

// Finds a key, or with create adds it and, if needed, its section at the end. With append the
// search among existing keys is skipped and a new key is added even if the name is there already.
// Both names must be non-null. The pointer returned holds only until the record's sections or keys
// next change.
ProfileKey* findKey(ProfileRecord& record, const char* sectionName, const char* keyName, bool create,
                    bool append) {
    const std::string_view wantedSection = trimWhite(sectionName);
    const std::string_view wantedKey = trimWhite(keyName);
    ProfileSection* section = findSection(record, wantedSection);
    if (section == nullptr) {
        if (!create) {
            return nullptr;
        }
        record.sections.push_back(ProfileSection{std::string(wantedSection), {}});
        section = &record.sections.back();
    } else if (!append) {
        for (ProfileKey& key : section->keys) {
            if (equalNoCase(trimWhite(key.name), wantedKey)) {
                return &key;
            }
        }
    }
    if (!create) {
        return nullptr;
    }
    // Starts without a value, so setKey sees a difference and marks the record dirty even when the
    // new value is empty.
    section->keys.push_back(ProfileKey{std::string(wantedKey), std::nullopt});
    return &section->keys.back();
}

// A null key removes the section, a null value removes the key, and otherwise the value is set.
// Removing something that is not there also returns 1 and leaves the record clean. The section
// must not be null.
int setKey(ProfileRecord& record, const char* section, const char* key, const char* value, bool append) {
    if (record.damaged) {
        return 0;
    }
    if (key == nullptr) {
        auto it = std::find_if(record.sections.begin(), record.sections.end(), [&](const ProfileSection& s) {
            return !s.name.empty() && equalNoCase(s.name, section);
        });
        if (it != record.sections.end()) {
            record.sections.erase(it);
            record.dirty = 1;
        }
        return 1;
    }
    if (value == nullptr) {
        // When several sections share the name, the search goes on until one of them holds the
        // key; a single key is erased.
        for (ProfileSection& s : record.sections) {
            if (s.name.empty() || !equalNoCase(s.name, section)) {
                continue;
            }
            auto it = std::find_if(s.keys.begin(), s.keys.end(),
                                   [&](const ProfileKey& k) { return equalNoCase(k.name, key); });
            if (it != s.keys.end()) {
                s.keys.erase(it);
                record.dirty = 1;
                break;
            }
        }
        return 1;
    }
    ProfileKey* found = findKey(record, section, key, true, append);
    if (found == nullptr) {
        return 0;
    }
    const std::string_view newValue = trimLeadingWhite(value);
    // Setting an equal value leaves dirty alone, so the writeBack that follows does not touch the
    // file.
    if (!found->value || *found->value != newValue) {
        found->value = std::string(newValue);
        record.dirty = 1;
    }
    return 1;
}

// The full path of the file, or an empty text (which opens nothing) when the full path could be
// too long for the path buffer: a cut path would name another file.
std::string resolvePath(const char* file) {
    const char* name = file == nullptr ? kDefaultFile : file;
    char path[kMaxPathText];
    // Fetched first for its length only: a relative name is measured together with the directory,
    // an absolute one alone. module_relative_path then overwrites the buffer.
    module_directory(nullptr, path, sizeof path);
    if (std::strlen(name) + (name[0] == '/' ? 0 : std::strlen(path)) >= kMaxPathText - 1) {
        return "";
    }
    module_relative_path(name, path, sizeof path);
    return path;
}

// Runs an operation with the cache lock held. When the lock cannot be taken nothing is touched;
// then, and when the operation throws (memory ran out), the result is `failure`.
template <typename Result, typename Operation>
Result withCache(Result failure, Operation operation) {
    CProfileAccess* cache = profile_access();
    if (cache == nullptr || critical_section_enter(&cache->lock) != 0) {
        return failure;
    }
    Result result = failure;
    try {
        // Operations return plain results and no record pointers, because once the lock is
        // released another thread may empty or refill the slot.
        result = operation(*cache);
    } catch (...) {
        result = failure;
    }
    critical_section_leave(&cache->lock);
    return result;
}

// Writes entries of a list of texts into output[0, size); size is at least 2.
class ListWriter {
public:
    ListWriter(char* output, int size) : output_(output), size_(size) {}

    // Appends the entry with its null byte if at least two bytes remain behind it, else cuts it
    // and ignores later entries. With size 10, "abc" moves the position to 4 and "def" to 8; a
    // further "x" no longer fits, and the last two bytes become null. An entry whose text just
    // fits but leaves one spare byte also counts as cut.
    void add(std::string_view entry) {
        if (cut_) {
            return;
        }
        const int n = static_cast<int>(entry.size());
        if (size_ - (position_ + n + 1) >= 2) {
            std::memcpy(output_ + position_, entry.data(), entry.size());
            position_ += n;
            output_[position_++] = '\0';
            return;
        }
        const int kept = std::max(0, size_ - position_ - 2);
        std::memcpy(output_ + position_, entry.data(), static_cast<std::size_t>(std::min(kept, n)));
        output_[size_ - 2] = '\0';
        output_[size_ - 1] = '\0';
        cut_ = true;
    }

    // A cut list is not empty even if no text fitted, so the caller does not put a default in
    // place of entries that exist.
    bool empty() const { return position_ == 0 && !cut_; }

    // The result counts the null byte of each entry but not the closing one: "abc" and "def" give
    // 8. A cut list gives size - 2, which tells the caller to try a larger buffer. add leaves at
    // least two bytes free, so there is room for the closing byte.
    int finish() {
        if (cut_) {
            return size_ - 2;
        }
        output_[position_] = '\0';
        return position_;
    }

private:
    char* output_;
    int size_;
    int position_ = 0;
    bool cut_ = false;
};

int copyValue(std::string_view text, char* output, int size) {
    // Removes one pair of equal quotes, so that a value such as "' a '" can keep its outer blanks.
    // The length test keeps a lone quote from serving as both ends.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return static_cast<int>(detail::cutCopy(text, output, size));
}

int sectionNames(ProfileRecord& record, char* output, int size) {
    // ListWriter writes at size - 2 when it cuts, so a one-byte buffer must not reach it.
    if (size == 1) {
        output[0] = '\0';
        return 0;
    }
    ListWriter list(output, size);
    for (const ProfileSection& section : record.sections) {
        if (!section.name.empty()) {
            list.add(section.name);
        }
    }
    return list.finish();
}

// The section's entries, or with namesOnly the names of its keys that have a value.
int sectionEntries(ProfileRecord& record, const char* name, bool namesOnly, char* output, int size,
                   bool* empty) {
    *empty = true;
    if (size == 1) {
        output[0] = '\0';
        return 0;
    }
    ListWriter list(output, size);
    auto it = std::find_if(record.sections.begin(), record.sections.end(), [&](const ProfileSection& s) {
        return !s.name.empty() && equalNoCase(s.name, name);
    });
    if (it != record.sections.end()) {
        for (const ProfileKey& key : it->keys) {
            // Skips nameless keys and comment lines. A key without "=" is left out of a list of
            // names, but a full listing shows it as its bare name.
            if (key.name.empty() || key.name.front() == ';' || (namesOnly && !key.value)) {
                continue;
            }
            list.add(namesOnly || !key.value ? key.name : key.name + '=' + *key.value);
        }
    }
    *empty = list.empty();
    return list.finish();
}

// Writes the record back and drops it, so that the next access reads the file again.
void flushRecord(ProfileRecord* record) {
    if (record != nullptr) {
        writeBack(record);
        // If the write failed, the record is still dirty and is kept, so the pending changes are
        // not thrown away.
        if (record->dirty == 0) {
            emptyRecord(*record);
        }
    }
}

// Shared path of the single-key writers. Three null arguments ask for a flush of the file's
// record, which returns 0 whether or not it succeeds; otherwise setKey's null rules decide between
// setting and removing.
int writeKey(const char* section, const char* key, const char* value, const char* file) {
    return withCache(0, [&](CProfileAccess& cache) {
        ProfileRecord* record = cache.OpenProfile(resolvePath(file).c_str(), 1);
        if (section == nullptr && key == nullptr && value == nullptr) {
            flushRecord(record);
            return 0;
        }
        if (section == nullptr || record == nullptr) {
            return 0;
        }
        const int result = setKey(*record, section, key, value, false);
        // A change that did not reach the file is not reported as done.
        return writeBack(record) != 0 ? result : 0;
    });
}

// Builds the cache before main runs. profile_access creates a missing cache without any lock, so
// threads started later should find it already there. If another static initialiser came first,
// this call changes nothing.
[[maybe_unused]] const bool g_started = (profile_cache_init(), true);

}  // namespace

CProfileAccess::CProfileAccess() {
    critical_section_init(&lock);
    for (ProfileRecord*& record : MRUProfile) {
        record = new (std::nothrow) ProfileRecord;
        if (record == nullptr) {
            // Stops at the first failed allocation; OpenProfile reports and skips null slots.
            break;
        }
    }
}

CProfileAccess::~CProfileAccess() {
    for (ProfileRecord*& record : MRUProfile) {
        // Last chance for changes whose earlier write failed; writeBack passes over clean records.
        if (record != nullptr && record->path) {
            writeBack(record);
        }
        delete record;
        record = nullptr;
    }
    critical_section_delete(&lock);
}

// Returns the path's record in the front slot, or null when the file cannot be opened. The caller
// holds the cache lock. Slots are ordered from the most to the least recently used, and only the
// pointers move, so a record keeps its address.
ProfileRecord* CProfileAccess::OpenProfile(const char* fullPath, int create) {
    const std::string path = fullPath == nullptr ? "" : fullPath;
    ProfileRecord* record = nullptr;
    for (int i = 0; i < kSlots; ++i) {
        if (MRUProfile[i] == nullptr) {
            report_verify_failure("profile", __LINE__, "MRUProfile[i]!=NULL");
            continue;
        }
        if (MRUProfile[i]->path && *MRUProfile[i]->path == path) {
            record = MRUProfile[i];
            if (i > 0) {
                writeBack(record);
                // Moves slot i to the front and shifts those before it back by one: with i = 2, A
                // B C D becomes C A B D.
                std::rotate(MRUProfile, MRUProfile + i, MRUProfile + i + 1);
            }
            break;
        }
    }
    if (record != nullptr) {
        if (modificationStamp(path) == record->timeStamp) {
            return record;
        }
        // The file has changed since it was read. Pending changes are written over it first; a
        // clean record is simply dropped. Emptying leaves a free front slot, which the loading
        // below uses again.
        writeBack(record);
        emptyRecord(*record);
    }

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr && create != 0) {
        file = std::fopen(path.c_str(), "wb");
    }
    if (file == nullptr) {
        return nullptr;
    }
    // Reached only once the file is open, so a missing file pushes nothing out. If the front slot
    // is taken, the last record is written back, emptied and moved to the front: A B C D becomes D
    // A B C.
    if (MRUProfile[0] == nullptr || MRUProfile[0]->path) {
        if (MRUProfile[kSlots - 1] == nullptr) {
            std::fclose(file);
            return nullptr;
        }
        writeBack(MRUProfile[kSlots - 1]);
        emptyRecord(*MRUProfile[kSlots - 1]);
        std::rotate(MRUProfile, MRUProfile + kSlots - 1, MRUProfile + kSlots);
    }
    record = MRUProfile[0];
    record->path = path;
    loadRecord(file, *record);
    record->timeStamp = modificationStamp(path);
    std::fclose(file);
    return record;
}

// Null after shutdown or when memory ran out; withCache turns that into the failure result.
CProfileAccess* profile_access() {
    if (g_cache == nullptr && !g_exited) {
        profile_cache_init();
    }
    return g_cache;
}

void profile_cache_init() {
    if (g_cache != nullptr || g_exited) {
        return;
    }
    g_cache = new (std::nothrow) CProfileAccess;
    if (g_cache != nullptr) {
        // Registered only together with a successful creation, so the handler runs once for the
        // one cache.
        std::atexit(profile_cache_exit);
    }
}

void profile_cache_exit() {
    // Runs after the application has finished, without the lock; later calls find no cache.
    delete g_cache;
    g_cache = nullptr;
    g_exited = true;
}

// Takes no lock itself, unlike the calls around it; the caller must keep other threads away from
// the record.
int profile_write_back(ProfileRecord* record) {
    return writeBack(record);
}

// A null section lists the section names, a null key lists the section's key names, and otherwise
// the value is copied. The default stands in for a missing file, key or value, and for an empty
// list of key names.
int profile_get_string(const char* section, const char* key, const char* defaultValue, char* output, int size,
                       const char* file) {
    std::string fallback;
    if (defaultValue != nullptr) {
        fallback = defaultValue;
        // Trailing blanks of the default are dropped, but a default of a single blank stays as it
        // is.
        while (fallback.size() > 1 && fallback.back() == ' ') {
            fallback.pop_back();
        }
    }
    return withCache(0, [&](CProfileAccess& cache) {
        ProfileRecord* record = cache.OpenProfile(resolvePath(file).c_str(), 0);
        if (record == nullptr) {
            // With no file and a null default the output is left untouched. A default given here
            // keeps its quotes, while those below pass through copyValue and lose them.
            if (output == nullptr || size < 1 || defaultValue == nullptr) {
                return 0;
            }
            return static_cast<int>(detail::cutCopy(fallback, output, size));
        }
        if (output == nullptr || size < 1) {
            return 0;
        }
        if (section == nullptr) {
            return sectionNames(*record, output, size);
        }
        if (key == nullptr) {
            if (*section == '\0') {
                output[0] = '\0';
                return 0;
            }
            bool empty = true;
            const int n = sectionEntries(*record, section, true, output, size, &empty);
            return empty ? copyValue(fallback, output, size) : n;
        }
        const ProfileKey* found = *key == '\0' ? nullptr : findKey(*record, section, key, false, false);
        // A key written without "=" has no value and gives the default; "key=" gives an empty
        // text.
        return copyValue(found != nullptr && found->value ? std::string_view(*found->value) : fallback,
                         output, size);
    });
}

int profile_get_string_default(const char* section, const char* key, const char* defaultValue, char* output,
                               int size) {
    return profile_get_string(section, key, defaultValue, output, size, nullptr);
}

int profile_get_int(const char* section, const char* key, int defaultValue, const char* file) {
    char text[30];
    // An empty value counts as missing. Text that is not a number does not: "abc" gives 0 and
    // "12px" gives 12 through atoi.
    if (profile_get_string(section, key, "", text, sizeof text, file) == 0 || text[0] == '\0') {
        return defaultValue;
    }
    return std::atoi(text);
}

int profile_get_int_default(const char* section, const char* key, int defaultValue) {
    return profile_get_int(section, key, defaultValue, nullptr);
}

int profile_get_section(const char* section, char* output, int size, const char* file) {
    if (section == nullptr || output == nullptr || size < 1) {
        return 0;
    }
    return withCache(0, [&](CProfileAccess& cache) {
        ProfileRecord* record = cache.OpenProfile(resolvePath(file).c_str(), 0);
        // Here the output is left untouched; a file that opens but lacks the section gives an
        // empty list instead.
        if (record == nullptr) {
            return 0;
        }
        bool empty = true;
        return sectionEntries(*record, section, false, output, size, &empty);
    });
}

int profile_get_section_default(const char* section, char* output, int size) {
    return profile_get_section(section, output, size, nullptr);
}

int profile_get_section_names(char* output, int size, const char* file) {
    if (output == nullptr || size < 1) {
        return 0;
    }
    return withCache(0, [&](CProfileAccess& cache) {
        ProfileRecord* record = cache.OpenProfile(resolvePath(file).c_str(), 0);
        return record == nullptr ? 0 : sectionNames(*record, output, size);
    });
}

// Reads bytes stored as pairs of hex digits followed by one pair for their sum modulo 256, the
// form profile_write_struct writes. For size 3 that is 8 characters, as (8 - 2) / 2 = 3.
int profile_get_struct(const char* section, const char* key, void* data, int size, const char* file) {
    if (section == nullptr || key == nullptr || data == nullptr) {
        return 0;
    }
    return withCache(0, [&](CProfileAccess& cache) {
        ProfileRecord* record = cache.OpenProfile(resolvePath(file).c_str(), 0);
        const ProfileKey* found = record == nullptr ? nullptr : findKey(*record, section, key, false, false);
        if (found == nullptr || !found->value) {
            return 0;
        }
        const std::string& text = *found->value;
        const int length = static_cast<int>(text.size());
        if (length < 2 || (length - 2) / 2 != size) {
            return 0;
        }
        // Every character is checked before decoding, because the digit conversion used below does
        // no checking itself.
        for (char c : text) {
            if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
                return 0;
            }
        }
        auto digit = ascii::uncheckedHexDigit;
        auto* bytes = static_cast<std::uint8_t*>(data);
        unsigned sum = 0;
        for (int i = 0; i + 1 < length - 2; i += 2) {
            bytes[i / 2] = static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1]));
            sum += bytes[i / 2];
        }
        const unsigned check = static_cast<unsigned>(digit(text[length - 2]) * 16 + digit(text[length - 1]));
        // The bytes 01 FF 02 add up to 258, so the stored text "01FF0202" ends in 02. On a
        // mismatch data has already been overwritten, so callers must go by the result.
        return check == sum % 256 ? 1 : 0;
    });
}

int profile_write_string(const char* section, const char* key, const char* value, const char* file) {
    return writeKey(section, key, value, file);
}

int profile_write_string_default(const char* section, const char* key, const char* value) {
    return writeKey(section, key, value, nullptr);
}

int profile_write_int(const char* section, const char* key, int value, const char* file) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return profile_write_string(section, key, text, file);
}

int profile_write_section(const char* section, const char* list, const char* file) {
    return withCache(0, [&](CProfileAccess& cache) {
        ProfileRecord* record = cache.OpenProfile(resolvePath(file).c_str(), 1);
        if (section == nullptr && list == nullptr) {
            flushRecord(record);
            return 0;
        }
        if (section == nullptr || record == nullptr || record->damaged) {
            return 0;
        }
        int result = 1;
        if (list == nullptr) {
            result = setKey(*record, section, nullptr, nullptr, false);
        } else {
            // Clears the keys, comments included, of every section with this name but keeps the
            // sections, so their headers hold their place in the file.
            for (ProfileSection& s : record->sections) {
                if (!s.name.empty() && equalNoCase(s.name, section) && !s.keys.empty()) {
                    s.keys.clear();
                    record->dirty = 1;
                }
            }
            // The list is a run of null-terminated entries closed by an empty one, as in
            // "a=1\0b=2\0\0"; each step skips an entry and its null byte. Entries without "=" are
            // not stored.
            for (const char* entry = list; *entry != '\0'; entry += std::strlen(entry) + 1) {
                const char* eq = std::strchr(entry, '=');
                if (eq == nullptr) {
                    continue;
                }
                const std::string name(entry, eq);
                // Appending keeps repeated names in the order of the list, where a search would
                // let the later one overwrite the earlier.
                result = setKey(*record, section, name.c_str(), eq + 1, true);
            }
        }
        return writeBack(record) != 0 ? result : 0;
    });
}

int profile_write_section_default(const char* section, const char* list) {
    return profile_write_section(section, list, nullptr);
}

int profile_write_struct(const char* section, const char* key, const void* data, int size, const char* file) {
    if (section == nullptr && key == nullptr && data == nullptr) {
        return writeKey(nullptr, nullptr, nullptr, file);
    }
    std::string text;
    unsigned sum = 0;
    char pair[3];
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Null data skips the loop and stores just the checksum "00"; it does not remove the key. A
    // null key with a section given does remove that section, by way of setKey.
    for (int i = 0; bytes != nullptr && i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
        sum += bytes[i];
    }
    std::snprintf(pair, sizeof pair, "%02X", sum % 256);
    text += pair;
    return writeKey(section, key, text.c_str(), file);
}
