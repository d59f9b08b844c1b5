// hvmb-simbroker: the simulated broker on loopback, a quote and a trade server (and the demo
// broker's web pages) for the demo and the tests. What each switch and fault does is kHelp below,
// the text that `hvmb-simbroker --help` prints.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/RequestLog.h"
#include "tools/simbroker/SimMarket.h"
#include "tools/simbroker/TradeListener.h"
#include "tools/simbroker/WebPages.h"

namespace {

// The demo broker's first quote and trade sites (resources/vIdari.xml) and the pass phrase its
// configuration gives the client before a session.
constexpr std::uint16_t kDemoQuotePort = 17001;
constexpr std::uint16_t kDemoTradePort = 17101;
constexpr const char* kDemoPassPhrase = "QKRW#$4562#39";

constexpr const char* kUsage =
    "usage: hvmb-simbroker [--host ADDR] [--quote-port N] [--trade-port N] [--seed N] [--faults SPEC] "
    "[--log FILE] [--trade-encoding plain|des|zlib|gzip|des+zlib|des+gzip] [--pass-phrase TEXT] "
    "[--clock HH:MM[:SS]] [--web-port N] [--help]\n";

constexpr const char* kHelp =
    "The simulated broker on loopback: a quote server and a trade server speaking the client's\n"
    "protocols, serving a market and a back office that are a function of the seed and the clock.\n"
    "Once it accepts connections it prints \"trade ADDR PORT\", \"web ADDR PORT\" (with --web-port) and\n"
    "\"quote ADDR PORT\", one line each, then serves until SIGINT or SIGTERM (Ctrl+C).\n"
    "\n"
    "  --host ADDR          the address of every listener (default 127.0.0.1; ::1 for IPv6)\n"
    "  --quote-port N       the quote server's port (default 17001, the demo broker's first quote\n"
    "                       site); 0 picks a free port\n"
    "  --trade-port N       the trade server's port (default 17101, the demo broker's first trade\n"
    "                       site); 0 picks a free port\n"
    "  --seed N             the market's and the back office's seed (default 1)\n"
    "  --faults SPEC        faults to inject, a comma list of KIND=VALUE (default none; below)\n"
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
    "The quote side answers commands 4200, 4210, 4211, 4212, 4603, 4604, 4617, 4622 and 4630 from its\n"
    "market; other commands get the listener's default reply.\n"
    "\n"
    "Faults: P is a probability per request from 0 to 1, Nms a delay in milliseconds.\n"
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
    "  hugeoffer=P    a key offer (the reply to 98) of 4 MB\n"
    "  delay=Nms      every reply waits N milliseconds\n"
    "  closeon=F      every request of FuncID F closes the connection instead of an answer\n"
    "  noreplyon=F    every request of FuncID F is never answered (both may be given more than once)\n"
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
    "For example with faults and a request log:\n"
    "  hvmb-simbroker --clock 10:00 --web-port 17300 --faults split=0.2,noreply=0.05 --log "
    "/tmp/requests.log\n";

int usage(const char* error) {
    std::fprintf(stderr, "hvmb-simbroker: %s\n%s(hvmb-simbroker --help explains each switch)\n", error,
                 kUsage);
    return 2;
}

bool parsePort(const std::string& text, std::uint16_t& port) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    simbroker::TradeListener::Options trade;
    trade.port = kDemoTradePort;
    trade.passPhrase = kDemoPassPhrase;
    simbroker::QuoteListener::Options quote;
    quote.port = kDemoQuotePort;
    std::string logPath;
    std::optional<int> startTimeOfDay;
    std::optional<std::uint16_t> webPort;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            return usage(("missing value after " + option).c_str());
        }
        const std::string value = argv[++i];
        if (option == "--host") {
            trade.host = value;
        } else if (option == "--quote-port") {
            if (!parsePort(value, quote.port))
                return usage("bad --quote-port");
        } else if (option == "--trade-port") {
            if (!parsePort(value, trade.port))
                return usage("bad --trade-port");
        } else if (option == "--seed") {
            char* end = nullptr;
            errno = 0;
            trade.seed = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || errno == ERANGE)
                return usage("bad --seed (a number from 0)");
        } else if (option == "--faults") {
            std::string error;
            std::string tradeFaults;
            if (!simbroker::QuoteFaultList::parse(value, quote.faults, tradeFaults, error) ||
                !simbroker::TradeFaultList::parse(tradeFaults, trade.faults, error))
                return usage(error.c_str());
        } else if (option == "--log") {
            logPath = value;
        } else if (option == "--trade-encoding") {
            using E = simbroker::ReplyEncoding;
            const std::pair<const char*, E> names[] = {{"plain", E::Plain},      {"des", E::Des},
                                                       {"zlib", E::Zlib},        {"gzip", E::Gzip},
                                                       {"des+zlib", E::DesZlib}, {"des+gzip", E::DesGzip}};
            bool known = false;
            for (const auto& [name, encoding] : names) {
                if (value == name) {
                    trade.encoding = encoding;
                    known = true;
                }
            }
            if (!known)
                return usage("bad --trade-encoding");
        } else if (option == "--pass-phrase") {
            trade.passPhrase = value;
        } else if (option == "--clock") {
            startTimeOfDay = simbroker::parseTimeOfDay(value);
            if (!startTimeOfDay)
                return usage("bad --clock (HH:MM or HH:MM:SS)");
        } else if (option == "--web-port") {
            webPort.emplace();
            if (!parsePort(value, *webPort))
                return usage("bad --web-port");
        } else {
            return usage(("unknown option " + option).c_str());
        }
    }
    quote.host = trade.host;
    quote.seed = trade.seed;

    // The signals are taken by sigwait below, never by a handler on a serving thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    simbroker::RequestLog log;
    if (!logPath.empty()) {
        if (!log.open(logPath))
            return usage(("cannot open log " + logPath).c_str());
        trade.log = [&log](const simbroker::TradeRequestRecord& r) { log.trade(r); };
        quote.log = [&log](const simbroker::QuoteRequestRecord& r) { log.quote(r); };
    }
    simbroker::SimMarket market(quote.seed, startTimeOfDay
                                                ? simbroker::clockStartingAt(*startTimeOfDay)
                                                : simbroker::SimMarket::Clock(simbroker::wallClock));
    // The trade side fills, names and quotes from the quote side's market.
    simbroker::BackOffice backOffice(trade.seed, &market);
    simbroker::QuoteListener quoteListener;
    quoteListener.setResponder(simbroker::marketResponder(market));
    simbroker::TradeListener listener;
    backOffice.attach(listener);
    std::string error;
    simbroker::WebListener web;
    if (!quoteListener.start(quote, error) || !listener.start(trade, error) ||
        (webPort && !web.start(trade.host, *webPort, error))) {
        std::fprintf(stderr, "hvmb-simbroker: %s\n", error.c_str());
        return 1;
    }
    std::printf("trade %s %u\n", trade.host.c_str(), static_cast<unsigned>(listener.port()));
    if (webPort) {
        std::printf("web %s %u\n", trade.host.c_str(), static_cast<unsigned>(web.port()));
    }
    std::printf("quote %s %u\n", quote.host.c_str(), static_cast<unsigned>(quoteListener.port()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    web.stop();
    listener.stop();
    quoteListener.stop();
    return 0;
}
