/*
 * Checks the debug channel, the debug break flag and the log file by the exact text they produce.
 * Debug output goes through a replaceable sink, which the tests point at a global list. Log output
 * goes to a file in a temporary folder and is read back from disk, along with its permissions and
 * the folder's contents. The sink, the break flag and the log path belong to the whole process, so
 * tests and fixtures have to put them back before the next test runs.
 */
#include "runtime/Diagnostics.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sink receives nothing but the text, so it has to collect into a global. Access is not
// locked: code that writes to the sink must run on the test's own thread.
std::vector<std::string> g_captured;

void captureSink(const char* text) {
    // Copies the characters, so an entry stays valid after the caller reuses its buffer.
    g_captured.emplace_back(text);
}

// A file that cannot be opened also gives an empty string, so comparing with "" does not tell a
// missing file from an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string makeTempFolder() {
    // mkdtemp replaces the six trailing X characters in place, so it needs a writable buffer and
    // not a literal.
    std::string pattern = ::testing::TempDir() + "diagXXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Swaps in the capturing sink for one test and restores the previous one afterwards. TearDown also
// runs when an ASSERT ends the test body early.
class DebugChannel : public ::testing::Test {
protected:
    void SetUp() override {
        g_captured.clear();
        previous_ = set_debug_sink(&captureSink);
    }
    void TearDown() override { set_debug_sink(previous_); }

private:
    DebugSink previous_ = nullptr;
};

// Gives the calling thread's id in the form the reports use, so it must be called on the thread
// that made the report.
std::string thisThread() {
    char text[64];
    std::snprintf(text, sizeof text, "%p", reinterpret_cast<void*>(pthread_self()));
    return text;
}

TEST_F(DebugChannel, VerifyReportHasTheExactText) {
    report_verify_failure("ruviveda", 2729, "lpszDest!=NULL&&nSize>0");
    ASSERT_EQ(g_captured.size(), 1u);
    EXPECT_EQ(g_captured[0], "THREAD[" + thisThread() +
                                 "]VERIFY: \tFILE:ruviveda LINE:2729 EXCEPTION: lpszDest!=NULL&&nSize>0\n");
}

TEST_F(DebugChannel, AssertAndFixmeReports) {
    report_assert_failure("gnu2win", 187, "0==pthread_mutex_unlock(lpCriticalSection)");
    report_fixme("profile", -3, "later");
    ASSERT_EQ(g_captured.size(), 2u);
    EXPECT_EQ(g_captured[0], "THREAD[" + thisThread() +
                                 "]ASSERT: \tFILE:gnu2win LINE:187 EXCEPTION: "
                                 "0==pthread_mutex_unlock(lpCriticalSection)\n");
    EXPECT_EQ(g_captured[1], "FIXME\tFILE:profile LINE:-3 FIX_ME: later\n");
}

TEST_F(DebugChannel, DebugTextIsCutTo1023Characters) {
    const std::string longText(2000, 'q');
    debug_printf("%s", longText.c_str());
    // The debug channel adds no line end, whereas log_printf completes its lines.
    debug_printf("no line end");
    ASSERT_EQ(g_captured.size(), 2u);
    EXPECT_EQ(g_captured[0], std::string(1023, 'q'));
    EXPECT_EQ(g_captured[1], "no line end");
}

TEST_F(DebugChannel, DebugBreakAnnouncesOnlyWhenArmedFromClear) {
    EXPECT_EQ(catch_debug_break(), 0);
    set_debug_break(1);
    set_debug_break(1);
    // The second call finds the flag already set and stays silent; only the change from clear to
    // set is announced. The flag must be clear again before catch_debug_break runs, or that call
    // would end the test program.
    ASSERT_EQ(g_captured.size(), 1u);
    EXPECT_EQ(g_captured[0], "-----------------SetDebugBreak------------------\r\n");
    // Disarm without ending this process: a clear flag exchanged back in.
    set_debug_break(0);
    EXPECT_EQ(catch_debug_break(), 0);
}

// The "threadsafe" style starts the test binary again and runs the block in that child, so the
// flag set there never reaches this process. If catch_debug_break returned, exit(3) would give a
// code other than the expected 0. The last argument is matched against the child's stderr.
TEST(DebugBreak, CatchEndsTheProcessWithExitCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            set_debug_break(7);
            catch_debug_break();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "CatchDebugBreak");
}

// Only the pointer decides; the other two arguments take odd values such as -7 and 0 without
// changing the result.
TEST(Diagnostics, ValidPointerIsAnyNonNullPointer) {
    int value = 0;
    EXPECT_EQ(is_valid_pointer(&value, 0, 1), 1);
    EXPECT_EQ(is_valid_pointer(&value, -7, 0), 1);
    EXPECT_EQ(is_valid_pointer(nullptr, 4, 0), 0);
}

// Gives each test a folder of its own. Setting up does not select path_ as the log: a test has to
// do that with the setter or the open command.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = makeTempFolder();
        path_ = folder_ + "/dev.log";
    }
    void TearDown() override {
        // An open command without a path returns to the default file, so later tests do not log
        // into the folder removed below.
        log_printf("open:");
        std::error_code ignored;
        // With an error_code, a failed removal is ignored instead of throwing out of TearDown.
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::string path_;
};

