#include "platform/UserFolders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"

namespace {

TEST(UserFolders, ApplicationSupportFollowsXdgDataHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/tmp/xdg-data", "/home/u", "/tmp/xdg-data"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg == nullptr ? "(unset)" : c.xdg);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(applicationSupportFolder(), std::filesystem::path(c.expected));
    }
}

TEST(UserFolders, MakesMissingFoldersPrivateAndLeavesExistingOnes) {
    TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0755);
    auto deep = tmp.path() / "hvmb_macosx" / "Library" / "Caches";
    ASSERT_TRUE(makeUserFolders(deep));
    for (auto p = deep; p != tmp.path(); p = p.parent_path()) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    struct stat st {};
    ASSERT_EQ(::stat(tmp.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "an existing folder keeps its mode";
    EXPECT_TRUE(makeUserFolders(deep)) << "existing is fine";

    std::ofstream(tmp.path() / "file") << "x";
    EXPECT_FALSE(makeUserFolders(tmp.path() / "file" / "below"));
}

TEST(UserFolders, BundleResourcesAreFilesOfTheResourcesFolder) {
    TempFolder tmp;
    std::ofstream(tmp.path() / "vIdari.xml") << "<x/>";
    std::filesystem::create_directory(tmp.path() / "images.dict");
    setBundleResourcesFolderForTesting(tmp.path());
    EXPECT_EQ(bundleResource("vIdari", "xml"), tmp.path() / "vIdari.xml");
    EXPECT_FALSE(bundleResource("tradeFuncInfo", "dict"));
    EXPECT_FALSE(bundleResource("images", "dict")) << "a folder is not a resource";
    EXPECT_FALSE(bundleResource("../vIdari", "xml"));
    EXPECT_FALSE(bundleResource("", "xml"));
    setBundleResourcesFolderForTesting({});

    // Without resources beside the test program, a build tree falls back to the source tree.
    auto folder = bundleResourcesFolder();
    if (!folder.empty()) {
        EXPECT_EQ(folder, std::filesystem::path(HVMB_SOURCE_DIR) / "resources");
    }
}

}  // namespace
