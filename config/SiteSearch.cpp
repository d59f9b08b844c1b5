#include "config/SiteSearch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Resolver.h"
#include "platform/RunLoop.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Times no server reaches: a server is better than this or not chosen.
constexpr double kNoBestTime = 10000.0;
constexpr std::size_t kReadChunk = 10240;

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

int millis(double seconds) {
    return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0);
}

// Closes the socket when the probe ends, whichever way.
class SocketHandle {
public:
    explicit SocketHandle(int fd = -1) : fd_(fd) {}
    ~SocketHandle() { reset(); }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    SocketHandle(SocketHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    SocketHandle& operator=(SocketHandle&& other) noexcept {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A connect to a numeric address that gives up after the time-out.
SocketHandle connectNumeric(const std::string& address, bool ipv6, std::uint16_t port, double timeout) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (ipv6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(storage);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        if (inet_pton(AF_INET6, address.c_str(), &a.sin6_addr) != 1) {
            return SocketHandle();
        }
        length = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(storage);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
            return SocketHandle();
        }
        length = sizeof a;
    }
    SocketHandle sock(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (sock.get() < 0) {
        return SocketHandle();
    }
    if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        if (errno != EINPROGRESS) {
            return SocketHandle();
        }
        pollfd p{sock.get(), POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (::poll(&p, 1, millis(timeout)) != 1 ||
            ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return SocketHandle();
        }
    }
    return sock;
}

// Connects to the site directly (never through a proxy) and measures the connect in seconds.
SocketHandle connectSite(const TradeSite& site, double timeout, double& ntime) {
    const std::string ip = site.ip().value_or("");
    if (ip.empty() || site.nport() <= 0 || site.nport() > 0xFFFF) {
        return SocketHandle();
    }
    const auto port = static_cast<std::uint16_t>(site.nport());
    const ProperIP proper = getProperIPWithAddress(ip, port);
    const auto start = SteadyClock::now();
    SocketHandle sock;
    if (!proper.address.empty()) {
        sock = connectNumeric(proper.address, proper.isIPv6, port, timeout);
    } else if (const auto nat64 = nat64Address(ip)) {
        // No lookup answer: an IPv6-only network may reach the IPv4 literal through NAT64.
        sock = connectNumeric(*nat64, true, port, timeout);
        if (sock.get() < 0) {
            sock = connectNumeric(ip, false, port, timeout);
        }
    }
    if (sock.get() >= 0) {
        ntime = secondsSince(start);
    }
    return sock;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes, double timeout) {
    while (!bytes.empty()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, millis(timeout)) != 1) {
            return false;
        }
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until the whole reply is in; false when it never completes.
bool readReply(int fd, const SiteSearch::ReplyLength& replyLength, double timeout) {
    std::vector<std::uint8_t> reply;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, millis(timeout)) != 1) {
            return false;
        }
        std::uint8_t chunk[kReadChunk];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            return false;
        }
        reply.insert(reply.end(), chunk, chunk + n);
        const auto length = replyLength(reply);
        if (length && reply.size() >= *length) {
            return true;
        }
    }
}

}  // namespace

struct SiteSearch::Run {
    Kind kind;
    Probe probe;
    Settings settings;
    Save save;
    Done done;
    Post post;
    std::weak_ptr<char> owner;
    SteadyClock::time_point start;

    std::atomic<bool> running{true};
    std::mutex lock;
    std::condition_variable wake;
    int counter = 0;   // minus the number of probes that have not reported
    int answered = 0;  // probes whose server qualifies for the choice
    TradeSiteInfo list;
};

SiteSearch::SiteSearch(Kind kind, Probe probe, Settings settings, Post post)
    : kind_(kind), probe_(std::move(probe)), settings_(settings), post_(std::move(post)) {
    if (!post_) {
        post_ = [](std::function<void()> task) { postToMain(std::move(task)); };
    }
}

SiteSearch::~SiteSearch() = default;

bool SiteSearch::running() const {
    return current_ && current_->running;
}

