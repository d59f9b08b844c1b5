/*
 * Runs a poll loop on one thread over a wake pipe, the listening socket and the accepted clients,
 * and offers the writing helpers that its callback can use. start() prepares the descriptors
 * before the thread exists, and stop() ends the thread before it closes them. Received bytes
 * gather in each connection's buffer and are handed to the callback; dropped connections are
 * removed at the end of a pass. mark() numbers a moment in time, and the loop publishes the
 * highest number whose pass is complete. The functions at the end turn fault items from text into
 * probabilities or a delay.
 */
#include "tools/simbroker/ListenerCore.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace simbroker {

// Destroying a std::thread that is still joinable ends the process, so the thread is joined first.
ListenerCore::~ListenerCore() {
    stop();
}

namespace {

// The socket address of a numeric host and a port, or null.
addrinfo* resolveNumeric(const std::string& host, const std::string& service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes getaddrinfo refuse names instead of looking them up. A result that is
    // not null belongs to the caller, who releases it with freeaddrinfo.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    return getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0 ? found : nullptr;
}

}  // namespace

bool ListenerCore::numericAddress(const std::string& host) {
    addrinfo* found = resolveNumeric(host, "0");
    if (found != nullptr) {
        freeaddrinfo(found);
    }
    return found != nullptr;
}

bool ListenerCore::start(const std::string& host, std::uint16_t port, OnData onData, std::string& error) {
    // Stored before the thread starts, because the thread calls it without a lock.
    onData_ = std::move(onData);
    const std::string service = std::to_string(port);
    addrinfo* found = resolveNumeric(host, service);
    if (found == nullptr) {
        error = "not a numeric address: " + host;
        return false;
    }
    listenFd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listenFd_ >= 0) {
        // Lets a restarted server bind its port again while old connections on it are still in
        // TIME_WAIT.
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
    // With port 0 the system chooses the port at bind, so the real one is read back from the
    // socket. The storage type is large enough for either address family.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    // The pipe has to exist before the thread, whose first poll already watches it.
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        error = "pipe failed";
        stop();
        return false;
    }
    // An earlier stop() leaves the flag set, and serve() would return at once if it were not
    // cleared before the thread starts.
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

