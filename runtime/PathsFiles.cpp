/*
 * Resolves written paths and works on files, directory trees, PATH, libraries and threads.
 * make_full_path tidies its input, joins it to a base and passes the result to normalise;
 * module_relative_path does the same with the program's directory as base. copy_files and
 * delete_tree_contents walk trees by recursion with one open scan per level. Functions that join a
 * directory to a name add no separator, so the directory must already end in one. PATH and the
 * static buffer in module_directory are shared by the whole process.
 */
#include "runtime/PathsFiles.h"

#include "runtime/StringRoutines.h"
#include "runtime/TextRoutines.h"
#include "runtime/detail/CutCopy.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One less than the buffer size, which leaves room for the terminator.
constexpr std::size_t kMaxPathLength = kMaxPathText - 1;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Both separators must be of the same kind; a mixed pair is not taken as the start of a network
// path.
bool isNetworkPath(const std::string& s) {
    return s.size() >= 2 && ((s[0] == '/' && s[1] == '/') || (s[0] == '\\' && s[1] == '\\'));
}

void trimBlanksAndTabs(std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    // The tail goes first, because erasing the head would shift the text. The early return above
    // ensures that a character to keep exists.
    s.erase(s.find_last_not_of(" \t") + 1);
    s.erase(0, first);
}

// Drops blanks written next to a separator or another character that cannot border a name.
std::string dropBlanksAroundDelimiters(const std::string& s) {
    // Blanks inside a name survive. In "my dir / b" the slash takes back the blank written before
    // it and the blank after it is skipped, giving "my dir/b".
    static constexpr std::string_view kDelimiters = "/\\:?\";|<>";
    std::string out;
    for (char c : s) {
        if (c == ' ') {
            if (!out.empty() && kDelimiters.find(out.back()) != std::string_view::npos) {
                continue;
            }
        } else if (kDelimiters.find(c) != std::string_view::npos) {
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
        }
        out.push_back(c);
    }
    return out;
}

// Resolves ".", "..", runs of separators and "\" in text[start...]; the part before start stays.
std::string normalise(const std::string& text, std::size_t start) {
    // One entry for each finished segment, with its offset in written, so that ".." can cut the
    // text back to where the segment began.
    struct Segment {
        std::size_t begin;
        bool removable;  // a written run of dots climbs above the base and is never taken back
    };
    std::string written;
    std::vector<Segment> segments;
    std::size_t segmentBegin = 0;
    std::size_t i = start;
    while (i < text.size()) {
        const char c = text[i] == '\\' ? '/' : text[i];
        if (c == '/') {
            // Separators at the beginning or after another separator are dropped, which folds runs
            // into one. Otherwise the slash closes the current segment and records it.
            if (!written.empty() && written.back() != '/') {
                written.push_back('/');
                const std::string_view segment(written.data() + segmentBegin,
                                               written.size() - segmentBegin - 1);
                segments.push_back({segmentBegin, segment.find_first_not_of('.') != std::string_view::npos});
                segmentBegin = written.size();
            }
            ++i;
            continue;
        }
        if (c == '.' && (written.empty() || written.back() == '/')) {
            std::size_t k = 0;
            while (i + k < text.size() && text[i + k] == '.') {
                ++k;
            }
            // Only a dot run that fills a whole segment and has a separator after it is resolved.
            // Names such as ".profile", and dots at the very end of the text, are copied as they
            // stand.
            const bool followedBySeparator = i + k < text.size() && isSeparator(text[i + k]);
            if (followedBySeparator) {
                // A run of k dots climbs k - 1 levels: "." none, ".." one, "..." two. "a/b/../c"
                // cuts "a/b/" back to "a/" and ends as "a/c".
                std::size_t removals = k - 1;
                while (removals > 0 && !segments.empty() && segments.back().removable) {
                    written.erase(segments.back().begin);
                    segmentBegin = segments.back().begin;
                    segments.pop_back();
                    --removals;
                }
                // Levels that could not be climbed are written out again as one run: "a/../../b"
                // uses up "a/" and leaves "../b". The entry is marked not removable so that a
                // later ".." cannot cancel it.
                if (removals > 0) {
                    segmentBegin = written.size();
                    written.append(removals + 1, '.');
                    written.push_back('/');
                    segments.push_back({segmentBegin, false});
                    segmentBegin = written.size();
                }
                i += k + 1;
                continue;
            }
        }
        written.push_back(c);
        ++i;
    }
    return text.substr(0, start) + written;
}

