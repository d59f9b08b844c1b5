#include "config/SiteSearch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/BlockingSocket.h"
#include "platform/RunLoop.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Times no server reaches: a server is better than this or not chosen.
constexpr double kNoBestTime = 10000.0;
constexpr std::size_t kReadChunk = 10240;

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Connects to the site directly (never through a proxy) and measures the connect in seconds.
BlockingSocket connectSite(const TradeSite& site, double timeout, double& ntime) {
    const std::string ip = site.ip().value_or("");
    if (ip.empty() || site.nport() <= 0 || site.nport() > 0xFFFF) {
        return {};
    }
    return BlockingSocket::connectHost(ip, static_cast<std::uint16_t>(site.nport()), timeout, &ntime);
}

// Reads until the whole reply is in; false when it never completes.
bool readReply(const BlockingSocket& sock, const SiteSearch::ReplyLength& replyLength, double timeout) {
    std::vector<std::uint8_t> reply;
    for (;;) {
        std::uint8_t chunk[kReadChunk];
        const long n = sock.receive(chunk, sizeof chunk, timeout);
        if (n <= 0) {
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
        BlockingSocket sock = connectSite(site, settings.connectSeconds, times.ntime);
        if (!sock.isOpen()) {
            return times;
        }
        const auto start = SteadyClock::now();
        // A server that does not answer in full has failed; its waiting time is no measure of speed.
        const bool answered = sock.writeAll(request, settings.exchangeSeconds) &&
                              readReply(sock, replyLength, settings.exchangeSeconds);
        times.stime = answered ? secondsSince(start) : kFailedTime;
        return times;
    };
}