// Has to be called from a thread other than the serving one, since it joins that thread. A second
// call finds nothing left to join or close.
void ListenerCore::stop() {
    // Set before the wake byte is written, so that the woken thread finds it.
    stopping_ = true;
    if (wakeFds_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // Closed only after the join: the loop uses these descriptors until it ends, and a closed
    // number could be given to another file meanwhile.
    for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

std::uint64_t ListenerCore::mark() {
    // Counted before the byte is written, so that the pass which the byte triggers reads a number
    // that includes this mark. The first mark is 1.
    const std::uint64_t mark = ++marks_;
    if (wakeFds_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
    }
    return mark;
}

void ListenerCore::serve() {
    std::vector<std::unique_ptr<Connection>> clients;
    // A mark taken while the last poll waited wakes it after that poll had read the marks: the next
    // poll only looks, so that the mark is caught up at once rather than at the poll's time-out.
    bool woken = false;
    while (!stopping_) {
        // Taken before the poll: whatever reached the sockets before these marks is seen by it.
        const std::uint64_t marks = marks_;
        // The wake pipe and the listener take slots 0 and 1, and clients follow in their own
        // order, so slot i belongs to clients[i - 2].
        std::vector<pollfd> fds = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const auto& c : clients) {
            fds.push_back({c->fd, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, is simply repeated after stopping_
        // has been looked at again.
        if (::poll(fds.data(), fds.size(), woken ? 0 : 1000) < 0) {
            continue;
        }
        woken = fds[0].revents != 0;
        if (fds[0].revents != 0) {
            if (stopping_) {
                break;
            }
            // One read takes up to 64 wake bytes, so several marks can share a pass. Any bytes
            // left over make the next poll return immediately.
            char wake[64];
            [[maybe_unused]] const auto n = ::read(wakeFds_[0], wake, sizeof wake);
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            const int fd =
                ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto client = std::make_unique<Connection>();
                client->fd = fd;
                char host[NI_MAXHOST] = {};
                getnameinfo(reinterpret_cast<sockaddr*>(&from), fromLength, host, sizeof host, nullptr, 0,
                            NI_NUMERICHOST);
                client->peer = host;
                // Appended behind the clients already polled, so the slot numbers used below still
                // match.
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
            // Zero means that the peer has closed its side, a negative value that the read failed;
            // both end the connection.
            if (n <= 0) {
                drop(client);
                continue;
            }
            // Added to what is already there, since TCP may deliver one message over several
            // reads. This loop never removes bytes from the buffer.
            client.in.insert(client.in.end(), buffer, buffer + n);
            onData_(client);
        }
        // Removal waits until here, because erasing inside the loop above would shift the clients
        // against their poll slots.
        std::erase_if(clients, [](const auto& c) { return c->fd < 0; });
        // Publishes the number read before the poll, not the current one. If mark 4 is taken while
        // a pass that read 3 is waiting, this pass publishes 3 and the next one, which does not
        // wait, publishes 4.
        caughtUp_ = marks;
    }
    for (const auto& c : clients) {
        if (c->fd >= 0) {
            ::close(c->fd);
        }
    }
}

// Repeats until all is written, as one call may take only part of the data. MSG_NOSIGNAL turns a
// vanished peer into an error return instead of a SIGPIPE that would end the process.
void ListenerCore::send(Connection& client, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(client.fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ListenerCore::send(Connection& client, const std::vector<std::uint8_t>& bytes) {
    send(client, bytes.data(), bytes.size());
}

// The ends are offsets from the start of bytes, ascending and no larger than its size, because the
// differences are unsigned. Ten bytes with ends 3 and 7 go out as 3, 4 and 3 bytes.
void ListenerCore::sendInPieces(Connection& client, const std::vector<std::uint8_t>& bytes,
                                std::initializer_list<std::size_t> ends, std::chrono::milliseconds pause) {
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        send(client, bytes.data() + from, end - from);
        std::this_thread::sleep_for(pause);
        from = end;
    }
    send(client, bytes.data() + from, bytes.size() - from);
}

void ListenerCore::hold(Connection& client, const std::vector<std::uint8_t>& bytes) {
    client.held.insert(client.held.end(), bytes.begin(), bytes.end());
}

// Replies held one after another leave in the order they were held, and the store is emptied so
// that they go out once.
std::vector<std::uint8_t> ListenerCore::withHeld(Connection& client, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), client.held.begin(), client.held.end());
    client.held.clear();
    return bytes;
}

bool ListenerCore::flood(Connection& client, const std::vector<std::uint8_t>& chunk,
                         std::atomic<std::uint64_t>& sent) {
    // Zero from recv is the peer's close, while EAGAIN and EINTR only mean trying again.
    const auto failed = [](ssize_t n) { return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR); };
    while (!stopping_) {
        pollfd fd = {client.fd, POLLIN | POLLOUT, 0};
        // Short waits, so that a stop is seen while the client reads nothing.
        if (::poll(&fd, 1, 100) <= 0) {
            continue;
        }
        // Reading is what reveals that the client has gone. Hang-ups and errors go the same way,
        // so that recv reports them.
        if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
            std::uint8_t buffer[4096];
            if (failed(::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT))) {
                drop(client);
                return true;
            }
        }
        if (fd.revents & POLLOUT) {
            const ssize_t n = ::send(client.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // Zero is left out here, since failed() would take it for a close, which it means only
            // for recv.
            if (n < 0 && failed(n)) {
                drop(client);
                return true;
            }
            sent += n > 0 ? static_cast<std::uint64_t>(n) : 0;
        }
    }
    return false;
}

void ListenerCore::drop(Connection& client) {
    ::close(client.fd);
    // The Connection object stays in the list; the -1 tells serve() to remove it.
    client.fd = -1;
}

bool takeFault(const std::string& item, const std::string& prefix, const std::string& kind, double* slot,
               int& delayMs, std::string& error) {
    // A delay needs no slot, so a null slot is an error only for the other kinds. An unknown kind
    // is reported before a missing value.
    const bool delay = kind == "delay";
    if (slot == nullptr && !delay) {
        error = unknownFault(prefix + kind);
        return false;
    }
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
        error = "fault '" + item + "' needs a value ('" + item + (delay ? "=200ms" : "=0.2") + "')";
        return false;
    }
    const std::string value = item.substr(eq + 1);
    // Plain decimals only: strtod would also take "nan", "inf", exponents, signs and blanks.
    const std::size_t digits = value.find_first_not_of("0123456789");
    if (delay) {
        // Whole milliseconds that an int holds: the listeners sleep that long per reply.
        constexpr std::int64_t kLongest = std::numeric_limits<int>::max();
        // The length of the leading digits: "200ms" gives 3 and leaves "ms" as the unit, while a
        // bare "200" has an empty unit and is accepted too.
        const std::size_t count = digits == std::string::npos ? value.size() : digits;
        const std::string unit = value.substr(count);
        // The limit of ten digits is tested before stoll, which would throw on a number too long
        // for it. The largest int, 2147483647, has exactly ten.
        if (count == 0 || (!unit.empty() && unit != "ms") || count > 10 ||
            std::stoll(value.substr(0, count)) > kLongest) {
            error = prefix + "delay takes whole milliseconds from 0 to " + std::to_string(kLongest) + " ('" +
                    prefix + "delay=200ms')";
            return false;
        }
        delayMs = static_cast<int>(std::stoll(value.substr(0, count)));
        return true;
    }
    const std::size_t point = value.find('.');
    // Digits with at most one point: "0.2", ".5" and "1." pass, "1.2.3" and "." do not. As signs
    // are excluded, only the upper limit remains to be tested.
    const bool decimal = !value.empty() && value != "." &&
                         value.find_first_not_of("0123456789.") == std::string::npos &&
                         (point == std::string::npos || value.find('.', point + 1) == std::string::npos);
    if (!decimal || std::strtod(value.c_str(), nullptr) > 1) {
        error = "fault '" + item + "' needs a probability from 0 to 1";
        return false;
    }
    *slot = std::strtod(value.c_str(), nullptr);
    return true;
}

std::string unknownFault(const std::string& kind) {
    return "unknown fault '" + kind +
           "' (trade side: noreply, close, split, pair, session, garbage, badzlib, hugelength, randombody, "
           "junktriple, hugeoffer, delay, closeon, noreplyon, closeonce; quote side: quote-silence, "
           "quote-close, quote-split, quote-trailing, quote-badzlib, quote-flood, quote-delay)";
}

}  // namespace simbroker