std::string programDirectory() {
    char buffer[kMaxPathText];
    module_file_name(nullptr, buffer, sizeof buffer);
    cut_after_last_separator(buffer);
    return buffer;
}

// copy_files depends on the result being a literal prefix of path with its separator, since it
// uses the length to find the pattern and joins names straight onto it.
std::string directoryPart(const char* path) {
    char buffer[kMaxPathText];
    return directory_of_path(path, buffer, sizeof buffer);
}

bool hasWildcard(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

void copyOneFile(const std::string& source, const std::string& target, int failIfExists,
                 int resetAttributes) {
    copy_file(source.c_str(), target.c_str(), failIfExists);
    // Has to follow the copy, as it is the target's attributes that change; the bits other than
    // read-only are kept.
    if (resetAttributes != 0) {
        const std::uint32_t attributes = get_file_attributes(target.c_str());
        set_file_attributes(target.c_str(), attributes & ~kAttributeReadOnly);
    }
}

std::string readSearchPath() {
    char value[4096];
    get_environment_value("PATH", value, sizeof value);
    value[sizeof value - 1] = '\0';
    return value;
}

}  // namespace

char* make_full_path(const char* base, const char* path, char* output, int size) {
    if (output == nullptr || size < 1) {
        return output;
    }
    std::string o = path == nullptr ? "" : path;
    o.resize(std::min(o.size(), static_cast<std::size_t>(size - 1)));
    trimBlanksAndTabs(o);
    if (o.size() >= 2 && o.front() == '"' && o.back() == '"') {
        o = o.substr(1, o.size() - 2);
        trimBlanksAndTabs(o);
    }
    o = dropBlanksAroundDelimiters(o);
    trimBlanksAndTabs(o);

    const std::string b = base == nullptr ? "" : base;
    std::string joined;
    // A network path or a path with a colon stands on its own, and the base is ignored.
    if (isNetworkPath(o) || o.find(':') != std::string::npos) {
        joined = o;
    } else if (!o.empty() && isSeparator(o[0])) {
        joined = o;
        // A rooted path on a network base keeps the server: base "//srv/share/" with "/x" gives
        // "//srv/x".
        if (isNetworkPath(b)) {
            const std::size_t server = b.find_first_of("/\\", 2);
            joined = (server == std::string::npos ? b : b.substr(0, server)) + o;
        }
    } else {
        joined = b + o;
    }
    joined.resize(std::min(joined.size(), std::min(kMaxPathLength, static_cast<std::size_t>(size - 1))));

    // Text before start is shielded from normalise, so ".." can never remove the server name or
    // the leading slash. "/opt/app/" with "../data/x" is resolved from "opt" onward and gives
    // "/opt/data/x".
    std::size_t start = 0;
    if (isNetworkPath(joined)) {
        const std::size_t server = joined.find_first_of("/\\", 2);
        start = server == std::string::npos ? joined.size() : server + 1;
    } else if (!joined.empty() && isSeparator(joined[0])) {
        joined[0] = '/';
        start = 1;
    }
    // Path and base were copied into strings above, so output may be the same buffer as either of
    // them.
    detail::cutCopy(normalise(joined, start), output, size);
    return output;
}

char* module_relative_path(const char* path, char* output, int size) {
    return make_full_path(programDirectory().c_str(), path, output, size);
}

char* module_directory(void* library, char* output, int size) {
    // Used when the caller passes no buffer. The next such call, from whichever thread, overwrites
    // the earlier result.
    static char shared[kMaxPathText];
    if (output == nullptr) {
        output = shared;
        size = sizeof shared;
    }
    module_file_name(library, output, size);
    if (size > 0) {
        cut_after_last_separator(output);
    }
    return output;
}

