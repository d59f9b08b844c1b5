/*
 * Starts a program in a process group of its own and gathers its standard output through a pipe.
 * One loop alternates short waits on the pipe with a look at whether the child has exited, and
 * checks the deadline. Afterwards the group is killed first and the child reaped second, because
 * its pid stays reserved until waitpid. A result whose started is false comes from the early
 * returns, before any child ran.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace {

// Ties the two spawn objects to a scope, so that they are released on every return after their
// set-up.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

}  // namespace

ChildProcessResult runChildProcess(const std::string& program, const std::vector<std::string>& args,
                                   double timeoutSeconds, std::size_t maxOutputBytes) {
    ChildProcessResult result;
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of programs that other threads start meanwhile; a stray copy
    // of the write end would hold back the end of output. The dup2 copy on standard output lacks
    // the flag and so survives the exec.
    if (program.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that the time-out also ends what the program started.
    ::posix_spawnattr_setpgroup(&setup.attr, 0);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default for the
    // tool. The set takes effect only through its flag below.
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    // The signal mask is inherited too; the child starts with nothing blocked.
    sigset_t none;
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&setup.attr, &none);
    ::posix_spawnattr_setflags(&setup.attr,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The pointers lead into program and args, which must stay unchanged until the spawn returns;
    // the null entry marks the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    bool hasSlash = program.find('/') != std::string::npos;
    int rc = hasSlash
                 ? ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ)
                 : ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    ::close(pipeFds[1]);
    // The parent's write end had to be closed before reading: while it is open, read cannot report
    // the end of output.
    if (rc != 0) {
        ::close(pipeFds[0]);
        return result;
    }

    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                       timeoutSeconds > 0 ? timeoutSeconds : 0));
    bool pipeOpen = true;
    bool exited = false;
    // Output beyond the limit is read and dropped, so that the program never blocks on a full pipe.
    auto readSome = [&] {
        char buf[4096];
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n > 0) {
            // With a limit of 100 and 90 bytes held, room is 10, so a read of 50 adds 10 and later
            // reads add nothing.
            std::size_t room = maxOutputBytes - std::min(maxOutputBytes, result.output.size());
            result.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
        }
        return n;
    };
    for (;;) {
        if (pipeOpen) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{pipeFds[0], POLLIN, 0};
            // At most 10 ms per wait, so that an exit is noticed even while something the child
            // started holds the pipe open. 2500 ms left gives 10, 4 gives 4, and a passed deadline
            // gives 0.
            int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 10)));
            if (ready > 0) {
                ssize_t n = readSome();
                if (n > 0) {
                    continue;
                }
                // End of output does not mean the child has exited; from here on the loop sleeps
                // briefly between looks.
                if (n == 0 || errno != EINTR) {
                    pipeOpen = false;
                }
            }
        } else {
            ::usleep(2000);
        }
        // Look without reaping, so that the pid cannot be reused before the group is killed.
        siginfo_t info{};
        // With WNOHANG, waitid also returns 0 when the child is still running; si_pid then stays
        // 0, so the comparison tells the two apart.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            exited = true;
            // Take what is still in the pipe.
            for (pollfd p{pipeFds[0], POLLIN, 0}; pipeOpen && ::poll(&p, 1, 0) > 0;) {
                if (readSome() <= 0) {
                    break;
                }
            }
            break;
        }
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            break;
        }
    }
    ::close(pipeFds[0]);
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.started = true;
    // A child that ends by itself just after the time-out was noted has a normal status, but
    // exited is false, so exitCode stays -1.
    if (exited && WIFEXITED(status)) {
        // posix_spawn reports a program that could not be run as exit status 127 from the child.
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
