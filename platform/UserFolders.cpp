/*
 * Locates the folders the client reads and writes: the bundle's resources, searched for relative
 * to the executable, and the per-user data folder. A bundle lookup takes the program's folder,
 * tries two candidate places in order and takes the first that passes the checks on content,
 * permissions and ownership. Each rejected place keeps its reason as text, which the not-found
 * message prints. A path set for tests short-circuits that search; it is the only state shared
 * between calls and is guarded by a mutex.
 */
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
    // An empty or relative HOME is passed over in favour of the password database entry.
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/";
}

// Why a bundle file or folder may not be trusted, or "" when it may: another user could change it.
std::string untrusted(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows symbolic links, so the mode and owner judged are those of the target.
    if (::stat(path.c_str(), &st) != 0) {
        return "cannot be read";
    }
    // Mode 0775 fails here through its group write bit; 0755 passes.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return path.string() + " is writable by other users";
    }
    // An owner can change the mode at will, so ownership counts even when the write bits are
    // clear.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        return path.string() + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    }
    return {};
}

// The files that make a bundle: the broker and its sites, the market structure, the trade functions.
constexpr const char* kBundleFiles[] = {"vIdari.xml", "scinfo2.ini", "tradeFuncInfo.plist"};

// Why `folder`, below `prefix`, is no bundle, or "" when it is one.
std::string unusableBundle(const std::filesystem::path& prefix, const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return "absent";
    }
    // Collects every absent file instead of stopping at the first, e.g. "no vIdari.xml, no
    // scinfo2.ini".
    std::string missing;
    for (const char* name : kBundleFiles) {
        if (!std::filesystem::is_regular_file(folder / name, ec)) {
            missing += (missing.empty() ? "no " : ", no ") + std::string(name);
        }
    }
    if (!missing.empty()) {
        return missing;
    }
    // Whoever can write a folder on the way can put another bundle in place of this one, so every
    // folder from the prefix down counts; what lies above the prefix is the system's.
    std::vector<std::filesystem::path> way{prefix};
    // Prefix /opt/x with folder /opt/x/share/hvmb gives /opt/x, /opt/x/share and
    // /opt/x/share/hvmb.
    for (const auto& part : folder.lexically_relative(prefix)) {
        way.push_back(way.back() / part);
    }
    // lexically_relative returns an empty path when it cannot relate the two; the folder itself is
    // then still checked.
    if (way.back() != folder) {
        way.push_back(folder);
    }
    for (const auto& on : way) {
        if (std::string why = untrusted(on); !why.empty()) {
            return "refused: " + why;
        }
    }
    // Covers every direct entry, not just the required files. If the folder cannot be opened the
    // loop runs zero times and ec carries the failure to the return below.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (std::string why = untrusted(entry.path()); !why.empty()) {
            return "refused: " + why;
        }
    }
    return ec ? "cannot be read" : std::string();
}

}  // namespace

std::filesystem::path programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

BundleSearch findBundleResources(const std::filesystem::path& binFolder) {
    BundleSearch search;
    // Leaves places empty, which bundleNotFoundMessage reports as an unknown program folder.
    if (binFolder.empty()) {
        return search;
    }
    // For /opt/x/bin the prefix is /opt/x, and the places are /opt/x/bin/resources, then
    // /opt/x/share/hvmb.
    const std::filesystem::path prefix = binFolder.parent_path().lexically_normal();
    for (const auto& place :
         {(binFolder / "resources").lexically_normal(), (prefix / "share" / "hvmb").lexically_normal()}) {
        std::string why = unusableBundle(prefix, place);
        // Must be read before the move below, which leaves why unspecified.
        const bool usable = why.empty();
        search.places.emplace_back(place, std::move(why));
        if (usable) {
            search.folder = place;
            break;
        }
    }
    return search;
}

std::string bundleNotFoundMessage(const BundleSearch& search) {
    std::string text = "hvmb: no usable bundle (vIdari.xml, scinfo2.ini and tradeFuncInfo.plist); looked in";
    const char* separator = " ";
    for (const auto& [place, why] : search.places) {
        text += separator + place.string() + " (" + why + ")";
        separator = ", ";
    }
    if (search.places.empty()) {
        text += " nothing: the program's own folder is unknown";
    }
    return text;
}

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
        // The root needs no creating, and a trailing slash yields an empty last part.
        if (part == partial.root_path() || part.empty()) {
            continue;
        }
        // EEXIST also arises when a plain file has the name, hence the directory check at the end.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

std::filesystem::path bundleResourcesFolder() {
    {
        // The lock covers only the copy of the override; the search below touches the disk without
        // it.
        std::lock_guard lock(resourcesMutex);
        if (!resourcesOverride.empty()) {
            return resourcesOverride;
        }
    }
    // Nothing is cached: each call searches and checks again.
    return findBundleResources(programFolder()).folder;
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
    // "tradeFuncInfo" with "plist" gives tradeFuncInfo.plist; an empty type adds no dot.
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
