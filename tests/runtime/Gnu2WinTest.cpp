/*
 * Checks Windows-style calls running on Linux: atomic counters, recursive locks, file copies,
 * folder scans, attributes, clock conversion, text helpers and library loading. The tests look at
 * return values as well as side effects, because some calls answer 1 for success and 0 for failure
 * while others give an error number, a length or an old value. Files are made in a temporary
 * folder, and the scan tests share a fixture that fills one before each test. A scan handle has to
 * be closed after a successful search.
 */
#include "runtime/Gnu2Win.h"

#include "tests/runtime/PinnedZone.h"
#include "tests/runtime/RuntimeTestSupport.h"
#include "tests/runtime/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string g_reports;
void captureReport(const char* text) {
    g_reports += text;
}

// Routes the debug channel into g_reports for one test.
class CapturedReports {
public:
    CapturedReports() : previous_(set_debug_sink(captureReport)) { g_reports.clear(); }
    ~CapturedReports() { set_debug_sink(previous_); }

private:
    DebugSink previous_;
};

TEST(Gnu2Win, InterlockedOperationsReturnWhatTheyPromise) {
    std::int32_t value = 0;
    // Increment and decrement return the new value, while the exchange calls further down return
    // the value held before.
    EXPECT_EQ(interlocked_increment(&value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(interlocked_decrement(&value), 0);
    value = 10;
    EXPECT_EQ(interlocked_exchange_add(&value, 5), 10);
    EXPECT_EQ(value, 15);
    EXPECT_EQ(interlocked_exchange(&value, 7), 15);
    EXPECT_EQ(value, 7);
    // The second argument is the new value and the third the comparand, so 9 would be stored if
    // the old value were 3. Comparing the returned value with the comparand tells a caller whether
    // the store happened.
    EXPECT_EQ(interlocked_compare_exchange(&value, 9, 3), 7);  // comparand differs: unchanged
    EXPECT_EQ(value, 7);
    EXPECT_EQ(interlocked_compare_exchange(&value, 9, 7), 7);
    EXPECT_EQ(value, 9);
}

TEST(Gnu2Win, InterlockedOperationsLoseNoUpdateAcrossThreads) {
    std::int32_t counter = 0;
    std::int32_t casCounter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                interlocked_increment(&counter);
                interlocked_exchange_add(&counter, 2);
                interlocked_decrement(&counter);
                std::int32_t seen = casCounter;
                // A return value other than seen means that another thread got in between and
                // nothing was stored, so the loop reads again and retries. Each round therefore
                // adds exactly 1.
                while (interlocked_compare_exchange(&casCounter, seen + 1, seen) != seen) {
                    seen = casCounter;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Each round adds 1 and 2 and takes away 1, a net 2, so 4 threads of 50000 rounds give 400000.
    EXPECT_EQ(counter, kThreads * kRounds * 2);
    EXPECT_EQ(casCounter, kThreads * kRounds);
}

TEST(Gnu2Win, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
    CriticalSection section;
    ASSERT_EQ(critical_section_init(&section), 0);
    // The attempt has to come from a second thread: the section is recursive, so a trylock by its
    // owner would succeed. The join makes result ready to read, and a lock that was taken is
    // released on the thread that took it.
    auto otherThreadCanEnter = [&] {
        int result = -1;
        std::thread([&] {
            result = pthread_mutex_trylock(&section);
            if (result == 0) {
                pthread_mutex_unlock(&section);
            }
        }).join();
        return result == 0;
    };
    ASSERT_EQ(critical_section_enter(&section), 0);
    ASSERT_EQ(critical_section_enter(&section), 0);
    EXPECT_FALSE(otherThreadCanEnter());
    ASSERT_EQ(critical_section_leave(&section), 0);
    EXPECT_FALSE(otherThreadCanEnter());  // entered twice, left once
    ASSERT_EQ(critical_section_leave(&section), 0);
    EXPECT_TRUE(otherThreadCanEnter());

    // Two threads updating plain memory under the section, each entering it twice.
    long shared = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            critical_section_enter(&section);
            critical_section_enter(&section);
            shared = shared + 1;
            critical_section_leave(&section);
            critical_section_leave(&section);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(shared, 40000);
    EXPECT_EQ(critical_section_delete(&section), 0);
}

TEST(Gnu2Win, FailedLeaveIsReportedAndReturned) {
    CriticalSection section;
    ASSERT_EQ(critical_section_init(&section), 0);
    runtime_test::DebugCapture reports;
    EXPECT_EQ(critical_section_leave(&section), EPERM);  // not held by this thread
    ASSERT_EQ(reports.texts().size(), 1u);
    const std::string& report = reports.texts()[0];
    EXPECT_NE(report.find("FILE:gnu2win"), std::string::npos) << report;
    EXPECT_NE(report.find("0==pthread_mutex_unlock(lpCriticalSection)"), std::string::npos) << report;
    critical_section_delete(&section);
}

TEST(Gnu2Win, CopiesAFileLongerThanAHundredBlocksWhole) {
    TempDir dir;
    // 26214400 is 100 * 262144, so the file holds 101 full blocks of 262144 bytes and a tail of
    // 12345. A copy that stops after 100 blocks or drops the short tail is caught.
    std::string content(26214400 + 262144 + 12345, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // i * 7 repeats every 256 bytes, which divides 262144, so on its own it would make all
        // blocks equal. Adding the block number tells them apart: the first byte is 0 in block 0
        // and 1 in block 1. Swapped or repeated blocks then change the content.
        content[i] = static_cast<char>((i * 7 + i / 262144) & 0xFF);
    }
    const std::string source = dir.write("big.bin", content);
    const std::string target = dir / "copy.bin";
    ASSERT_EQ(copy_file(source.c_str(), target.c_str(), 0), 1);
    EXPECT_TRUE(readFile(target) == content);

    dir.write("kept.bin", "old");
    // With the last argument at 1 an existing target makes the copy fail and keeps its old
    // content.
    EXPECT_EQ(copy_file(source.c_str(), (dir / "kept.bin").c_str(), 1), 0);
    EXPECT_EQ(readFile(dir / "kept.bin"), "old");
    EXPECT_EQ(copy_file((dir / "missing").c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(copy_file((dir / "kept.bin").c_str(), (dir / "kept.bin").c_str(), 0), 0);  // onto itself
    // Truncating the target before noticing that it is also the source would leave this file
    // empty.
    EXPECT_EQ(readFile(dir / "kept.bin"), "old");
    EXPECT_EQ(copy_file(source.c_str(), (dir / "no/such/folder/x").c_str(), 0), 0);
}

class ScanFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("a.txt", "hello");
        dir_.write("README", "r");
        dir_.write(".hidden", "");
        mkdir((dir_ / "sub").c_str(), 0755);
        mkfifo((dir_ / "pipe").c_str(), 0644);
    }

    // Collects names in the order the scan gives them. The pattern is joined without a separator,
    // so the folder path must already end in a slash. A null handle means no match and leaves
    // nothing to close.
    std::vector<std::string> findAll(const std::string& pattern) {
        std::vector<std::string> names;
        FindData data;
        ScanHandle* scan = find_first((dir_.path() + pattern).c_str(), &data);
        if (scan == nullptr) {
            return names;
        }
        // find_first has already filled data with the first match, so its name is stored before
        // find_next asks for another.
        do {
            names.push_back(data.name);
        } while (find_next(scan, &data) == 1);
        EXPECT_EQ(find_close(scan), 1);
        return names;
    }

    TempDir dir_;
};

TEST_F(ScanFolder, StarDotStarListsNamesWithoutDotAndSkipsFifos) {
    // The comparison covers order too: names come by byte value, so capitals stand before small
    // letters. A name without a dot, such as sub, fits *.* because it is matched as "sub.".
    const std::vector<std::string> expected = {".", "..", ".hidden", "README", "a.txt", "sub"};
    EXPECT_EQ(findAll("*.*"), expected);
    EXPECT_EQ(findAll("*.txt"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(findAll("?.t*"), std::vector<std::string>{"a.txt"});
    // The name README is matched as "README.", so the bare name never matches itself.
    EXPECT_TRUE(findAll("README").empty());
    EXPECT_EQ(findAll("README."), std::vector<std::string>{"README"});
    EXPECT_EQ(find_first("no-slash-*.*", nullptr), nullptr);
    EXPECT_EQ(find_first((dir_ / "missing/*.*").c_str(), nullptr), nullptr);
    EXPECT_EQ(find_close(nullptr), 0);
}

TEST_F(ScanFolder, EntriesCarryAttributesSizesAndTimes) {
    FindData data;
    ScanHandle* scan = find_first((dir_ / "a.txt").c_str(), &data);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(data.attributes, kAttributeNormal);
    EXPECT_EQ(data.sizeLow, 5u);
    EXPECT_EQ(data.sizeHigh, 0u);
    struct stat st;
    ASSERT_EQ(lstat((dir_ / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(data.modifyTime, st.st_mtime);
    find_close(scan);

    ScanEntry entry;
    // This lower-level scan answers differently: no match gives kInvalidScanHandle rather than
    // null, scan_next gives -1 at the end, and scan_close gives 0 on success.
    ScanHandle* raw = scan_first((dir_ / "s*").c_str(), &entry);
    ASSERT_NE(raw, kInvalidScanHandle);
    EXPECT_STREQ(entry.name, "sub");
    EXPECT_EQ(entry.attributes, kAttributeDirectory);
    const int index = raw->index;
    EXPECT_EQ(scan_next(raw, &entry), -1);
    EXPECT_EQ(raw->index, index);
    EXPECT_EQ(scan_close(raw), 0);
    EXPECT_EQ(scan_first((dir_ / "zz*").c_str(), &entry), kInvalidScanHandle);
}

TEST_F(ScanFolder, AttributesOfFilesFoldersAndReadOnlyFiles) {
    EXPECT_EQ(get_file_attributes((dir_ / "a.txt").c_str()), 128u);
    EXPECT_EQ(get_file_attributes((dir_ / "README").c_str()), 128u);
    EXPECT_EQ(get_file_attributes((dir_ / "sub").c_str()), 16u);
    EXPECT_EQ(get_file_attributes("."), 16u);  // a name without "/"
    EXPECT_EQ(get_file_attributes((dir_ / "missing").c_str()), 0u);
    EXPECT_EQ(set_file_attributes((dir_ / "a.txt").c_str(), 0), 0);

    const std::string readOnly = dir_.write("ro.txt", "x");
    chmod(readOnly.c_str(), 0444);
    if (geteuid() != 0) {
        // 129 is the 128 of a plain file plus 1 for one that the calling user cannot write.
        EXPECT_EQ(get_file_attributes(readOnly.c_str()), 129u);
        return;
    }
    // The superuser may write anything: ask as an ordinary user in a child process.
    chmod(dir_.path().c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because once setuid has dropped root the process may no longer
        // change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(1);
        }
        // Exit code 2 means wrong attributes, and 1 that the ids could not be changed. _exit ends
        // the child without running the fixture's teardown or flushing output buffers copied from
        // the parent.
        _exit(get_file_attributes(readOnly.c_str()) == 129u ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Gnu2Win, FileLengthKeepsThePosition) {
    TempDir dir;
    const std::string path = dir.write("f", "0123456789");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Starting at 3 exposes a length that is found by seeking to the end without going back.
    lseek(fd, 3, SEEK_SET);
    EXPECT_EQ(file_length(fd), 10u);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);
    close(fd);
    EXPECT_EQ(create_directory((dir / "d").c_str()), 1);
    EXPECT_EQ(create_directory((dir / "d").c_str()), 0);
    EXPECT_EQ(remove_directory((dir / "d").c_str()), 1);
    EXPECT_EQ(delete_file(path.c_str()), 1);
    EXPECT_EQ(delete_file(path.c_str()), 0);
}

std::time_t fineNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return now.tv_sec;
}

TEST(Gnu2Win, LocalTimeRoundTripsThroughTheCalendarTime) {
    // In POSIX zone text the sign runs backwards: CST-8 is 8 hours ahead of UTC with no summer
    // time, while EST5EDT is 5 hours behind and follows the March and November rules.
    const char* zones[] = {"CST-8", "EST5EDT,M3.2.0,M11.1.0"};
    for (const char* zone : zones) {
        PinnedZone pinned(zone);
        // The bounds read the clock the conversion reads: time() follows a coarser clock that can
        // lag it by a tick, across a second's boundary.
        const std::time_t before = fineNow();
        SystemTime now;
        get_local_time(&now);
        const std::time_t after = fineNow();
        CalendarTime back = 0;
        EXPECT_EQ(system_time_to_time(&now, &back), 1);
        EXPECT_GE(back, before) << zone;
        EXPECT_LE(back, after) << zone;
        EXPECT_LT(now.milliseconds, 1000);
        const std::tm local = local_time_of(back);
        EXPECT_EQ(local.tm_mday, now.day);
        EXPECT_EQ(local.tm_wday, now.dayOfWeek);
    }
}

TEST(Gnu2Win, SystemTimeConversionKnowsDaylightSaving) {
    PinnedZone pinned("EST5EDT,M3.2.0,M11.1.0");
    SystemTime summer;
    // Minutes and seconds are not set, so the exact results below rely on a new SystemTime holding
    // zero in them. Months count from 1: 7 is July.
    summer.year = 2024;
    summer.month = 7;
    summer.day = 1;
    summer.hour = 12;
    CalendarTime t = 0;
    ASSERT_EQ(system_time_to_time(&summer, &t), 1);
    EXPECT_EQ(t, 1719849600);  // 16:00 UTC: 12:00 EDT
    SystemTime winter = summer;
    winter.month = 1;
    ASSERT_EQ(system_time_to_time(&winter, &t), 1);
    EXPECT_EQ(t, 1704128400);  // 17:00 UTC: 12:00 EST
}

TEST(Gnu2Win, TextHelpers) {
    char text[] = "aZ9\xC3\xA9";
    EXPECT_STREQ(string_upper(text), "AZ9\xC3\xA9");
    EXPECT_STREQ(string_lower(text), "az9\xC3\xA9");
    EXPECT_STREQ(string_swap_case(text), "AZ9\xC3\xA9");
    EXPECT_EQ(string_lower(nullptr), nullptr);
    // 0xB0 0xA1 is stepped over as one character of two bytes, while the step from 0x81 covers a
    // single byte even with 0x40 behind it.
    const char gb[] = "\xB0\xA1\x81\x40\xB0";
    EXPECT_EQ(char_next(gb), gb + 2);
    EXPECT_EQ(char_next(gb + 2), gb + 3);
    EXPECT_EQ(char_next(gb + 4), gb + 5);  // lead byte before the terminator
    EXPECT_EQ(char_next(nullptr), nullptr);
    EXPECT_EQ(multibyte_to_wide(936, 0, "a", 1, nullptr, 0), 0);
    // The starting "x" makes it visible that the lookup clears the buffer when it returns 0.
    char value[8] = "x";
    EXPECT_EQ(get_environment_value("PATH", value, sizeof value), 0u);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(set_environment_value("PATH", "/nowhere"), 1);
    EXPECT_NE(std::getenv("PATH"), std::string("/nowhere"));
    std::int32_t copy = 0;
    const std::int32_t source = 42;
    EXPECT_EQ(copy_int32_value(&source, &copy), 1);
    EXPECT_EQ(copy, 42);
    EXPECT_EQ(is_bad_read_pointer(nullptr, 4), 1);
    EXPECT_EQ(is_bad_write_pointer(value, 4), 0);
}

TEST(Gnu2Win, UserAndHostNamesAreCutAndMeasured) {
    std::uint32_t full = 0;
    EXPECT_EQ(get_user_name(nullptr, &full), 1);
    // Four bytes leave room for three characters and the terminator, while size reports the uncut
    // length: a user called root gives "roo" and 4.
    char name[4] = {'?', '?', '?', '?'};
    std::uint32_t size = sizeof name;
    EXPECT_EQ(get_user_name(name, &size), 1);
    EXPECT_EQ(size, full);
    EXPECT_EQ(std::strlen(name), std::min<std::size_t>(full, 3));
    char host[300];
    std::uint32_t hostSize = sizeof host;
    EXPECT_EQ(get_computer_name(host, &hostSize), 1);
    char reference[300] = {};
    gethostname(reference, sizeof reference - 1);
    EXPECT_STREQ(host, reference);
    EXPECT_EQ(hostSize, std::strlen(reference));
}

TEST(Gnu2Win, ModulesAndLibraries) {
    char path[kMaxPathText];
    const int length = module_file_name(nullptr, path, sizeof path);
    EXPECT_GT(length, 0);
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/') + 1), "runtime_tests");
    char tiny[4];
    // The result counts the characters stored, without the terminator, so four bytes give 3.
    EXPECT_EQ(module_file_name(nullptr, tiny, sizeof tiny), 3);

    void* library = load_library("libm.so.6");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(get_symbol_address(library, "cos"), nullptr);
    EXPECT_EQ(get_symbol_address(library, "no_such_symbol"), nullptr);
    EXPECT_EQ(module_file_name(library, path, sizeof path), 0);  // no name function exported
    EXPECT_STREQ(path, "");
    EXPECT_EQ(free_library(library), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_library("/no/such/library.so"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("dlopen failed: /no/such/library.so"),
              std::string::npos);
}

}  // namespace