char* make_dir_path(char* text, int capacity) {
    if (text == nullptr || capacity < 1) {
        return text;
    }
    string_trim_spaces(text);
    string_replace(text, capacity, "\\", "/");
    const std::size_t length = std::strlen(text);
    // The slash needs a byte besides the terminator: with capacity 5, "abc" becomes "abc/" and
    // "abcd" is left alone. Empty text stays empty and does not turn into the root.
    if (length > 0 && text[length - 1] != '/' && length < static_cast<std::size_t>(capacity - 1)) {
        text[length] = '/';
        text[length + 1] = '\0';
    }
    return text;
}

void create_directory_tree(const char* path) {
    if (path == nullptr) {
        return;
    }
    std::string s(path, std::min(std::strlen(path), kMaxPathLength - 1));
    std::replace(s.begin(), s.end(), '\\', '/');
    // The closing slash makes the loop create the last component too; the cut above left room for
    // it.
    if (s.empty() || s.back() != '/') {
        s.push_back('/');
    }
    // Parents come before children: "/opt/a/" tries "/opt", then "/opt/a". Results are not looked
    // at, so existing directories do not stop the walk. Empty prefixes, drive names and doubled
    // slashes are skipped.
    for (std::size_t i = s.find('/'); i != std::string::npos; i = s.find('/', i + 1)) {
        const std::string prefix = s.substr(0, i);
        if (!prefix.empty() && prefix.back() != ':' && prefix.back() != '/') {
            create_directory(prefix.c_str());
        }
    }
}

void add_to_search_path(const char* directory) {
    if (directory == nullptr) {
        return;
    }
    std::string value = readSearchPath();
    std::size_t parts = 0;
    for (std::size_t begin = 0; parts < 1024; ++parts) {
        const std::size_t end = value.find(';', begin);
        const std::string part =
            value.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // Whole entries are compared without regard to case, and a match leaves PATH as it was.
        if (strcasecmp(part.c_str(), directory) == 0) {
            return;
        }
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    value += ';';
    value += directory;
    // 4095 characters is what readSearchPath can return, so the stored value can be read back in
    // full.
    value.resize(std::min(value.size(), std::size_t{4095}));
    set_environment_value("PATH", value.c_str());
}

void* load_library_in_path(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* separator = std::max(slash, backslash);
    if (separator != nullptr) {
        const std::string directory(path, separator);
        std::string value = readSearchPath();
        bool listed = false;
        for (std::size_t at = value.find(directory); at != std::string::npos;
             at = value.find(directory, at + 1)) {
            // Checking the character after the match keeps "/opt/lib" from being found in
            // "/opt/lib64"; the search then goes on from the next position.
            const std::size_t after = at + directory.size();
            if (after == value.size() || value[after] == ';') {
                listed = true;
                break;
            }
        }
        if (!listed) {
            set_environment_value("PATH", (value + ';' + directory).c_str());
        }
    }
    return load_library(path);
}

// Asks only whether the path exists, so directories and unreadable files count too; file_can_open
// tests reading by opening the file.
int file_exists(const char* path) {
    return path != nullptr && access(path, F_OK) == 0 ? 1 : 0;
}

int file_can_open(const char* path) {
    std::FILE* file = path == nullptr ? nullptr : std::fopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    std::fclose(file);
    return 1;
}

CalendarTime file_modify_time(const char* path) {
    struct stat st;
    // lstat describes a symbolic link itself, not its target. The 0 returned on failure is also
    // the time value of the epoch.
    if (path == nullptr || lstat(path, &st) != 0) {
        return 0;
    }
    return st.st_mtime;
}

// The length is narrowed to 32 bits, so it is exact only below 2 GiB.
std::int32_t file_length_fd(int fd) {
    return static_cast<std::int32_t>(file_length(fd));
}

void copy_files(const char* source, const char* target, int failIfExists, int resetAttributes) {
    if (source == nullptr || target == nullptr) {
        return;
    }
    // Only a directory part is created: a target without one is a file in the current directory.
    const std::string targetDirectory = directoryPart(target);
    if (!targetDirectory.empty()) {
        create_directory_tree(targetDirectory.c_str());
    }
    if (!hasWildcard(source)) {
        copyOneFile(source, target, failIfExists, resetAttributes);
        return;
    }
    const std::string sourceDirectory = directoryPart(source);
    const std::string pattern = source + sourceDirectory.size();
    ScanEntry entry;
    ScanHandle* scan = scan_first(source, &entry);
    if (scan == kInvalidScanHandle) {
        return;
    }
    do {
        // Skips "." and "..", which would make the recursion endless, and with them every other
        // name that starts with a dot. In a do loop, continue still runs scan_next.
        if (entry.name[0] == '.') {
            continue;
        }
        std::string from = sourceDirectory + entry.name;
        std::string to = targetDirectory + entry.name;
        from.resize(std::min(from.size(), kMaxPathLength));
        to.resize(std::min(to.size(), kMaxPathLength));
        if (entry.attributes == kAttributeDirectory) {
            copy_files((from + "/" + pattern).c_str(), (to + "/").c_str(), failIfExists, resetAttributes);
        } else {
            copyOneFile(from, to, failIfExists, resetAttributes);
        }
    } while (scan_next(scan, &entry) == 0);
    scan_close(scan);
}

// Empties the directory but leaves the directory itself. The text must end in a separator, because
// names are appended directly; an empty string therefore acts on the current directory.
void delete_tree_contents(const char* directory, int guardDriveRoot) {
    if (directory == nullptr) {
        return;
    }
    const std::string d = directory;
    // With the guard on, a colon just before the last character, as in "C:/", stops the call
    // before anything is deleted.
    if (guardDriveRoot != 0 && d.size() >= 2 && d[d.size() - 2] == ':') {
        return;
    }
    ScanEntry entry;
    ScanHandle* scan = scan_first((d + "*.*").c_str(), &entry);
    if (scan == kInvalidScanHandle) {
        return;
    }
    do {
        // Hidden entries go too; only the directory's links to itself and its parent stay.
        if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0) {
            continue;
        }
        const std::string path = d + entry.name;
        if (entry.attributes == kAttributeDirectory) {
            // The contents go first, since a directory must be empty before it can be removed.
            delete_tree_contents((path + "/").c_str(), guardDriveRoot);
            remove_directory(path.c_str());
        } else {
            delete_file(path.c_str());
        }
    } while (scan_next(scan, &entry) == 0);
    scan_close(scan);
}

