// hvmb-simbroker: the simulated broker on loopback, a quote and a trade server (and the demo
// broker's web pages) for the demo and the tests. What each switch and fault does is kHelp below,
// the text that `hvmb-simbroker --help` prints.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/ListenerCore.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/RequestLog.h"
#include "tools/simbroker/SimMarket.h"
#include "tools/simbroker/TradeListener.h"
#include "tools/simbroker/WebPages.h"

namespace {

// The demo broker's quote and trade sites (resources/vIdari.xml), the first and the backups behind
// it, and the pass phrase its configuration gives the client before a session.
constexpr std::uint16_t kDemoQuotePort = 17001;
constexpr std::uint16_t kDemoTradePort = 17101;
const std::vector<std::uint16_t> kDemoQuoteBackups = {17002, 17003};
const std::vector<std::uint16_t> kDemoTradeBackups = {17102, 17103};
constexpr const char* kDemoPassPhrase = "QKRW#$4562#39";

// usage() prints this to stderr after an error, and --help prints it to stdout ahead of kHelp.
// Nothing ties it to the table of switches in main, so a new switch has to be added here by hand.
constexpr const char* kUsage =
    "usage: hvmb-simbroker [--host ADDR] [--quote-port N] [--trade-port N] [--backup-quote-ports N,N] "
    "[--backup-trade-ports N,N] [--no-backups] [--seed N] [--faults SPEC] [--log FILE] "
    "[--trade-encoding plain|des|zlib|gzip|des+zlib|des+gzip] [--pass-phrase TEXT] [--clock HH:MM[:SS]] "
    "[--web-port N] [--help]\n";

// The default ports are spelled out in this text and not taken from the kDemo constants, so a
// change to either has to be made in both.
constexpr const char* kHelp =
    "The simulated broker on loopback: quote servers and trade servers speaking the client's\n"
    "protocols, serving a market and a back office that are a function of the seed and the clock.\n"
    "Once it accepts connections it prints \"trade ADDR PORT\" for each trade site (the first site\n"
    "first), \"web ADDR PORT\" (with --web-port) and \"quote ADDR PORT\" for each quote site (the\n"
    "first site first), one line each, then serves until SIGINT or SIGTERM (Ctrl+C).\n"
    "\n"
    "  --host ADDR          the numeric address of every listener (default 127.0.0.1; ::1 for IPv6)\n"
    "  --quote-port N       the quote server's port (default 17001, the demo broker's first quote\n"
    "                       site); 0 picks a free port\n"
    "  --trade-port N       the trade server's port (default 17101, the demo broker's first trade\n"
    "                       site); 0 picks a free port\n"
    "  --backup-quote-ports N,N\n"
    "                       more quote sites with the same market (default 17002,17003, the demo\n"
    "                       broker's backup quote sites, when the quote port is 17001; otherwise\n"
    "                       none); 0 picks a free port\n"
    "  --backup-trade-ports N,N\n"
    "                       more trade sites before the same back office, as a broker's sites share\n"
    "                       their accounts (default 17102,17103, the demo broker's backup trade\n"
    "                       sites, when the trade port is 17101; otherwise none); 0 picks a free port\n"
    "  --no-backups         serve only the first quote and the first trade site, whatever the backup\n"
    "                       ports: the backups stay dark, as sites that are down\n"
    "  --seed N             the market's and the back office's seed (default 1)\n"
    "  --faults SPEC        faults to inject on every site, a comma list of KIND=VALUE (default none;\n"
    "                       below)\n"
    "  --log FILE           one JSON line per request received (side, command or request number,\n"
    "                       decoded fields); default none\n"
    "  --trade-encoding E   how trade replies are sent: plain, des (default), zlib, gzip, des+zlib or\n"
    "                       des+gzip\n"
    "  --pass-phrase TEXT   the key of the trade bodies before a session (default the demo broker's,\n"
    "                       its TradeKey PassPhrase in vIdari.xml)\n"
    "  --clock HH:MM[:SS]   the market's time of day at start, today's date, running on from there;\n"
    "                       without it the market follows the local clock (closed at night and at\n"
    "                       weekends). The trade side dates its orders and transfers on the same clock\n"
    "  --web-port N         also serve the demo broker's web pages (information centre,\n"
    "                       authentication-password pages, service entries) on port N; the demo\n"
    "                       broker's links point at 17300. Without it there is no web site\n"
    "  --help               this text\n"
    "\n"
    "The quote side answers commands 4200, 4210, 4211, 4212, 4601-4608, 4617, 4622 and 4630 from its\n"
    "market; other commands get the listener's default reply.\n"
    "\n"
    "Faults: P is a probability per request from 0 to 1, Nms a delay in milliseconds. Each site draws\n"
    "its own.\n"
    "Trade side:\n"
    "  noreply=P      the request is never answered\n"
    "  close=P        the connection is closed instead of an answer\n"
    "  split=P        the reply comes in three writes\n"
    "  pair=P         the reply waits and goes out with the next one, in one write\n"
    "  session=P      the reply is \"F|423|SESSION无效|\" (the session has become invalid)\n"
    "  garbage=P      bytes that are no reply\n"
    "  badzlib=P      a reply sent compressed whose zlib stream is damaged after its header\n"
    "  hugelength=P   a header announcing a body of 99999999999999 bytes\n"
    "  randombody=P   a well-framed reply whose body is random bytes\n"
    "  junktriple=P   a well-framed reply whose body holds two '|' among bytes no server writes\n"
    "  hugeoffer=P    a key offer (the reply to 98) of 4 MB\n"
    "  delay=Nms      every reply waits N milliseconds\n"
    "  closeon=F      every request of FuncID F closes the connection instead of an answer\n"
    "  noreplyon=F    every request of FuncID F is never answered\n"
    "  closeonce=F    the first request of FuncID F closes the connection instead of an answer; the\n"
    "                 later ones are answered (these three may be given more than once)\n"
    "Quote side:\n"
    "  quote-silence=P    the request is never answered\n"
    "  quote-close=P      the connection is closed instead of an answer\n"
    "  quote-split=P      the reply comes in writes of 5, 11 and the rest bytes\n"
    "  quote-trailing=P   stray bytes follow the reply\n"
    "  quote-badzlib=P    a compressed body whose zlib stream is damaged after its header\n"
    "  quote-flood=P      the reply's header announces a 65535-byte body, then bytes follow without\n"
    "                     end until the client closes the connection (nothing else is served meanwhile)\n"
    "  quote-delay=Nms    every quote reply waits N milliseconds\n"
    "\n"
    "The demo, as ./run starts it (the client's bundle names these ports):\n"
    "  hvmb-simbroker --clock 10:00 --web-port 17300\n"
    "The same with the backup sites dark, and with faults and a request log:\n"
    "  hvmb-simbroker --clock 10:00 --web-port 17300 --no-backups\n"
    "  hvmb-simbroker --clock 10:00 --web-port 17300 --faults split=0.2,noreply=0.05 --log "
    "/tmp/requests.log\n";

// Returns the exit status, so that main can end with "return usage(...)". Status 2 marks a bad
// command line or a log that won't open; a listener that fails to start gives 1.
int usage(const std::string& error) {
    std::fprintf(stderr, "hvmb-simbroker: %s\n%s(hvmb-simbroker --help explains each switch)\n",
                 error.c_str(), kUsage);
    return 2;
}

// Digits alone: strtol and strtoull would also take blanks and a sign in front.
bool digitsOnly(const std::string& text) {
    // The empty test is needed because find_first_not_of also returns npos for an empty text.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Writes port only on success. Zero passes, since it asks the listener for a free port.
bool parsePort(const std::string& text, std::uint16_t& port) {
    // The order matters: stol throws on text that is no number or is too large, so digits and
    // length are checked first. Five digits reach at most 99999, which a long holds, and the last
    // test then refuses 65536 and up. The length counts leading zeros: "00080" is port 80,
    // "000080" is refused.
    if (!digitsOnly(text) || text.size() > 5 || std::stol(text) > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(std::stol(text));
    return true;
}

// "N,N,...": one port or more.
bool parsePorts(const std::string& text, std::vector<std::uint16_t>& ports) {
    // Collected apart, so that a bad item anywhere in the list leaves the caller's ports as they
    // were.
    std::vector<std::uint16_t> parsed;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        std::uint16_t port = 0;
        // For the last item comma is npos, and substr cuts the huge count down to the rest of the
        // text. "17002,17003" gives substr(0, 5) and then everything from 6. After a trailing
        // comma from equals the length, which substr still allows; it returns an empty text, and
        // parsePort refuses it.
        if (!parsePort(text.substr(from, comma - from), port))
            return false;
        parsed.push_back(port);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    ports = std::move(parsed);
    return true;
}

// Each site draws its own faults, as separate servers fail apart; the first site keeps the seed's.
std::uint64_t siteSeed(std::uint64_t seed, std::size_t site) {
    // Site 0 gets the seed unchanged. With seed 1 the next sites get 4294967297 and 8589934593, so
    // neighbouring seeds such as 1 and 2 do not share a site's draws.
    return seed + (static_cast<std::uint64_t>(site) << 32);
}

}  // namespace

// Reads the switches into two option templates, blocks the stop signals, builds one market and one
// back office, then starts the quote sites, the trade sites and the web site in that order. Ports
// are printed only when all of them run. Returns 0 after a signal or --help, 1 when a listener
// cannot start and 2 for a bad command line or log file.
int main(int argc, char** argv) {
    simbroker::TradeListener::Options trade;
    trade.port = kDemoTradePort;
    trade.passPhrase = kDemoPassPhrase;
    simbroker::QuoteListener::Options quote;
    quote.port = kDemoQuotePort;
    // Empty optionals mean the switch was not given, and the defaults are chosen after parsing,
    // when the first ports are final. An optional holding an empty list means no backups.
    std::optional<std::vector<std::uint16_t>> quoteBackups, tradeBackups;
    bool noBackups = false;
    std::string logPath;
    std::optional<int> startTimeOfDay;
    // Tested for presence, not for its value: --web-port 0 still asks for a web site.
    std::optional<std::uint16_t> webPort;
    // The switches that take a value: each takes it, or says why not.
    using Take = std::function<std::string(const std::string&)>;
    // Each entry writes straight into main's locals, which it captures by reference, and returns
    // an empty string when it accepts the value. Names match whole, so "--seed=5" is an unknown
    // option.
    const std::map<std::string, Take> valued = {
        {"--host",
         [&](const std::string& value) {
             // A name is not looked up: the listeners take a numeric address only.
             trade.host = value;
             // The host is already stored when this check fails, which does no harm because any
             // error text ends the program before the options are used.
             return simbroker::ListenerCore::numericAddress(value)
                        ? std::string()
                        : "bad --host " + value + " (a numeric address, such as 127.0.0.1 or ::1)";
         }},
        {"--quote-port",
         [&](const std::string& value) { return parsePort(value, quote.port) ? "" : "bad --quote-port"; }},
        {"--trade-port",
         [&](const std::string& value) { return parsePort(value, trade.port) ? "" : "bad --trade-port"; }},
        {"--backup-quote-ports",
         [&](const std::string& value) {
             // emplace() engages the optional with an empty list before parsing, so from here on
             // the switch counts as given and the demo's backups are not filled in.
             return parsePorts(value, quoteBackups.emplace())
                        ? ""
                        : "bad --backup-quote-ports (ports separated by commas)";
         }},
        {"--backup-trade-ports",
         [&](const std::string& value) {
             return parsePorts(value, tradeBackups.emplace())
                        ? ""
                        : "bad --backup-trade-ports (ports separated by commas)";
         }},
        {"--seed",
         [&](const std::string& value) {
             char* end = nullptr;
             // strtoull sets errno on overflow but does not clear it on success, so an older
             // ERANGE would otherwise make a good seed look bad.
             errno = 0;
             trade.seed = std::strtoull(value.c_str(), &end, 10);
             // digitsOnly refuses "-1", which strtoull would turn into the largest 64-bit number.
             // ERANGE catches values above that number, such as 18446744073709551616.
             const bool bad = !digitsOnly(value) || *end != '\0' || errno == ERANGE;
             return bad ? "bad --seed (a number from 0)" : "";
         }},
        {"--faults",
         [&](const std::string& value) {
             std::string error;
             std::string tradeFaults;
             // The quote parser goes first because it fills tradeFaults, the text that the trade
             // parser then reads. A parser that fails must leave a message in error, since the
             // option loop takes an empty string as success.
             if (!simbroker::QuoteFaultList::parse(value, quote.faults, tradeFaults, error) ||
                 !simbroker::TradeFaultList::parse(tradeFaults, trade.faults, error))
                 return error;
             return std::string();
         }},
        {"--log",
         [&](const std::string& value) {
             // Only remembered here; the file is opened once all switches have been read without
             // an error.
             logPath = value;
             return std::string();
         }},
        {"--trade-encoding",
         [&](const std::string& value) {
             using E = simbroker::ReplyEncoding;
             // Names are compared exactly, case and order included: "zlib+des" is refused.
             const std::pair<const char*, E> names[] = {{"plain", E::Plain},      {"des", E::Des},
                                                        {"zlib", E::Zlib},        {"gzip", E::Gzip},
                                                        {"des+zlib", E::DesZlib}, {"des+gzip", E::DesGzip}};
             for (const auto& [name, encoding] : names) {
                 if (value == name) {
                     trade.encoding = encoding;
                     return "";
                 }
             }
             return "bad --trade-encoding";
         }},
        {"--pass-phrase",
         [&](const std::string& value) {
             trade.passPhrase = value;
             return value.empty() ? "bad --pass-phrase (it may not be empty)" : "";
         }},
        {"--clock",
         [&](const std::string& value) {
             // An empty result means the text was no time of day. The value becomes a running
             // clock only when the market is built.
             startTimeOfDay = simbroker::parseTimeOfDay(value);
             return startTimeOfDay ? "" : "bad --clock (HH:MM or HH:MM:SS)";
         }},
        {"--web-port",
         [&](const std::string& value) {
             return parsePort(value, webPort.emplace()) ? "" : "bad --web-port";
         }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Acts at once, whatever follows: "--help --bogus" prints the help and returns 0, while
        // "--bogus --help" stops at the first word with 2.
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (option == "--no-backups") {
            noBackups = true;
            continue;
        }
        const auto take = valued.find(option);
        if (take == valued.end()) {
            return usage("unknown option " + option);
        }
        if (i + 1 >= argc) {
            return usage("missing value after " + option);
        }
        // The next word is taken as the value whatever it looks like, so "--log --seed" names a
        // log file called "--seed". Stepping i here keeps the loop from reading the value as a
        // switch.
        const std::string error = take->second(argv[++i]);
        if (!error.empty()) {
            return usage(error);
        }
    }
    // --host and --seed write only to the trade options. They are copied after the loop, so both
    // sides agree wherever the switches stood, and before the market takes quote.seed.
    quote.host = trade.host;
    quote.seed = trade.seed;
    // The demo's backups stand behind the demo's first sites, and only there: a broker on other
    // ports (the tests' free ones) has none unless they are named.
    if (noBackups) {
        // Applied after parsing, so --no-backups wins over named backup ports in either order. The
        // empty lists also keep the two defaults below from being filled in.
        quoteBackups.emplace();
        tradeBackups.emplace();
    }
    if (!quoteBackups) {
        // The final port decides, not whether the switch was used: "--quote-port 17001" keeps the
        // demo's backups, "--quote-port 0" has none.
        quoteBackups = quote.port == kDemoQuotePort ? kDemoQuoteBackups : std::vector<std::uint16_t>{};
    }
    if (!tradeBackups) {
        tradeBackups = trade.port == kDemoTradePort ? kDemoTradeBackups : std::vector<std::uint16_t>{};
    }

    // The signals are taken by sigwait below, never by a handler on a serving thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Has to come before any listener starts, because a new thread inherits the mask of the one
    // that creates it. A signal that arrives during start-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The log, the market and the back office are declared before the listeners that refer to
    // them. Locals are destroyed in reverse order, so they outlive the listeners on every return,
    // including the early one after a failed start.
    simbroker::RequestLog log;
    if (!logPath.empty()) {
        if (!log.open(logPath))
            return usage("cannot open log " + logPath);
        // Set on the templates, which are copied for each site below, so all sites write to the
        // same log.
        trade.log = [&log](const simbroker::TradeRequestRecord& r) { log.trade(r); };
        quote.log = [&log](const simbroker::QuoteRequestRecord& r) { log.quote(r); };
    }
    // The market takes the plain seed and not a site's, and there is only one, so every quote site
    // serves the same prices.
    simbroker::SimMarket market(quote.seed, startTimeOfDay
                                                ? simbroker::clockStartingAt(*startTimeOfDay)
                                                : simbroker::SimMarket::Clock(simbroker::wallClock));
    // The trade side fills, names and quotes from the quote side's market; every trade site answers
    // from the one back office.
    simbroker::BackOffice backOffice(trade.seed, &market);
    std::vector<std::unique_ptr<simbroker::QuoteListener>> quoteSites;
    std::vector<std::unique_ptr<simbroker::TradeListener>> tradeSites;
    std::string error;
    bool started = true;
    // Runs once more than there are backups: site 0 is the first port and site n takes backup n -
    // 1. With the demo's ports that makes 17001, 17002 and 17003. The first failure ends both
    // loops and leaves its reason in error.
    for (std::size_t site = 0; started && site <= quoteBackups->size(); ++site) {
        simbroker::QuoteListener::Options options = quote;
        options.port = site == 0 ? quote.port : (*quoteBackups)[site - 1];
        options.seed = siteSeed(quote.seed, site);
        auto& listener = *quoteSites.emplace_back(std::make_unique<simbroker::QuoteListener>());
        // Set before start, so that a client connecting at once is already answered from the
        // market.
        listener.setResponder(simbroker::marketResponder(market));
        started = listener.start(options, error);
    }
    for (std::size_t site = 0; started && site <= tradeBackups->size(); ++site) {
        simbroker::TradeListener::Options options = trade;
        options.port = site == 0 ? trade.port : (*tradeBackups)[site - 1];
        options.seed = siteSeed(trade.seed, site);
        auto& listener = *tradeSites.emplace_back(std::make_unique<simbroker::TradeListener>());
        backOffice.attach(listener);
        started = listener.start(options, error);
    }
    simbroker::WebListener web;
    // If a quote or trade site failed, the web site is not tried, so error still holds the first
    // reason.
    if (!started || (webPort && !web.start(trade.host, *webPort, error))) {
        std::fprintf(stderr, "hvmb-simbroker: %s\n", error.c_str());
        return 1;
    }
    for (const auto& listener : tradeSites) {
        // The port comes from the listener and not from the options, since an option of 0 only
        // asks for a free one.
        std::printf("trade %s %u\n", trade.host.c_str(), static_cast<unsigned>(listener->port()));
    }
    if (webPort) {
        std::printf("web %s %u\n", trade.host.c_str(), static_cast<unsigned>(web.port()));
    }
    for (const auto& listener : quoteSites) {
        std::printf("quote %s %u\n", quote.host.c_str(), static_cast<unsigned>(listener->port()));
    }
    // Into a pipe stdout is buffered in full, so a program waiting for these lines would see
    // nothing until the broker ended.
    std::fflush(stdout);
    int received = 0;
    // Holds the main thread here while the listeners serve. Which signal came makes no difference.
    sigwait(&signals, &received);
    web.stop();
    for (const auto& listener : tradeSites) {
        listener->stop();
    }
    for (const auto& listener : quoteSites) {
        listener->stop();
    }
    return 0;
}
