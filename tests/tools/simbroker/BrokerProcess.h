#pragma once
// The simulated broker's program run as a child process on free ports, its lines read as it prints them.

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
    explicit BrokerProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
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
    }
    ~BrokerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }
    // The next line the program prints; empty at its end.
    std::string line() {
        std::string text;
        char c = 0;
        while (read(out_, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }
    // The exit status once the program has ended by itself.
    int exitStatus() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
    int out_ = -1;
};
