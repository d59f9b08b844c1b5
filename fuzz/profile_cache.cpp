// Feeds arbitrary bytes to the INI profile cache as a file, reads it every way, writes one key
// and checks that the key reads back after the file has been read again from disk.

#include "runtime/ProfileCache.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The run's own folder, removed when the fuzzer exits so that runs leave nothing in /tmp.
struct FuzzFolder {
    FuzzFolder() {
        char name[] = "/tmp/hvmb-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            std::abort();
        }
        folder = name;
        file = folder + "/fuzz.ini";
    }
    ~FuzzFolder() {
        unlink(file.c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::string file;
};

const std::string& fuzzFile() {
    static const FuzzFolder run;
    return run.file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& file = fuzzFile();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    char buffer[512];
    profile_get_section_names(buffer, sizeof buffer, file.c_str());
    if (buffer[0] != '\0') {
        char section[512];
        profile_get_section(buffer, section, sizeof section, file.c_str());
    }
    profile_get_string("a", "x", "default", buffer, 7, file.c_str());
    std::uint8_t bytes[4];
    profile_get_struct("a", "x", bytes, sizeof bytes, file.c_str());

    if (profile_write_string("fuzz", "k", "v", file.c_str()) == 1) {
        profile_write_string(nullptr, nullptr, nullptr, file.c_str());  // read the disk again
        profile_get_string("fuzz", "k", "", buffer, sizeof buffer, file.c_str());
        if (std::strcmp(buffer, "v") != 0) {
            std::abort();
        }
    }
    profile_write_string(nullptr, nullptr, nullptr, file.c_str());
    unlink(file.c_str());
    return 0;
}