bool SiteSearch::start(const TradeSiteInfo& list, Save save, Done done) {
    if (running()) {
        return true;
    }
    auto run = std::make_shared<Run>();
    run->kind = kind_;
    run->probe = probe_;
    run->settings = settings_;
    run->save = std::move(save);
    run->done = std::move(done);
    run->post = post_;
    run->owner = alive_;
    run->list = list;
    // Every search measures afresh: nothing from an earlier search can win this one.
    const std::size_t count = run->list.tradesites() ? run->list.tradesites()->size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        TradeSite& site = (*run->list.tradesites())[i];
        site.setBfindbest(false);
        site.setNtime(-1.0);
        site.setStime(-1.0);
    }
    run->counter = -static_cast<int>(count);
    run->start = SteadyClock::now();
    current_ = run;
    std::thread([run] { collect(run); }).detach();
    for (std::size_t i = 0; i < count; ++i) {
        std::thread([run, i] { probeOne(run, i); }).detach();
    }
    return true;
}

void SiteSearch::probeOne(const std::shared_ptr<Run>& run, std::size_t index) {
    TradeSite site;
    {
        std::lock_guard guard(run->lock);
        TradeSite& mine = (*run->list.tradesites())[index];
        mine.setBfindbest(true);
        site = mine;
    }
    const ProbeTimes times = run->probe(site);
    {
        std::lock_guard guard(run->lock);
        TradeSite& mine = (*run->list.tradesites())[index];
        if (times.ntime >= 0) {
            mine.setNtime(times.ntime);
            mine.setStime(times.stime);
        }
        const double time = run->kind == Kind::Quote ? times.stime : times.ntime;
        if (times.ntime >= 0 && time >= 0 && time < kNoBestTime) {
            ++run->answered;
        }
        ++run->counter;
    }
    run->wake.notify_all();
}

std::int32_t SiteSearch::chooseFastest(Kind kind, const TradeSiteInfo& list) {
    std::int32_t best = list.nlastindex();
    double bestTime = kNoBestTime;
    if (!list.tradesites()) {
        return best;
    }
    const auto& sites = *list.tradesites();
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const TradeSite& s = sites[i];
        const double time = kind == Kind::Quote ? s.stime() : s.ntime();
        // Strictly faster: of equal times the first in the list wins.
        if (s.bfindbest() && s.ntime() >= 0 && time >= 0 && time < bestTime) {
            best = static_cast<std::int32_t>(i);
            bestTime = time;
        }
    }
    return best;
}

void SiteSearch::collect(const std::shared_ptr<Run>& run) {
    const auto deadline = run->start + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(run->settings.collectSeconds));
    TradeSiteInfo chosen;
    {
        std::unique_lock guard(run->lock);
        // The last outstanding probe is not waited for once another server has answered; while only
        // failures have come in, it may be the one server that can answer.
        run->wake.wait_until(guard, deadline,
                             [&] { return run->counter >= 0 || (run->counter > -2 && run->answered > 0); });
        run->list.setNlastindex(chooseFastest(run->kind, run->list));
        chosen = run->list;
    }
    if (run->save) {
        run->save(chosen);
    }
    run->running = false;
    run->post([run, chosen] {
        if (run->owner.lock() && run->done) {
            run->done(chosen);
        }
    });
}

SiteSearch::Probe SiteSearch::tradeProbe(Settings settings) {
    return [settings](const TradeSite& site) {
        ProbeTimes times;
        connectSite(site, settings.connectSeconds, times.ntime);
        return times;
    };
}

SiteSearch::Probe SiteSearch::quoteProbe(std::vector<std::uint8_t> request, ReplyLength replyLength,
                                         Settings settings) {
    return [request = std::move(request), replyLength = std::move(replyLength),
            settings](const TradeSite& site) {
        ProbeTimes times;
        SocketHandle sock = connectSite(site, settings.connectSeconds, times.ntime);
        if (sock.get() < 0) {
            return times;
        }
        const auto start = SteadyClock::now();
        // A server that does not answer in full has failed; its waiting time is no measure of speed.
        const bool answered = writeAll(sock.get(), request, settings.exchangeSeconds) &&
                              readReply(sock.get(), replyLength, settings.exchangeSeconds);
        times.stime = answered ? secondsSince(start) : kFailedTime;
        return times;
    };
}
