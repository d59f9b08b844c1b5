#include "platform/ChildProcess.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace {

TEST(ChildProcess, CollectsOutputAndExitCode) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string output;
        int exitCode;
    } cases[] = {
        {"/bin/echo", {"en0", "flags=8863"}, "en0 flags=8863\n", 0},
        {"echo", {"found in PATH"}, "found in PATH\n", 0},
        {"/bin/sh", {"-c", "printf 'a\\nb'; exit 3"}, "a\nb", 3},
        // Arguments reach the program as they are, never through a shell.
        {"/bin/echo", {"$(id)", ";", "`id`"}, "$(id) ; `id`\n", 0},
        {"/bin/sh", {"-c", "echo err >&2; cat"}, "", 0},  // stdin is empty, stderr is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        auto r = runChildProcess(c.program, c.args, 10);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST(ChildProcess, KillsAProgramThatOutlivesItsTimeOut) {
    // The time-out leaves a loaded machine ample time to run the echo (0.2 s did not, beside busy
    // loops on every core); the kill itself does not depend on it.
    auto r = runChildProcess("/bin/sh", {"-c", "echo started; exec sleep 300"}, 5);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.output, "started\n");
}

TEST(ChildProcess, DoesNotWaitForWhatTheProgramLeftBehind) {
    // The background sleep keeps the output pipe open; the program itself is done.
    auto r = runChildProcess("/bin/sh", {"-c", "sleep 30 & echo done"}, 20);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "done\n");
}

TEST(ChildProcess, LimitsTheOutputAndReportsMissingPrograms) {
    auto big = runChildProcess("/bin/sh", {"-c", "head -c 100000 /dev/zero"}, 10, 1000);
    EXPECT_EQ(big.exitCode, 0);
    EXPECT_EQ(big.output.size(), 1000u);

    auto missing = runChildProcess("/nonexistent/ifconfig", {}, 1);
    EXPECT_TRUE(!missing.started || missing.exitCode == 127);
    EXPECT_TRUE(missing.output.empty());
    EXPECT_FALSE(runChildProcess("", {}, 1).started);
}

}  // namespace