TEST_F(LogFile, OpenCommandSetsThePathAndLogsNothing) {
    log_printf("%s", ("OPEN:" + path_).c_str());  // the command only counts as the format itself
    log_printf("%s", "x");
    EXPECT_EQ(readFile(path_), "");
    // The prefix is recognised in any mix of upper and lower case.
    const std::string mixedCase = "OpEn:" + path_;
    log_printf(mixedCase.c_str());  // NOLINT: the command is the format text itself
    log_printf("a");
    log_printf("%d%%\r\n", 5);
    EXPECT_EQ(readFile(path_), "a\n5%\r\n");
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Every entry is a line of its own; a text that brings its own line end keeps it as it is.
TEST_F(LogFile, EachEntryIsOneLine) {
    struct Case {
        std::vector<std::string> texts;
        std::string file;
    };
    const Case cases[] = {
        {{"query 6 page", "query 7 page"}, "query 6 page\nquery 7 page\n"},
        {{"ends\n", "crlf\r\n", ""}, "ends\ncrlf\r\n\n"},
        {{"a\nb"}, "a\nb\n"},
    };
    for (const Case& c : cases) {
        // The log is appended to, so without this removal the second case would still hold the
        // lines of the first.
        std::remove(path_.c_str());
        set_log_file_path(path_.c_str());
        for (const std::string& text : c.texts) {
            log_printf("%s", text.c_str());
        }
        EXPECT_EQ(readFile(path_), c.file);
    }
}

TEST_F(LogFile, SetterTakesThePathLiterally) {
    // The "%s" in the name would be replaced, or read a missing argument, if the path were ever
    // used as a format.
    const std::string odd = folder_ + "/100%s.log";
    set_log_file_path(odd.c_str());
    log_printf("t");
    EXPECT_EQ(readFile(odd), "t\n");
}

TEST_F(LogFile, LongTextIsCutTo1023Characters) {
    set_log_file_path(path_.c_str());
    log_printf("%s", std::string(2000, 'z').c_str());
    // The line end is added after the cut, so the entry takes 1024 bytes in the file.
    EXPECT_EQ(readFile(path_), std::string(1023, 'z') + "\n");
}

// The entry is dropped and not written through the link. The inner block closes the stream, so
// "keep" is on disk before logging starts.
TEST_F(LogFile, NeverFollowsASymbolicLink) {
    const std::string target = folder_ + "/target";
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    set_log_file_path(path_.c_str());
    log_printf("injected");
    EXPECT_EQ(readFile(target), "keep");
}

// A refused path must change nothing: logging goes on in the file set before.
TEST_F(LogFile, TooLongPathIsRefusedAndTheOldOneKept) {
    set_log_file_path(path_.c_str());
    set_log_file_path(std::string(300, 'p').c_str());
    log_printf("still here");
    EXPECT_EQ(readFile(path_), "still here\n");
}

TEST_F(LogFile, DefaultFileLiesInThePrivateStateFolder) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned. The
    // pointer itself then serves only to tell a variable that was unset from one that was empty.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    log_printf("open:");
    log_printf("d");
    log_printf("e");
    EXPECT_EQ(readFile(folder_ + "/hvmb/RuviVEDA.log"), "d\ne\n");
    struct stat info {};
    ASSERT_EQ(stat((folder_ + "/hvmb").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder_ + "/hvmb/RuviVEDA.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    if (saved != nullptr) {
        setenv("XDG_STATE_HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

// The log never grows past its bound: the entry that would take it past starts a new file, and the
// full one is kept once beside it, both readable only by the user.
TEST_F(LogFile, NeverGrowsPastItsBoundAndKeepsThePreviousFileOnce) {
    const std::string kept = path_ + ".1";
    set_log_file_path(path_.c_str());
    // Fills the log with a first line and filler up to `room` bytes short of the bound.
    auto fillUpTo = [&](const char* first, long room) {
        log_printf("%s", first);
        // With "first\n" in the file and a room of 4, the filler is the bound minus 10 bytes.
        const long filler = kLogFileBound - room - static_cast<long>(readFile(path_).size());
        // The temporary stream closes at the end of this statement, so the filler is on disk
        // before the next read or log call.
        std::ofstream(path_, std::ios::app | std::ios::binary) << std::string(filler, 'f');
    };
    // Gives 0 for a file that does not exist, which is how the test sees that no kept copy has
    // been made yet.
    auto mode = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    fillUpTo("first", 4);
    log_printf("abc");  // "abc\n" fills the log exactly
    EXPECT_EQ(static_cast<long>(readFile(path_).size()), kLogFileBound);
    EXPECT_EQ(mode(kept), 0u);

    // The file is exactly full, so this entry moves it aside whole and becomes the first line of a
    // new one. No entry is split between the two files.
    log_printf("second");
    const std::string previous = readFile(kept);
    EXPECT_EQ(static_cast<long>(previous.size()), kLogFileBound);
    EXPECT_EQ(previous.substr(0, 6), "first\n");
    EXPECT_EQ(previous.substr(previous.size() - 5), "fabc\n");
    EXPECT_EQ(readFile(path_), "second\n");
    EXPECT_EQ(mode(path_), 0600u);
    EXPECT_EQ(mode(kept), 0600u);

    // The next time round the kept copy is the second file; nothing older stays.
    std::ofstream(path_, std::ios::app | std::ios::binary)
        << std::string(kLogFileBound - readFile(path_).size() - 2, 's');
    // Two bytes are free and "third\n" needs six, so the log changes files again and the copy that
    // began with "first" is replaced.
    log_printf("third");
    EXPECT_EQ(readFile(kept).substr(0, 7), "second\n");
    EXPECT_EQ(readFile(path_), "third\n");
    std::vector<std::string> names;
    DIR* dir = opendir(folder_.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // readdir returns names in no fixed order. The exact list also proves that no second kept copy
    // was left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dev.log", "dev.log.1"}));
}

// A path set by one thread reaches a logging thread whole: no file under a mixed name appears.
TEST_F(LogFile, PathChangesNeverTearAcrossThreads) {
    const std::string first = folder_ + "/aaaaaaaaaaaaaaaa.log";
    const std::string second = folder_ + "/bbbbbbbbbbbbbbbb.log";
    set_log_file_path(first.c_str());
    std::thread setter([&] {
        for (int i = 0; i < 2000; ++i) {
            set_log_file_path((i % 2 == 0 ? second : first).c_str());
        }
    });
    for (int i = 0; i < 500; ++i) {
        log_printf("x");
    }
    // Both strings are captured by reference, so the thread must end before they go out of scope.
    // Destroying a thread that was not joined would end the program.
    setter.join();
    DIR* dir = opendir(folder_.c_str());
    ASSERT_NE(dir, nullptr);
    std::size_t total = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        EXPECT_TRUE(name == "aaaaaaaaaaaaaaaa.log" || name == "bbbbbbbbbbbbbbbb.log") << name;
        total += readFile(folder_ + "/" + name).size();
    }
    closedir(dir);
    // Each of the 500 entries is "x\n", two bytes. How they divide between the files depends on
    // timing, so only the sum is checked: no entry may be lost.
    EXPECT_EQ(total, 1000u);
}

TEST_F(LogFile, HexDumpLayout) {
    unsigned char bytes[272];
    for (int i = 0; i < 272; ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    set_log_file_path(path_.c_str());
    // Rows hold 16 bytes with a wider gap after the eighth. The number in front counts rows, not
    // bytes, so 0001 starts at byte 16. A short last row is not padded.
    log_hex_dump(bytes, 20, "%s", "T");
    EXPECT_EQ(readFile(path_),
              "T,SIZE=20\r\n"
              "0000   00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F   \r\n"
              "0001   10 11 12 13 \r\n");

    // Each dump gets a new file, because dumps append and the comparison covers the whole content.
    const std::string path0 = folder_ + "/zero.log";
    set_log_file_path(path0.c_str());
    log_hex_dump(bytes, 0, "empty %d", 0);
    EXPECT_EQ(readFile(path0), "empty 0,SIZE=0\r\n");

    const std::string path16 = folder_ + "/sixteen.log";
    set_log_file_path(path16.c_str());
    // Exactly 16 bytes must not produce an empty second row.
    log_hex_dump(bytes + 0xF0, 16, "S");
    EXPECT_EQ(readFile(path16),
              "S,SIZE=16\r\n0000   F0 F1 F2 F3 F4 F5 F6 F7   F8 F9 FA FB FC FD FE FF   \r\n");

    const std::string path17 = folder_ + "/seventeen.log";
    set_log_file_path(path17.c_str());
    log_hex_dump(bytes + 1, 17, "S");
    EXPECT_EQ(readFile(path17),
              "S,SIZE=17\r\n0000   01 02 03 04 05 06 07 08   09 0A 0B 0C 0D 0E 0F 10   \r\n0001   11 \r\n");

    const std::string pathLong = folder_ + "/long.log";
    set_log_file_path(pathLong.c_str());
    log_hex_dump(bytes, 272, "L");
    const std::string content = readFile(pathLong);
    // 272 bytes make 17 rows. The last has index 16, printed in hex as 0010, and starts again at
    // 00 because byte 256 wraps to 0.
    EXPECT_NE(content.find("\r\n0010   00 01 02 "), std::string::npos);
}

TEST_F(LogFile, DebugHexDumpWritesNothing) {
    set_log_file_path(path_.c_str());
    // This fixture does not reset the capture list, so entries from earlier tests could still be
    // in it.
    g_captured.clear();
    const DebugSink previous = set_debug_sink(&captureSink);
    const unsigned char bytes[3] = {1, 2, 3};
    debug_hex_dump(bytes, 3, "D");
    set_debug_sink(previous);
    EXPECT_TRUE(g_captured.empty());
    EXPECT_EQ(readFile(path_), "");
}

}  // namespace