void delete_tree_contents2(const char* directory, int guardDriveRoot) {
    delete_tree_contents(directory, guardDriveRoot);
}

void delete_matching_files(const char* directory, const char* pattern) {
    if (pattern == nullptr) {
        return;
    }
    // A null directory means the current one. The matches are not descended into; each is passed
    // to delete_file.
    const std::string d = directory == nullptr ? "" : directory;
    std::string path = d + pattern;
    path.resize(std::min(path.size(), kMaxPathLength));
    ScanEntry entry;
    ScanHandle* scan = scan_first(path.c_str(), &entry);
    if (scan == kInvalidScanHandle) {
        return;
    }
    do {
        delete_file((d + entry.name).c_str());
    } while (scan_next(scan, &entry) == 0);
    scan_close(scan);
}

// Returns 0 on failure and leaves *handle untouched. The new thread may run before *handle is
// written, so it must not rely on it. The thread is joinable and should be joined once.
pthread_t thread_create(ThreadStart start, void* argument, pthread_t* handle) {
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, start, argument) != 0) {
        return 0;
    }
    if (handle != nullptr) {
        *handle = thread;
    }
    return thread;
}

// Turns the pthread convention round: 1 is success and 0 failure. result may be null, otherwise it
// receives the value given to thread_exit or returned by the thread.
int thread_join(pthread_t thread, void** result) {
    return pthread_join(thread, result) == 0 ? 1 : 0;
}

void thread_exit(void* value) {
    pthread_exit(value);
}

pthread_t current_thread_id() {
    return pthread_self();
}

// Ends the whole process with status 0, running atexit handlers and static destructors, and does
// not return.
void process_exit() {
    std::exit(0);
}
