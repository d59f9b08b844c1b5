/*
 * Checks where application data goes, how missing folders are made, how a resource is found by
 * name and type, and which bundle folder is accepted for a program. The bundle tests build small
 * trees in temporary folders, alter a file, a mode or an owner, run the search from the program's
 * folder, and compare the folder found and the reason noted for each place tried. The resources
 * folder override is shared by the whole process, so the test that sets it also clears it.
 */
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
    // XDG_DATA_HOME counts only as an absolute path: unset (a null xdg here), empty and relative
    // values all fall back to .local/share under HOME.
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
    // Three levels are missing at once, so the folders made on the way are checked as well as the
    // last one.
    auto deep = tmp.path() / "hvmb_macosx" / "Library" / "Caches";
    ASSERT_TRUE(makeUserFolders(deep));
    // Climbs from Caches through Library to hvmb_macosx and stops at the temporary folder, which
    // existed before the call. The mask 0777 drops the file type bits that stat returns in the
    // same field.
    for (auto p = deep; p != tmp.path(); p = p.parent_path()) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    // mkdtemp creates the temporary folder as 0700, so the test widened it to 0755 beforehand.
    // Otherwise a mode forced to 0700 would look the same as one left alone.
    struct stat st {};
    ASSERT_EQ(::stat(tmp.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "an existing folder keeps its mode";
    EXPECT_TRUE(makeUserFolders(deep)) << "existing is fine";

    std::ofstream(tmp.path() / "file") << "x";
    // A regular file in the middle of the path cannot hold a folder, so this fails even for root,
    // whom a permission bit would not stop.
    EXPECT_FALSE(makeUserFolders(tmp.path() / "file" / "below"));
}

TEST(UserFolders, BundleResourcesAreFilesOfTheResourcesFolder) {
    TempFolder tmp;
    std::ofstream(tmp.path() / "vIdari.xml") << "<x/>";
    // The name matches "images" plus "dict" exactly, so the lookup below can refuse it only for
    // being a folder.
    std::filesystem::create_directory(tmp.path() / "images.dict");
    setBundleResourcesFolderForTesting(tmp.path());
    EXPECT_EQ(bundleResource("vIdari", "xml"), tmp.path() / "vIdari.xml");
    EXPECT_FALSE(bundleResource("tradeFuncInfo", "dict"));
    EXPECT_FALSE(bundleResource("images", "dict")) << "a folder is not a resource";
    EXPECT_FALSE(bundleResource("../vIdari", "xml"));
    EXPECT_FALSE(bundleResource("", "xml"));
    // An empty path lifts the override. It must come before the last check, which would otherwise
    // see the temporary folder instead of the default.
    setBundleResourcesFolderForTesting({});

    // The build places the bundle beside every program, this test's too.
    EXPECT_EQ(bundleResourcesFolder(), programFolder() / "resources");
}

// A bundle in T/`folder`: its three files 0644 in folders 0755 from T down (whatever the umask).
void placeBundle(const std::filesystem::path& t, const std::filesystem::path& folder) {
    std::filesystem::create_directories(t / folder);
    std::filesystem::path on = t;
    for (const auto& part : folder) {
        // For share/hvmb this visits T/share and then T/share/hvmb; T itself keeps its mode. A
        // chmod is needed because the umask limits the mode a folder is created with.
        on /= part;
        ::chmod(on.c_str(), 0755);
    }
    for (const char* file : {"vIdari.xml", "scinfo2.ini", "tradeFuncInfo.plist"}) {
        std::ofstream(t / folder / file) << "x";
        ::chmod((t / folder / file).c_str(), 0644);
    }
}

// A program in T/bin: its bundle beside it or installed in T/share/hvmb, never an incomplete one
// nor one that another user could change or swap on the way down from T.
TEST(UserFolders, BundleIsFoundOnlyBesideTheProgramAndOnlyWhenOthersCannotWriteIt) {
    // Reasons stand in the order the places are tried: beside the program, then installed. An
    // empty reason marks the place taken, and the search ends there, so "beside" lists one reason
    // although share/hvmb exists too.
    const struct {
        const char* name;
        std::vector<const char*> folders;  // bundles, relative to T
        const char* removed;               // then this file removed (relative to T), if any
        const char* chmodPath;             // and this one's mode changed (relative to T), if any
        ::mode_t mode;
        const char* found;                 // relative to T; "" for none
        std::vector<std::string> reasons;  // <T> stands for T
    } cases[] = {
        {"beside", {"bin/resources", "share/hvmb"}, nullptr, nullptr, 0, "bin/resources", {""}},
        {"installed", {"share/hvmb"}, nullptr, nullptr, 0, "share/hvmb", {"absent", ""}},
        {"none", {}, nullptr, nullptr, 0, "", {"absent", "absent"}},
        {"beside without vIdari.xml",
         {"bin/resources", "share/hvmb"},
         "bin/resources/vIdari.xml",
         nullptr,
         0,
         "share/hvmb",
         {"no vIdari.xml", ""}},
        {"without scinfo2.ini",
         {"bin/resources"},
         "bin/resources/scinfo2.ini",
         nullptr,
         0,
         "",
         {"no scinfo2.ini", "absent"}},
        {"installed without tradeFuncInfo.plist",
         {"share/hvmb"},
         "share/hvmb/tradeFuncInfo.plist",
         nullptr,
         0,
         "",
         {"absent", "no tradeFuncInfo.plist"}},
        {"world-writable folder",
         {"bin/resources"},
         nullptr,
         "bin/resources",
         0777,
         "",
         {"refused: <T>/bin/resources is writable by other users", "absent"}},
        {"group-writable file",
         {"bin/resources"},
         nullptr,
         "bin/resources/vIdari.xml",
         0664,
         "",
         {"refused: <T>/bin/resources/vIdari.xml is writable by other users", "absent"}},
        {"writable beside, installed taken",
         {"bin/resources", "share/hvmb"},
         nullptr,
         "bin/resources",
         0775,
         "share/hvmb",
         {"refused: <T>/bin/resources is writable by other users", ""}},
        {"world-writable installed folder",
         {"share/hvmb"},
         nullptr,
         "share/hvmb",
         0757,
         "",
         {"absent", "refused: <T>/share/hvmb is writable by other users"}},
        {"world-writable share/ above the installed folder",
         {"share/hvmb"},
         nullptr,
         "share",
         0757,
         "",
         {"absent", "refused: <T>/share is writable by other users"}},
        {"group-writable bin/ around the folder beside, installed taken",
         {"bin/resources", "share/hvmb"},
         nullptr,
         "bin",
         0775,
         "share/hvmb",
         {"refused: <T>/bin is writable by other users", ""}},
        {"world-writable prefix, even sticky",
         {"bin/resources", "share/hvmb"},
         nullptr,
         ".",
         01777,
         "",
         {"refused: <T> is writable by other users", "refused: <T> is writable by other users"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::filesystem::path& t = tmp.path();
        // The program's folder must exist even where the bundle is only installed. Under umask 002
        // it would be created as 0775, which the search refuses, so its mode is set explicitly.
        std::filesystem::create_directory(t / "bin");
        ::chmod((t / "bin").c_str(), 0755);
        for (const char* folder : c.folders) {
            placeBundle(t, folder);
        }
        // The removal and the mode change come after every placeBundle call, which would otherwise
        // put back the file or the modes 0755 and 0644.
        if (c.removed != nullptr) {
            std::filesystem::remove(t / c.removed);
        }
        // Modes 0775 and 0664 add only the group's write bit and 0757 only that of others, so
        // either bit alone must cause a refusal. A bad mode on bin rules out one place, but one on
        // T rules out both, since T lies above each.
        if (c.chmodPath != nullptr) {
            ::chmod((t / c.chmodPath).c_str(), c.mode);
        }
        const BundleSearch search = findBundleResources(t / "bin");
        // The empty case is kept apart because t / "" is not an empty path: it yields T with a
        // trailing separator.
        EXPECT_EQ(search.folder, std::string(c.found).empty() ? std::filesystem::path() : t / c.found);
        // An assertion, because the loop below indexes places by the number of expected reasons.
        ASSERT_EQ(search.places.size(), c.reasons.size());
        for (std::size_t i = 0; i < c.reasons.size(); ++i) {
            std::string expected = c.reasons[i];
            // Replaces the first <T> only, which suffices because no reason in the table holds
            // two.
            if (const auto at = expected.find("<T>"); at != std::string::npos) {
                expected.replace(at, 3, t.string());
            }
            EXPECT_EQ(search.places[i].second, expected) << search.places[i].first;
        }
        EXPECT_EQ(search.places[0].first, t / "bin/resources");
        // There is a second place only when the first one was not taken.
        if (search.places.size() > 1) {
            EXPECT_EQ(search.places[1].first, t / "share/hvmb");
        }
        ::chmod(t.c_str(), 0700);
    }
}

// What lies above the prefix is the system's: a prefix in a sticky, world-writable folder such as
// /tmp is taken (no other user can rename or remove what is ours there).
TEST(UserFolders, BundleUnderAStickyFolderAboveThePrefixIsTaken) {
    TempFolder tmp;
    const std::filesystem::path sticky = tmp.path() / "tmp";
    std::filesystem::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    // The program is in sticky/prefix/bin, so the prefix is sticky/prefix, with mode 0755, and the
    // 01777 folder lies one level above it. In the table's last case the prefix itself has mode
    // 01777 and is refused.
    placeBundle(sticky, "prefix/bin/resources");
    EXPECT_EQ(findBundleResources(sticky / "prefix/bin").folder, sticky / "prefix/bin/resources");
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
        placeBundle(tmp.path(), "bin/resources");
        // Only one file changes hands. Its mode stays 0644 and the folders keep their owner, so a
        // single file of another user must be enough to refuse the whole bundle, and the reason
        // must name that file.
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
    // The search result is filled in by hand, so the outcome depends on no real folder. The
    // message lists each place in search order with its reason in parentheses, separated by
    // commas.
    BundleSearch search;
    search.places = {{"/opt/x/bin/resources", "absent"},
                     {"/opt/x/share/hvmb", "refused: /opt/x/share/hvmb is writable by other users"}};
    EXPECT_EQ(bundleNotFoundMessage(search),
              "hvmb: no usable bundle (vIdari.xml, scinfo2.ini and tradeFuncInfo.plist); looked in "
              "/opt/x/bin/resources (absent), /opt/x/share/hvmb (refused: /opt/x/share/hvmb is writable by "
              "other users)");
}

}  // namespace
