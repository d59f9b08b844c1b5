/*
 * Checks reading and writing of INI files through a process-wide cache of parsed files. The
 * fixture writes a small sample into a temporary folder; the tests change it through the profile
 * functions and then compare either the answers or the exact bytes on disk. Because the cache
 * outlives a single test, a test that opens further files drops their records itself, while
 * TearDown drops the sample's. Some tests look into the cache object directly to check the order
 * of its records and the write-back at exit.
 */
#include "runtime/ProfileCache.h"

#include "tests/runtime/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds the irregularities that a write-back must deal with: blanks around the equals sign, an
// empty line, a comment and a key without a value.
constexpr std::string_view kSample = "[a]\r\nx = 1\r\n\r\n; note\r\n[b]\r\ny\r\n";

// The buffer starts out full of '#', so a returned length that disagrees with the place of the
// terminator fails the check.
std::string getString(const char* section, const char* key, const char* fallback, const std::string& file,
                      int size = 256) {
    std::vector<char> out(static_cast<std::size_t>(size) + 1, '#');
    const int n = profile_get_string(section, key, fallback, out.data(), size, file.c_str());
    EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(out.data()));
    return out.data();
}

// A list of texts as written into the buffer, up to and including its closing NUL.
std::string listOf(const char* buffer, int result) {
    // The result does not count the closing NUL, hence the extra byte: a section holding x=1 gives
    // 4, and the text compared has 5 bytes, the entry, its own NUL and the closing one.
    return std::string(buffer, static_cast<std::size_t>(result) + 1);
}

// A file replaced by a rename gets another inode, while an untouched one keeps its number. A
// failed stat gives 0.
ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The nanoseconds are set to zero, so two calls with the same seconds leave identical time stamps.
void setModifyTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Drops the file's cached record so that the next access reads the disk.
void forget(const std::string& file) {
    profile_write_string(nullptr, nullptr, nullptr, file.c_str());
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override { file_ = dir_.write("sample.ini", kSample); }
    // Runs before dir_ is destroyed, so the record is dropped while its file still exists.
    void TearDown() override { forget(file_); }

    TempDir dir_;
    std::string file_;
};

