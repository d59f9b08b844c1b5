#pragma once
// The simulated broker's program run as a child process on free ports, its lines read as it prints them.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

// The program on free ports (trade and quote), with the extra arguments; ended by SIGTERM.
class BrokerProcess {
public:
    // With `captureErrors` its standard error is kept for errors(), otherwise it is the test's.
    explicit BrokerProcess(std::vector<std::string> args, bool captureErrors = false) {
        int out[2];
        if (pipe(out) != 0)
            return;
        int err[2] = {-1, -1};
        if (captureErrors && pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (captureErrors) {
            posix_spawn_file_actions_adddup2(&actions, err[1], 2);
            posix_spawn_file_actions_addclose(&actions, err[0]);
        }
        args.insert(args.begin(), {SIMBROKER_PROGRAM, "--trade-port", "0", "--quote-port", "0"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, SIMBROKER_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        out_ = out[0];
        if (captureErrors) {
            close(err[1]);
            err_ = err[0];
        }
    }
    ~BrokerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
        if (err_ >= 0)
            close(err_);
    }
    // The next line the program prints; empty at its end.
    std::string line() {
        std::string text;
        char c = 0;
        while (read(out_, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }
    // What it has written to standard output and the test has not read yet, without waiting for more.
    std::string pending() {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while (poll(out_) && (n = read(out_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    // The rest of what it writes to standard output, and everything it wrote to standard error,
    // once it has ended.
    std::string output() { return readToEnd(out_); }
    std::string errors() { return readToEnd(err_); }
    // The exit status once the program has ended by itself.
    int exitStatus() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static bool poll(int fd) {
        pollfd ready{fd, POLLIN, 0};
        return fd >= 0 && ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
    }
    static std::string readToEnd(int fd) {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    pid_t pid_ = 0;
    int out_ = -1;
    int err_ = -1;
};
