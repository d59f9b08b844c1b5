#pragma once
// Runs a system tool as a child process and collects its standard output, with a time-out. The call
// blocks: run it on a worker thread, never on the main loop. Arguments go to the program as they
// are; no shell reads them.

#include <cstddef>
#include <string>
#include <vector>

struct ChildProcessResult {
    bool started = false;   // the program could be run
    bool timedOut = false;  // killed at the time-out
    int exitCode = -1;      // when it exited by itself
    int signal = 0;         // when a signal ended it
    std::string output;     // standard output, up to the limit
};

// Runs program (a path, or a name looked up in PATH) with args (not including the program itself).
// Standard input and standard error are /dev/null. At the time-out, or once the program has exited,
// the program and anything it started in its process group are killed.
ChildProcessResult runChildProcess(const std::string& program, const std::vector<std::string>& args,
                                   double timeoutSeconds, std::size_t maxOutputBytes = 1024 * 1024);
