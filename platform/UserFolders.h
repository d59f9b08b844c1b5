#pragma once
// Where the client keeps its files: the user's Application Support folder (the XDG data home) and the
// bundle's resources (resources/ beside the executable, or the source tree's in a build tree).

#include <filesystem>
#include <optional>
#include <string_view>

// $XDG_DATA_HOME when it is set to an absolute path, otherwise ~/.local/share.
std::filesystem::path applicationSupportFolder();

// Creates the folder and its missing parents, each new one readable only by the user (0700). Folders
// that exist are left as they are. True when the folder exists afterwards.
bool makeUserFolders(const std::filesystem::path& folder);

// The bundle's resources folder: resources/ beside the executable when there is one, otherwise the
// source tree's resources/ (a build tree). Empty when neither exists.
std::filesystem::path bundleResourcesFolder();

// The resource "name" of type "type" (file name.type in the resources folder), when it exists.
std::optional<std::filesystem::path> bundleResource(std::string_view name, std::string_view type);

// Tests point the bundle at a folder of their own; an empty path restores the search.
void setBundleResourcesFolderForTesting(const std::filesystem::path& folder);
