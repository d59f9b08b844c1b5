#pragma once
// tinyproxy, a real HTTP proxy, on a free loopback port, with Basic authentication when a user is
// given; its log records every CONNECT it served.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/LoopbackServer.h"
#include "tests/platform/TempFolder.h"

extern char** environ;

class TinyProxy {
public:
    explicit TinyProxy(const std::string& user = {}, const std::string& password = {}) {
        if (::access("/usr/bin/tinyproxy", X_OK) != 0 || folder_.path().empty()) {
            return;
        }
        {
            LoopbackServer probe(AF_INET);
            port_ = probe.port();
        }
        const auto conf = folder_.path() / "tinyproxy.conf";
        std::ofstream out(conf);
        out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nLogLevel Connect\nMaxClients 10\n"
            << "Allow 127.0.0.1\nDisableViaHeader Yes\n";
        if (!user.empty()) {
            out << "BasicAuth " << user << " " << password << "\n";
        }
        out.close();
        const std::string log = logPath();
        const std::string confText = conf.string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const char* argv[] = {"/usr/bin/tinyproxy", "-d", "-c", confText.c_str(), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        // Ready once it accepts. A loaded machine may take long to start it: wait while it runs, up to a
        // bound that only a hung proxy reaches.
        for (int i = 0; pid_ > 0 && i < 1200 && !ready_ && running(); ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ready_ = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (!ready_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~TinyProxy() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    bool ready() const { return ready_; }
    std::uint16_t port() const { return port_; }
    // What the proxy has logged so far.
    std::string log() const {
        std::ifstream in(logPath());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // Reaps a proxy that has ended, so that the destructor signals no other process.
    bool running() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            return true;
        }
        pid_ = 0;
        return false;
    }
    std::string logPath() const { return (folder_.path() / "tinyproxy.log").string(); }

    TempFolder folder_;
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};
