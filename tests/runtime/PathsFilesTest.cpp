/*
 * Checks path building and the file operations that go with it: joining and normalising paths,
 * finding files beside the program, making, copying and emptying folder trees, file queries, and
 * thin wrappers for threads and library loading. Path rules are pinned by example tables and by
 * random paths compared with std::filesystem. The file tests build a small tree in a temporary
 * folder, run an operation and look at what is left on disk.
 */
#include "runtime/PathsFiles.h"

#include "tests/runtime/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

std::string fullPath(const char* base, const char* path, int size = kMaxPathText) {
    char out[kMaxPathText + 8];
    return make_full_path(base, path, out, size);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(PathsFiles, MakeFullPathExamples) {
    struct Case {
        const char* base;
        const char* path;
        const char* full;
    };
    // A path that starts with a separator or a drive replaces the base, though a base such as
    // //srv/share/ keeps its //srv. Three dots go up two levels: a/.../b under /home/u/ drops a
    // and u and gives /home/b. Quotes and the blanks around parts are removed, and backslashes
    // become slashes except in a path that starts with two of them.
    const Case cases[] = {
        {"/home/u/", "data/../cfg.ini", "/home/u/cfg.ini"},
        {"/home/u/", " \"a / b.ini\" ", "/home/u/a/b.ini"},
        {"/home/u/", "sub\\x.ini", "/home/u/sub/x.ini"},
        {"/home/u/", "/etc//x", "/etc/x"},
        {"/home/u/", "a/.../b", "/home/b"},
        {"/home/u/", "./a/./b", "/home/u/a/b"},
        {"/home/u/", "a/..x/.b", "/home/u/a/..x/.b"},
        {"/home/u/", "a/..", "/home/u/a/.."},  // a trailing run of dots stays
        {"", "../x", "../x"},
        {"", "../../x", "../../x"},
        {"", "a/b", "a/b"},  // no separator is lost
        {"", "\\x", "/x"},
        {"", "a\\\\b", "a/b"},
        {"//srv/share/", "/x", "//srv/x"},
        {"//srv/share/", "y/../z", "//srv/share/z"},
        {"/home/u/", "\\\\srv\\a\\..\\b", "\\\\srv\\b"},
        {"/home/u/", "C:\\dir\\..\\x", "C:/x"},
        {"/home/u/", "", "/home/u/"},
        {"/home/u/", nullptr, "/home/u/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fullPath(c.base, c.path), c.full) << c.base << " + " << (c.path ? c.path : "(null)");
    }
    // The size counts the terminator, so 8 leaves seven characters; with size 0, as below, the
    // buffer is not touched.
    EXPECT_EQ(fullPath("/home/u/", "abc", 8), "/home/u");
    char untouched[4] = "xyz";
    EXPECT_EQ(make_full_path("/", "a", untouched, 0), untouched);
    EXPECT_STREQ(untouched, "xyz");
}

// std::filesystem's lexical normalisation is the reference wherever both define the result.
TEST(PathsFiles, MakeFullPathAgreesWithLexicallyNormal) {
    const char* pieces[] = {"a", "bb", "c.d", ".", "..", "", ".e"};
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        std::string relative;
        int depth = 3;  // the base's own depth
        bool valid = true;
        const int count = 1 + static_cast<int>(random() % 7);
        std::string last;
        for (int k = 0; k < count; ++k) {
            last = pieces[random() % std::size(pieces)];
            // A name goes one level down, ".." one up, and "" or "." stay. Once depth falls below
            // 0 the path has climbed above the root, and valid stays false even if later names
            // bring the depth back.
            depth += last == ".." ? -1 : (last.empty() || last == ".") ? 0 : 1;
            valid = valid && depth >= 0;
            relative += (k == 0 ? "" : "/") + last;
        }
        // A trailing run of dots is kept by make_full_path but resolved by lexically_normal, and a
        // leading slash would replace the base, so such samples have no common answer.
        if (!valid || last == "." || last == ".." || relative.empty() || relative[0] == '/') {
            continue;
        }
        const std::string ours = fullPath("/r/s/t/", relative.c_str());
        const std::string reference = std::filesystem::path("/r/s/t/" + relative).lexically_normal().string();
        EXPECT_EQ(ours, reference) << relative;
    }
}

TEST(PathsFiles, MakeDirPath) {
    struct Case {
        const char* text;
        int capacity;
        const char* result;
    };
    // The slash is added when it fits: abc needs five bytes with slash and terminator, so capacity
    // 4 leaves it as it is.
    const Case cases[] = {
        {" a\\b ", 32, "a/b/"}, {"", 32, ""}, {"a/", 32, "a/"}, {"abc", 4, "abc"}, {"abc", 5, "abc/"},
    };
    for (const Case& c : cases) {
        // The function edits its argument in place, so it needs a writable copy of the literal.
        char text[32];
        std::strcpy(text, c.text);
        EXPECT_STREQ(make_dir_path(text, c.capacity), c.result) << c.text;
    }
}

TEST(PathsFiles, ProgramRelativePaths) {
    char exe[kMaxPathText];
    ASSERT_GT(module_file_name(nullptr, exe, sizeof exe), 0);
    std::string directory(exe);
    directory.erase(directory.rfind('/') + 1);
    EXPECT_EQ(std::string(module_directory(nullptr, nullptr, 0)), directory);
    char out[kMaxPathText];
    EXPECT_EQ(std::string(module_directory(nullptr, out, sizeof out)), directory);
    EXPECT_EQ(std::string(module_relative_path("cfg/../x.ini", out, sizeof out)), directory + "x.ini");
    EXPECT_EQ(std::string(module_relative_path("/etc/x.ini", out, sizeof out)), "/etc/x.ini");
}

TEST(PathsFiles, CreatesDirectoryTrees) {
    TempDir dir;
    create_directory_tree((dir / "a/b\\c").c_str());
    EXPECT_TRUE(isDirectory(dir / "a"));
    EXPECT_TRUE(isDirectory(dir / "a/b"));
    EXPECT_TRUE(isDirectory(dir / "a/b/c"));
    create_directory_tree((dir / "a/b/c/").c_str());  // existing folders are fine
    EXPECT_TRUE(isDirectory(dir / "a/b/c"));
}

TEST(PathsFiles, DeleteTreeContentsEmptiesEverythingButTheFolder) {
    TempDir dir;
    const std::string root = dir / "root/";
    create_directory_tree((root + "sub/deeper").c_str());
    create_directory_tree((root + ".cache").c_str());
    dir.write("root/a.txt", "1");
    dir.write("root/README", "2");
    dir.write("root/.hidden", "3");
    dir.write("root/.cache/x", "4");
    dir.write("root/sub/deeper/y.bin", "5");
    // The link points to the folder above root, so a delete that followed it would also reach
    // C:/keep.txt, which is checked afterwards.
    symlink(dir.path().c_str(), (root + "link").c_str());  // removed, not followed

    const std::string drive = dir / "C:/";
    mkdir(drive.c_str(), 0755);  // create_directory_tree passes over drive names
    dir.write("C:/keep.txt", "k");
    // With the flag at 1 a path holding a drive name is left alone, while the same flag still
    // empties root below.
    delete_tree_contents(drive.c_str(), 1);
    EXPECT_TRUE(file_exists((drive + "keep.txt").c_str()));

    delete_tree_contents(root.c_str(), 1);
    EXPECT_TRUE(isDirectory(root));
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_TRUE(file_exists((drive + "keep.txt").c_str()));

    delete_tree_contents2(drive.c_str(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(drive));
}

TEST(PathsFiles, CopyFilesWithAPattern) {
    TempDir dir;
    // sub.txt is a folder despite its name. It matches *.txt and is copied with its content, while
    // the folder other does not match and stays behind.
    create_directory_tree((dir / "src/sub.txt").c_str());
    create_directory_tree((dir / "src/other").c_str());
    dir.write("src/a.txt", "A");
    dir.write("src/b.txt", "B");
    dir.write("src/c.log", "C");
    dir.write("src/.d.txt", "D");
    dir.write("src/sub.txt/inner.txt", "I");
    dir.write("src/other/o.txt", "O");
    create_directory_tree((dir / "dst").c_str());
    dir.write("dst/b.txt", "old");

    copy_files((dir / "src/*.txt").c_str(), (dir / "dst/").c_str(), 1, 1);
    EXPECT_EQ(readFile(dir / "dst/a.txt"), "A");
    EXPECT_EQ(readFile(dir / "dst/b.txt"), "old");  // kept by the fail-if-exists flag
    EXPECT_FALSE(file_exists((dir / "dst/c.log").c_str()));
    EXPECT_FALSE(file_exists((dir / "dst/.d.txt").c_str()));
    EXPECT_EQ(readFile(dir / "dst/sub.txt/inner.txt"), "I");
    EXPECT_FALSE(file_exists((dir / "dst/other").c_str()));

    copy_files((dir / "src/*.txt").c_str(), (dir / "dst/").c_str(), 0, 0);
    EXPECT_EQ(readFile(dir / "dst/b.txt"), "B");
    // Without a wildcard the target names a file, and its missing folders are made on the way.
    copy_files((dir / "src/c.log").c_str(), (dir / "new/folder/c2.log").c_str(), 0, 0);
    EXPECT_EQ(readFile(dir / "new/folder/c2.log"), "C");
}

TEST(PathsFiles, DeleteMatchingFiles) {
    TempDir dir;
    dir.write("a.log", "");
    dir.write("b.log", "");
    dir.write("c.txt", "");
    delete_matching_files(dir.path().c_str(), "*.log");
    EXPECT_FALSE(file_exists((dir / "a.log").c_str()));
    EXPECT_FALSE(file_exists((dir / "b.log").c_str()));
    EXPECT_TRUE(file_exists((dir / "c.txt").c_str()));
}

TEST(PathsFiles, FileQueries) {
    TempDir dir;
    const std::string file = dir.write("f.txt", "12345");
    EXPECT_EQ(file_exists(file.c_str()), 1);
    EXPECT_EQ(file_exists((dir / "none").c_str()), 0);
    EXPECT_EQ(file_can_open(file.c_str()), 1);
    EXPECT_EQ(file_can_open((dir / "none").c_str()), 0);
    // The first entry is the access time and the second the modification time; different values
    // show which one is read.
    const timespec times[2] = {{1000, 0}, {2000000000, 0}};  // after 2038 in 64 bits
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(file_modify_time(file.c_str()), 2000000000);
    symlink(file.c_str(), (dir / "link").c_str());
    // The link was made a moment ago and carries its own time, so 2000000000 here would mean that
    // it was followed.
    EXPECT_NE(file_modify_time((dir / "link").c_str()), 2000000000);  // the link itself
    EXPECT_EQ(file_modify_time((dir / "none").c_str()), 0);
    const int fd = open(file.c_str(), O_RDONLY);
    EXPECT_EQ(file_length_fd(fd), 5);
    close(fd);
}

// Stores its own id in the variable passed in, then ends through thread_exit, which hands the same
// pointer to the joining thread. No return statement follows because thread_exit does not come
// back.
void* threadBody(void* argument) {
    *static_cast<pthread_t*>(argument) = current_thread_id();
    thread_exit(argument);
}

TEST(PathsFiles, ThreadWrappers) {
    pthread_t seen{};
    pthread_t handle{};
    const pthread_t created = thread_create(threadBody, &seen, &handle);
    // A default pthread_t stands for failure; on success the id arrives both as the return value
    // and through the third argument.
    ASSERT_NE(created, pthread_t{});
    EXPECT_EQ(created, handle);
    void* result = nullptr;
    EXPECT_EQ(thread_join(handle, &result), 1);
    EXPECT_EQ(result, &seen);
    // seen is read after the join, when the thread has finished writing it.
    EXPECT_TRUE(pthread_equal(seen, handle));
    EXPECT_TRUE(pthread_equal(current_thread_id(), pthread_self()));
}

TEST(PathsFiles, LoadLibraryInPath) {
    void* library = load_library_in_path("libm.so.6");
    ASSERT_NE(library, nullptr);
    free_library(library);
    // Whatever the failed load prints is captured and dropped, which keeps it out of the test
    // output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_library_in_path("/no/such/dir/lib.so"), nullptr);
    testing::internal::GetCapturedStdout();
    add_to_search_path("/opt/x");  // the environment operations change nothing
    EXPECT_EQ(std::string(std::getenv("PATH")).find(";/opt/x"), std::string::npos);
}

}  // namespace
