// hvmb-simbroker: the simulated broker on loopback.
//
//   hvmb-simbroker [--host ADDR] [--quote-port N] [--trade-port N] [--seed N] [--faults SPEC] [--log FILE]
//                  [--trade-encoding plain|des|zlib|gzip|des+zlib|des+gzip] [--pass-phrase TEXT]
//                  [--clock HH:MM[:SS]] [--web-port N] [--help]
//
// --faults is a comma list of trade faults with their probability per request:
//   noreply=P  the request is never answered      close=P    the connection is closed instead
//   split=P    the reply comes in three writes    pair=P     the reply waits and goes out with the next
//   session=P  "F|423|SESSION无效|"                garbage=P  bytes that are no reply
//   badzlib=P  a reply sent compressed whose zlib stream is damaged after its header
//   hugelength=P  a header announcing 99999999999999 bytes     randombody=P  a framed reply of random bytes
//   hugeoffer=P   a key offer (the reply to 98) of 4 MB
//   delay=Nms  every reply waits N milliseconds
//   closeon=F  every request of FuncID F closes the connection instead of an answer
//   noreplyon=F  every request of FuncID F is never answered (both may be given more than once)
// and of quote faults, prefixed "quote-":
//   quote-silence=P   the request is never answered    quote-close=P     the connection is closed instead
//   quote-split=P     the reply comes in writes of 5, 11 and the rest bytes
//   quote-trailing=P  stray bytes follow the reply      quote-badzlib=P   a compressed body damaged likewise
//   quote-flood=P     the reply's header announces a 65535-byte body, then bytes follow without end
//                     until the client closes the connection (nothing else is served meanwhile)
//   quote-delay=Nms   every quote reply waits N milliseconds
// The quote side serves a market that is a function of --seed and the local clock (commands 4200, 4210,
// 4211, 4212, 4603, 4604, 4617, 4622, 4630; others get the listener's default reply). --clock sets the
// market's time of day at start (today's date), from which it runs on; without it the market follows
// the local clock. The trade side dates its orders and transfers on the same clock.
// --web-port serves the demo broker's web pages (information centre, authentication-password pages,
// service entries) on that port; without it there is no web site.
// It prints "trade ADDR PORT", "web ADDR PORT" (with --web-port) and "quote ADDR PORT" once it accepts
// connections, and serves until SIGINT or SIGTERM.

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
    "usage: hvmb-simbroker [--host ADDR] [--quote-port N] [--trade-port N] "
    "[--seed N] [--faults SPEC] [--log FILE] [--trade-encoding plain|des|zlib|gzip|des+zlib|des+gzip] "
    "[--pass-phrase TEXT] [--clock HH:MM[:SS]] [--web-port N] [--help]\n"
    "faults: noreply=P close=P split=P pair=P session=P garbage=P badzlib=P hugelength=P randombody=P "
    "hugeoffer=P delay=Nms closeon=FUNCID noreplyon=FUNCID\n"
    "        quote-silence=P quote-close=P quote-split=P quote-trailing=P quote-badzlib=P "
    "quote-flood=P quote-delay=Nms\n"
    "        (quote-flood: a reply announced 65535 bytes long, then bytes without end until the client "
    "closes)\n";

int usage(const char* error) {
    std::fprintf(stderr, "hvmb-simbroker: %s\n%s", error, kUsage);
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
            trade.seed = std::strtoull(value.c_str(), nullptr, 10);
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
