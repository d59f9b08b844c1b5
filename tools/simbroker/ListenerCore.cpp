#include "tools/simbroker/ListenerCore.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace simbroker {

ListenerCore::~ListenerCore() {
    stop();
}

bool ListenerCore::start(const std::string& host, std::uint16_t port, OnData onData, std::string& error) {
    onData_ = std::move(onData);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        error = "not a numeric address: " + host;
        return false;
    }
    listenFd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listenFd_ >= 0) {
        setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    const bool bound = listenFd_ >= 0 && ::bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0 &&
                       ::listen(listenFd_, 16) == 0;
    freeaddrinfo(found);
    if (!bound) {
        error = "cannot listen on " + host + ":" + service + ": " + std::strerror(errno);
        stop();
        return false;
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        error = "pipe failed";
        stop();
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void ListenerCore::stop() {
    stopping_ = true;
    if (wakeFds_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void ListenerCore::serve() {
    std::vector<std::unique_ptr<Connection>> clients;
    while (!stopping_) {
        std::vector<pollfd> fds = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const auto& c : clients) {
            fds.push_back({c->fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto client = std::make_unique<Connection>();
                client->fd = fd;
                clients.push_back(std::move(client));
                ++accepted_;
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            Connection& client = *clients[i - 2];
            std::uint8_t buffer[65536];
            const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(client.fd);
                client.fd = -1;
                continue;
            }
            client.in.insert(client.in.end(), buffer, buffer + n);
            onData_(client);
        }
        std::erase_if(clients, [](const auto& c) { return c->fd < 0; });
    }
    for (const auto& c : clients) {
        if (c->fd >= 0) {
            ::close(c->fd);
        }
    }
}

}  // namespace simbroker
