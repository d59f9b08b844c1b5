#pragma once
// Where the client keeps its files: the user's Application Support folder (the XDG data home) and the
// bundle's resources, found only relative to the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// $XDG_DATA_HOME when it is set to an absolute path, otherwise ~/.local/share.
std::filesystem::path applicationSupportFolder();

// Creates the folder and its missing parents, each new one readable only by the user (0700). Folders
// that exist are left as they are. True when the folder exists afterwards.
bool makeUserFolders(const std::filesystem::path& folder);

// The folder of the running program.
std::filesystem::path programFolder();

// Where the bundle was looked for and what was found.
struct BundleSearch {
    std::filesystem::path folder;  // empty when no place holds a usable bundle
    // Every place looked at, in order, each with why it was passed over ("" for the one taken).
    std::vector<std::pair<std::filesystem::path, std::string>> places;
};

// The bundle of a program in `binFolder`: resources/ beside it, else the install layout's
// ../share/hvmb/. A folder that lacks one of the bundle's files (vIdari.xml, scinfo2.ini,
// tradeFuncInfo.plist) is passed over, and one that another user could change is refused: the
// folder, a file in it or a folder on the way down to it from the prefix (the parent of
// `binFolder`) writable by group or others, or owned by a user other than this one or root. The
// bundle names the servers that receive the logins.
BundleSearch findBundleResources(const std::filesystem::path& binFolder);

// One line for the user when no bundle was found, naming every place looked at.
std::string bundleNotFoundMessage(const BundleSearch& search);

// The bundle's resources folder (findBundleResources beside this program), or the test's folder.
// Empty when there is none.
std::filesystem::path bundleResourcesFolder();

// The resource "name" of type "type" (file name.type in the resources folder), when it exists.
std::optional<std::filesystem::path> bundleResource(std::string_view name, std::string_view type);

// Tests point the bundle at a folder of their own; an empty path restores the search.
void setBundleResourcesFolderForTesting(const std::filesystem::path& folder);
