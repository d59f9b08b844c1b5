#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::mutex resourcesMutex;
std::filesystem::path resourcesOverride;

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/";
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::filesystem::path applicationSupportFolder() {
    // The XDG rules ignore a relative value.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return data;
    }
    return homeFolder() / ".local" / "share";
}

bool makeUserFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    std::filesystem::path partial;
    for (const auto& part : folder.lexically_normal()) {
        partial /= part;
        if (part == partial.root_path() || part.empty()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

std::filesystem::path bundleResourcesFolder() {
    {
        std::lock_guard lock(resourcesMutex);
        if (!resourcesOverride.empty()) {
            return resourcesOverride;
        }
    }
    std::error_code ec;
    auto beside = executableFolder() / "resources";
    if (!executableFolder().empty() && std::filesystem::is_directory(beside, ec)) {
        return beside;
    }
    std::filesystem::path source = std::filesystem::path(HVMB_SOURCE_DIR) / "resources";
    if (std::filesystem::is_directory(source, ec)) {
        return source;
    }
    return {};
}

std::optional<std::filesystem::path> bundleResource(std::string_view name, std::string_view type) {
    // A resource name is a plain file name; nothing may climb out of the bundle.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        type.find('/') != std::string_view::npos || name == "." || name == "..") {
        return std::nullopt;
    }
    auto folder = bundleResourcesFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    std::string file(name);
    if (!type.empty()) {
        file += '.';
        file += type;
    }
    std::error_code ec;
    auto path = folder / file;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    return path;
}

void setBundleResourcesFolderForTesting(const std::filesystem::path& folder) {
    std::lock_guard lock(resourcesMutex);
    resourcesOverride = folder;
}