TEST_F(Profile, ReadsTheSampleWithoutRegardToCase) {
    EXPECT_EQ(getString("a", "x", "d", file_), "1");
    EXPECT_EQ(getString("A", "X", "d", file_), "1");
    EXPECT_EQ(getString(" a ", " x ", "d", file_), "1");
    EXPECT_EQ(getString("b", "y", "d", file_), "d");  // a key without value
    // Trailing blanks of the fallback are cut as well; a null fallback counts as an empty text.
    EXPECT_EQ(getString("a", "none", "dflt   ", file_), "dflt");
    EXPECT_EQ(getString("a", "none", nullptr, file_), "");
    EXPECT_EQ(getString("a", "", "d", file_), "d");

    char buffer[64];
    int n = profile_get_section("a", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("x=1\0", 5));
    n = profile_get_section("B", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("y\0", 3));
    // An unknown section gives an empty list: a count of 0 and a single NUL.
    n = profile_get_section("zz", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("\0", 1));
    n = profile_get_section_names(buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("a\0b\0", 5));
    // A null section asks for the section names, and a null key, as in the next call, for the keys
    // of one section.
    n = profile_get_string(nullptr, nullptr, nullptr, buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("a\0b\0", 5));
    n = profile_get_string("a", nullptr, "d", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("x\0", 3));  // key names
    n = profile_get_string("b", nullptr, "d", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(listOf(buffer, n), std::string("d", 2));  // no key with a value: the default
}

// Quotes are removed only as a matching pair, so 'half keeps its single quote. A size includes the
// terminator: 4 leaves room for abc out of abcdef.
TEST_F(Profile, CutsQuotesAndLongValues) {
    const std::string file =
        dir_.write("q.ini", "[s]\nq='quoted'\nh='half\nd=\"dq\"\nlong=abcdef\nn=12abc\nt=abc\n");
    EXPECT_EQ(getString("s", "q", "", file), "quoted");
    EXPECT_EQ(getString("s", "h", "", file), "'half");
    EXPECT_EQ(getString("s", "d", "", file), "dq");
    EXPECT_EQ(getString("s", "long", "", file, 4), "abc");
    EXPECT_EQ(getString("s", "missing", "'def'", file), "def");
    EXPECT_EQ(profile_get_int("s", "n", 7, file.c_str()), 12);
    // The key exists, so text without leading digits reads as 0; the default 7 is for a missing
    // key or file.
    EXPECT_EQ(profile_get_int("s", "t", 7, file.c_str()), 0);
    EXPECT_EQ(profile_get_int("s", "missing", 7, file.c_str()), 7);
    EXPECT_EQ(profile_get_int("s", "n", 7, (dir_ / "absent.ini").c_str()), 7);
    EXPECT_EQ(getString("s", "k", "'dflt'", dir_ / "absent.ini"), "'dflt'");  // unreadable file: as given
    forget(file);
}

TEST_F(Profile, ListsCutToTheBufferEndWithTwoNuls) {
    const std::string file = dir_.write("names.ini", "[alpha]\n[beta]\n[gamma]\nk1=1\nk2=2\nk3=3\n");
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    int n = profile_get_section_names(buffer, sizeof buffer, file.c_str());
    // Two of the ten bytes are kept for the closing NULs, which leaves 8: alpha, its NUL and the
    // first two letters of beta.
    EXPECT_EQ(n, 8);
    EXPECT_EQ(std::string(buffer, 10), std::string("alpha\0be\0\0", 10));
    n = profile_get_section("gamma", buffer, 8, file.c_str());
    EXPECT_EQ(n, 6);
    EXPECT_EQ(std::string(buffer, 8), std::string("k1=1\0k\0\0", 8));
    // A single byte has room for just one NUL, so the list is empty and the count 0.
    n = profile_get_section_names(buffer, 1, file.c_str());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(buffer[0], '\0');
    forget(file);
}

// Changing one key rewrites the whole file from the parsed record: the empty line and the blanks
// around the equals sign disappear, while the comment and the bare key y stay in place.
TEST_F(Profile, WriteBackNormalisesTheFile) {
    ASSERT_EQ(profile_write_string("a", "x", "2", file_.c_str()), 1);
    EXPECT_EQ(readFile(file_), "[a]\r\nx=2\r\n; note\r\n[b]\r\ny\r\n");
    EXPECT_EQ(getString("a", "x", "", file_), "2");
    ASSERT_EQ(profile_write_string("New", "k", "  v", file_.c_str()), 1);
    ASSERT_EQ(profile_write_int("a", "n", -5, file_.c_str()), 1);
    // A new section goes to the end of the file, and a new key to the end of its section, here
    // after the comment.
    EXPECT_EQ(readFile(file_), "[a]\r\nx=2\r\n; note\r\nn=-5\r\n[b]\r\ny\r\n[New]\r\nk=v\r\n");
    ASSERT_EQ(profile_write_string("a", "x", nullptr, file_.c_str()), 1);      // remove a key
    ASSERT_EQ(profile_write_string("b", nullptr, nullptr, file_.c_str()), 1);  // remove a section
    EXPECT_EQ(readFile(file_), "[a]\r\n; note\r\nn=-5\r\n[New]\r\nk=v\r\n");
    // Only the file itself is left in the folder: the temporary copy was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(Profile, AnUnchangedValueDoesNotRewriteTheFile) {
    ASSERT_EQ(profile_write_string("a", "x", "3", file_.c_str()), 1);
    const ino_t written = inodeOf(file_);
    const std::string content = readFile(file_);
    // Section and key match without regard to case and the value is the same, so there is nothing
    // to write.
    ASSERT_EQ(profile_write_string("A", "X", "3", file_.c_str()), 1);
    EXPECT_EQ(inodeOf(file_), written);  // a write-back would have replaced the file
    EXPECT_EQ(readFile(file_), content);
}

// The file is replaced by a rename. Renaming over the link's own name would turn the link into a
// plain file, and a fresh copy without the old mode would lose 0600.
TEST_F(Profile, KeepsTheFileModeAndWritesThroughLinks) {
    chmod(file_.c_str(), 0600);
    const std::string link = dir_ / "link.ini";
    ASSERT_EQ(symlink(file_.c_str(), link.c_str()), 0);
    ASSERT_EQ(profile_write_string("a", "x", "9", link.c_str()), 1);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(getString("a", "x", "", file_), "9");
    // This test also used the file under the link's name, which TearDown does not drop.
    forget(link);
}

// The bytes are stored as hex digits followed by their sum modulo 256: 0x01 + 0xFF is 0x100, so
// the check byte is 00, and 0x10 + 0x20 gives 30. Reading fails on a wrong length, a wrong sum or
// a character that is not a hex digit.
TEST_F(Profile, StructuresCarryACheckByte) {
    const std::uint8_t first[] = {0x01, 0xFF};
    ASSERT_EQ(profile_write_struct("s", "k", first, 2, file_.c_str()), 1);
    EXPECT_EQ(getString("s", "k", "", file_), "01FF00");
    const std::uint8_t second[] = {0x10, 0x20};
    ASSERT_EQ(profile_write_struct("s", "k", second, 2, file_.c_str()), 1);
    EXPECT_EQ(getString("s", "k", "", file_), "102030");
    std::uint8_t back[3] = {};
    EXPECT_EQ(profile_get_struct("s", "k", back, 2, file_.c_str()), 1);
    EXPECT_EQ(back[0], 0x10);
    EXPECT_EQ(back[1], 0x20);
    EXPECT_EQ(profile_get_struct("s", "k", back, 3, file_.c_str()), 0);
    ASSERT_EQ(profile_write_string("s", "k", "102031", file_.c_str()), 1);
    EXPECT_EQ(profile_get_struct("s", "k", back, 2, file_.c_str()), 0);
    ASSERT_EQ(profile_write_string("s", "k", "10g030", file_.c_str()), 1);
    EXPECT_EQ(profile_get_struct("s", "k", back, 2, file_.c_str()), 0);
    ASSERT_EQ(profile_write_struct("s", "empty", nullptr, 0, file_.c_str()), 1);
    EXPECT_EQ(getString("s", "empty", "", file_), "00");
    EXPECT_EQ(profile_get_struct("s", "empty", back, 0, file_.c_str()), 1);
    EXPECT_EQ(profile_get_struct("s", "missing", back, 2, file_.c_str()), 0);
}

TEST_F(Profile, WriteSectionFollowsTheListOrder) {
    // The literal's own terminator supplies the second NUL that ends the list. The entry without
    // an equals sign is dropped, and the repeated k1 is kept as a second line.
    const char list[] = "k1=v1\0k2 = v2\0no equals\0k1=v3\0";
    ASSERT_EQ(profile_write_section("a", list, file_.c_str()), 1);
    EXPECT_EQ(readFile(file_), "[a]\r\nk1=v1\r\nk2=v2\r\nk1=v3\r\n[b]\r\ny\r\n");
    ASSERT_EQ(profile_write_section("fresh", "only=1\0", file_.c_str()), 1);
    // A null list removes the section, whereas a list replaces its former content, comment
    // included.
    ASSERT_EQ(profile_write_section("a", nullptr, file_.c_str()), 1);
    EXPECT_EQ(readFile(file_), "[b]\r\ny\r\n[fresh]\r\nonly=1\r\n");
}

TEST_F(Profile, EleventhFileEvictsTheLeastRecentlyUsed) {
    std::vector<std::string> files;
    for (int i = 0; i < 11; ++i) {
        files.push_back(dir_.write("f" + std::to_string(i) + ".ini", "[s]\nk=" + std::to_string(i) + "\n"));
        EXPECT_EQ(getString("s", "k", "", files.back()), std::to_string(i));
    }
    CProfileAccess* cache = profile_access();
    ASSERT_NE(cache, nullptr);
    std::vector<std::string> cached;
    // The array is ordered from most to least recently used. After eleven files it holds f10 down
    // to f1, and f0 has been pushed out of the ten places.
    for (ProfileRecord* record : cache->MRUProfile) {
        ASSERT_NE(record, nullptr);
        cached.push_back(record->path.value_or(""));
    }
    EXPECT_EQ(cached.front(), files[10]);
    EXPECT_EQ(cached.back(), files[1]);
    EXPECT_EQ(std::find(cached.begin(), cached.end(), files[0]), cached.end());
    // Using f1 again makes it the most recent, so f2 goes next.
    EXPECT_EQ(getString("s", "k", "", files[1]), "1");
    EXPECT_EQ(cache->MRUProfile[0]->path.value_or(""), files[1]);
    EXPECT_EQ(cache->MRUProfile[9]->path.value_or(""), files[2]);
    for (const std::string& f : files) {
        forget(f);
    }
}

TEST_F(Profile, AChangedModificationTimeReloadsTheFile) {
    setModifyTime(file_, 1700000000);
    EXPECT_EQ(getString("a", "x", "", file_), "1");
    // Changed behind the cache's back, same time stamp: the cached text still answers.
    std::ofstream(file_, std::ios::binary) << "[a]\nx=changed\n";
    // The content and even its length have changed, but with the old time stamp restored the cache
    // does not notice; only the later stamp below makes it read the file again.
    setModifyTime(file_, 1700000000);
    EXPECT_EQ(getString("a", "x", "", file_), "1");
    setModifyTime(file_, 1700000100);
    EXPECT_EQ(getString("a", "x", "", file_), "changed");
}

// Parsing stops at the header without a closing bracket, so the sections from there on cannot be
// read. That remainder is kept as raw text and written back unchanged, with its empty line and
// blanks, and the new section e goes in front of it.
TEST_F(Profile, ADamagedHeaderLosesNothing) {
    const std::string file = dir_.write("damaged.ini", "[a]\r\nx=1\r\n[c\r\nk=v\r\n\r\n[d]\r\nz = 3\r\n");
    EXPECT_EQ(getString("c", "k", "none", file), "none");
    EXPECT_EQ(getString("d", "z", "none", file), "none");
    ASSERT_EQ(profile_write_string("a", "x", "2", file.c_str()), 1);
    ASSERT_EQ(profile_write_string("e", "w", "5", file.c_str()), 1);
    EXPECT_EQ(readFile(file), "[a]\r\nx=2\r\n[e]\r\nw=5\r\n[c\r\nk=v\r\n\r\n[d]\r\nz = 3\r\n");
    forget(file);
}

TEST_F(Profile, AnUnreadableFileIsNeverOverwritten) {
    const std::string folder = dir_ / "folder.ini";
    mkdir(folder.c_str(), 0755);  // opens, but every read fails
    EXPECT_EQ(profile_write_string("a", "x", "1", folder.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    forget(folder);
    // The missing folders are not created on the way, so the write fails and leaves nothing
    // behind.
    const std::string unreachable = dir_ / "no/such/dir/x.ini";
    EXPECT_EQ(profile_write_string("a", "x", "1", unreachable.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
    // A name too long for the path buffer would be cut into another file's name: refused.
    const std::string tooLong = dir_.path() + std::string(300, 'n');
    EXPECT_EQ(profile_write_string("a", "x", "1", tooLong.c_str()), 0);
    EXPECT_EQ(profile_write_string("a", "x", "1", tooLong.substr(0, 259).c_str()), 0);
    // The two entries are sample.ini and folder.ini: the refused writes left neither a target nor
    // a temporary copy in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

// Four threads write 25 distinct keys each to the same file, so a lost update would leave fewer
// than 100.
TEST_F(Profile, ConcurrentWritersLoseNoKey) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                profile_write_string("threads", key.c_str(), "1", file_.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Dropping the record makes the count below come from the disk and not from the cached text.
    forget(file_);
    char buffer[4096];
    const int n = profile_get_section("threads", buffer, sizeof buffer, file_.c_str());
    int count = 0;
    // Each step skips one entry and its NUL; buffer + n is the closing NUL, where the list ends.
    for (const char* p = buffer; p < buffer + n; p += std::strlen(p) + 1) {
        ++count;
    }
    EXPECT_EQ(count, 100);
}

// The record is changed in a forked child, because the hook runs only when a process exits. The
// parent has its own copy of the cache and sees the change only through the file.
TEST_F(Profile, TheExitHookWritesBackADirtyRecord) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CProfileAccess* cache = profile_access();
        ProfileRecord* record = cache == nullptr ? nullptr : cache->OpenProfile(file_.c_str(), 0);
        if (record == nullptr) {
            // _exit skips the exit hooks, and the nonzero status tells the parent that the record
            // could not be opened.
            _exit(1);
        }
        // The last section of the sample is b, which is where the parent looks for the key.
        // Setting dirty by hand leaves the write to the hook.
        record->sections.back().keys.push_back(ProfileKey{"late", std::string("yes")});
        record->dirty = 1;
        // Does not destroy the fixture, so the child does not run the destructor of dir_ while the
        // parent still needs the folder.
        std::exit(0);  // runs the exit hook
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    forget(file_);
    EXPECT_EQ(getString("b", "late", "", file_), "yes");
}

// These variants take no file name, so the test relies on a section name that the default file is
// not expected to hold. The 4 is the length of dflt.
TEST(ProfileDefaults, TheDefaultFileFallsBackToTheDefault) {
    char buffer[16];
    EXPECT_EQ(profile_get_string_default("no-such-section", "k", "dflt", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(profile_get_int_default("no-such-section", "k", 3), 3);
}

}  // namespace
