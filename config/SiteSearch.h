#pragma once
// The fastest-site search over one server list: one probe thread per server and one collector
// thread. A trade server is timed by its TCP connect, a quote server by a request-and-reply exchange
// after it. The collector picks the fastest server that reported, makes it the one in use, saves the
// list and reports on the main loop.
//
// A search works on its own copy of the list, shared by its threads, so that nothing the caller owns
// can vanish under a probe (a trade log-out during a search is harmless). The collector waits on a
// steady-clock deadline, so a busy main loop cannot hold it up.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "config/TradeSite.h"

struct SiteSearchSettings {
    double collectSeconds = 6.0;    // the collector's deadline from the start
    double connectSeconds = 10.0;   // a probe's connect
    double exchangeSeconds = 10.0;  // each wait of the quote exchange (writable, then readable)
};

class SiteSearch {
public:
    enum class Kind { Quote, Trade };
    using Settings = SiteSearchSettings;

    // What one probe measured, in seconds: -1.0 when not measured, kFailedTime for an exchange that
    // failed after a connect.
    struct ProbeTimes {
        double ntime = -1.0;
        double stime = -1.0;
    };
    static constexpr double kFailedTime = 9999999999.0;

    using Probe = std::function<ProbeTimes(const TradeSite& site)>;
    // Runs on the collector's thread with the list as chosen.
    using Save = std::function<void(const TradeSiteInfo& list)>;
    // Runs on the main loop once the search has ended.
    using Done = std::function<void(const TradeSiteInfo& list)>;

    // How the end reaches the main loop; the run loop's post unless given.
    using Post = std::function<void(std::function<void()>)>;

    SiteSearch(Kind kind, Probe probe, Settings settings = {}, Post post = nullptr);
    // A running search goes on alone: it still saves, but reports to nobody.
    ~SiteSearch();
    SiteSearch(const SiteSearch&) = delete;
    SiteSearch& operator=(const SiteSearch&) = delete;

    // Starts a search over the list; true, also when this search is already running (nothing new is
    // started then, and the running one reports).
    bool start(const TradeSiteInfo& list, Save save, Done done);
    bool running() const;

    // The index the collector chooses: the first of the fastest servers that qualify, else the list's
    // index in use.
    static std::int32_t chooseFastest(Kind kind, const TradeSiteInfo& list);

    // A trade probe: the time of the TCP connect.
    static Probe tradeProbe(Settings settings);
    // A quote probe: the connect, then the exchange of the framed request with the reply, whose
    // whole length replyLength tells from its first bytes (absent until it can).
    using ReplyLength = std::function<std::optional<std::size_t>(std::span<const std::uint8_t>)>;
    static Probe quoteProbe(std::vector<std::uint8_t> request, ReplyLength replyLength, Settings settings);

private:
    struct Run;
    static void probeOne(const std::shared_ptr<Run>& run, std::size_t index);
    static void collect(const std::shared_ptr<Run>& run);

    Kind kind_;
    Probe probe_;
    Settings settings_;
    Post post_;
    std::shared_ptr<Run> current_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
