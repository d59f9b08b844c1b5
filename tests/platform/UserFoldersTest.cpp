#include "platform/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

    // The build places the bundle beside every program, this test's too.
    EXPECT_EQ(bundleResourcesFolder(), programFolder() / "resources");
}

// A program in T/bin: its bundle beside it or installed in T/share/hvmb, never one that another
// user could change.
TEST(UserFolders, BundleIsFoundOnlyBesideTheProgramAndOnlyWhenOthersCannotWriteIt) {
    const struct {
        const char* name;
        std::vector<const char*> folders;  // bundles, relative to T, each 0755 with a 0644 vIdari.xml
        const char* emptyFolder;           // a folder without vIdari.xml, if any
        const char* chmodPath;             // then this one's mode changed (relative to T), if any
        ::mode_t mode;
        const char* found;  // relative to T; "" for none
        std::vector<std::string> reasons;
    } cases[] = {
        {"beside", {"bin/resources", "share/hvmb"}, nullptr, nullptr, 0, "bin/resources", {""}},
        {"installed", {"share/hvmb"}, nullptr, nullptr, 0, "share/hvmb", {"absent", ""}},
        {"none", {}, nullptr, nullptr, 0, "", {"absent", "absent"}},
        {"beside without vIdari.xml",
         {"share/hvmb"},
         "bin/resources",
         nullptr,
         0,
         "share/hvmb",
         {"no vIdari.xml", ""}},
        {"world-writable folder",
         {"bin/resources"},
         nullptr,
         "bin/resources",
         0777,
         "",
         {"refused: T/bin/resources is writable by other users", "absent"}},
        {"group-writable file",
         {"bin/resources"},
         nullptr,
         "bin/resources/vIdari.xml",
         0664,
         "",
         {"refused: T/bin/resources/vIdari.xml is writable by other users", "absent"}},
        {"writable beside, installed taken",
         {"bin/resources", "share/hvmb"},
         nullptr,
         "bin/resources",
         0775,
         "share/hvmb",
         {"refused: T/bin/resources is writable by other users", ""}},
        {"world-writable installed folder",
         {"share/hvmb"},
         nullptr,
         "share/hvmb",
         0757,
         "",
         {"absent", "refused: T/share/hvmb is writable by other users"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::filesystem::path& t = tmp.path();
        std::filesystem::create_directories(t / "bin");
        for (const char* folder : c.folders) {
            std::filesystem::create_directories(t / folder);
            ::chmod((t / folder).c_str(), 0755);
            std::ofstream(t / folder / "vIdari.xml") << "<x/>";
            ::chmod((t / folder / "vIdari.xml").c_str(), 0644);
        }
        if (c.emptyFolder != nullptr) {
            std::filesystem::create_directories(t / c.emptyFolder);
        }
        if (c.chmodPath != nullptr) {
            ::chmod((t / c.chmodPath).c_str(), c.mode);
        }
        const BundleSearch search = findBundleResources(t / "bin");
        EXPECT_EQ(search.folder, std::string(c.found).empty() ? std::filesystem::path() : t / c.found);
        ASSERT_EQ(search.places.size(), c.reasons.size());
        for (std::size_t i = 0; i < c.reasons.size(); ++i) {
            std::string expected = c.reasons[i];
            if (const auto at = expected.find("T/"); at != std::string::npos) {
                expected.replace(at, 1, t.string());
            }
            EXPECT_EQ(search.places[i].second, expected) << search.places[i].first;
        }
        EXPECT_EQ(search.places[0].first, t / "bin/resources");
        if (search.places.size() > 1) {
            EXPECT_EQ(search.places[1].first, t / "share/hvmb");
        }
    }
}

TEST(UserFolders, BundleOfAnotherUserIsRefusedAndRootsIsTaken) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a file to another user needs root";
    }
    const struct {
        ::uid_t owner;
        bool taken;
    } cases[] = {{0, true}, {65534, false}};
    for (const auto& c : cases) {
        TempFolder tmp;
        const auto folder = tmp.path() / "bin/resources";
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        std::ofstream(folder / "vIdari.xml") << "<x/>";
        ::chmod((folder / "vIdari.xml").c_str(), 0644);
        ASSERT_EQ(::chown((folder / "vIdari.xml").c_str(), c.owner, 0), 0);
        const BundleSearch search = findBundleResources(tmp.path() / "bin");
        EXPECT_EQ(search.folder.empty(), !c.taken) << c.owner;
        if (!c.taken) {
            EXPECT_EQ(search.places[0].second, "refused: " + (folder / "vIdari.xml").string() +
                                                   " belongs to another user (uid 65534)");
        }
    }
}

TEST(UserFolders, BundleNotFoundMessageNamesEveryPlace) {
    BundleSearch search;
    search.places = {{"/opt/x/bin/resources", "absent"},
                     {"/opt/x/share/hvmb", "refused: /opt/x/share/hvmb is writable by other users"}};
    EXPECT_EQ(bundleNotFoundMessage(search),
              "hvmb: no usable bundle (vIdari.xml and the other resources); looked in "
              "/opt/x/bin/resources (absent), /opt/x/share/hvmb (refused: /opt/x/share/hvmb is writable by "
              "other users)");
}

}  // namespace
