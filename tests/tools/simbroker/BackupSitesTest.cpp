// The program's backup sites: how many quote and trade sites it serves by its switches, one back
// office behind every trade site, one market behind every quote site.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/simbroker/BrokerProcess.h"
#include "tests/tools/simbroker/SiteClients.h"
#include "trade/TradeBodyCodec.h"

namespace {

// The ports of the program's listener lines by side, in the order printed.
struct Sites {
    std::vector<std::uint16_t> trade, quote;
};

Sites readSites(BrokerProcess& broker) {
    std::string lines;
    // The program prints its lines in one write once every listener listens, the quote lines last.
    for (std::string line = broker.line(); !line.empty(); line = broker.line()) {
        lines += line + "\n";
        if (line.rfind("quote ", 0) == 0)
            break;
    }
    lines += broker.pending();
    Sites sites;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const bool trade = line.rfind("trade 127.0.0.1 ", 0) == 0;
        if (trade || line.rfind("quote 127.0.0.1 ", 0) == 0)
            (trade ? sites.trade : sites.quote)
                .push_back(static_cast<std::uint16_t>(std::stoi(line.substr(16))));
    }
    return sites;
}

TEST(SimBrokerBackupSites, TheSwitchesSayHowManySitesEachSideServes) {
    const struct {
        std::vector<std::string> args;  // after --trade-port 0 --quote-port 0
        std::size_t trade, quote;
    } cases[] = {
        // Free ports for the first sites: no backups unless named.
        {{}, 1, 1},
        {{"--backup-trade-ports", "0,0"}, 3, 1},
        {{"--backup-quote-ports", "0"}, 1, 2},
        {{"--backup-trade-ports", "0", "--backup-quote-ports", "0,0,0"}, 2, 4},
        // Dark backups, whatever was named before or after.
        {{"--backup-trade-ports", "0,0", "--backup-quote-ports", "0,0", "--no-backups"}, 1, 1},
        {{"--no-backups", "--backup-trade-ports", "0,0"}, 1, 1},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        SCOPED_TRACE(name);
        BrokerProcess broker(c.args);
        const Sites sites = readSites(broker);
        EXPECT_EQ(sites.trade.size(), c.trade);
        EXPECT_EQ(sites.quote.size(), c.quote);
        // Every one listens.
        for (const auto& side : {sites.trade, sites.quote}) {
            for (const std::uint16_t port : side) {
                const int fd = sites::connectTo(port);
                EXPECT_GE(fd, 0) << port;
                if (fd >= 0)
                    close(fd);
            }
        }
    }
}

// A password changed on one backup site is the password on every site: the sites share one back
// office, as a broker's do.
TEST(SimBrokerBackupSites, EveryTradeSiteAnswersFromOneBackOffice) {
    constexpr const char* kPhrase = "backup sites phrase";
    des3_set_key_from_phrase(kPhrase);
    BrokerProcess broker(
        {"--backup-trade-ports", "0,0", "--trade-encoding", "plain", "--pass-phrase", kPhrase});
    const Sites sites = readSites(broker);
    ASSERT_EQ(sites.trade.size(), 3u);
    const std::string login = "FuncID=100&F120=880012&F134=";
    for (const std::uint16_t port : sites.trade)
        EXPECT_EQ(sites::askTrade(port, login + "123456").rfind("0|", 0), 0u) << port;

    EXPECT_EQ(
        sites::askTrade(sites.trade[1], "FuncID=106&F120=880012&F134=123456&F136=n3w-pw").rfind("F|", 0),
        std::string::npos);
    for (const std::uint16_t port : sites.trade) {
        EXPECT_EQ(sites::askTrade(port, login + "n3w-pw").rfind("0|", 0), 0u) << port;
        EXPECT_EQ(sites::askTrade(port, login + "123456").rfind("F|1002|", 0), 0u) << port;
    }
}

// Every quote site tells the one market's clock, the --clock it was given and not the local one.
TEST(SimBrokerBackupSites, EveryQuoteSiteServesTheOneMarket) {
    BrokerProcess broker({"--backup-quote-ports", "0,0", "--clock", "03:30"});
    const Sites sites = readSites(broker);
    ASSERT_EQ(sites.quote.size(), 3u);
    for (const std::uint16_t port : sites.quote) {
        const simbroker::SimClock clock = sites::askServerClock(port);
        // From 03:30:00 on, however slowly this machine got here.
        EXPECT_GE(clock.time, 33000) << port;
        EXPECT_LT(clock.time, 50000) << port;
    }
}

// A port free on the loopback now, for the demo's own.
bool portFree(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

// On the demo's first sites the demo's backups stand by unasked, as the demo's bundle lists them.
TEST(SimBrokerBackupSites, TheDemoPortsBringTheDemosBackups) {
    for (const std::uint16_t port : {17001, 17002, 17003, 17101, 17102, 17103}) {
        if (!portFree(port))
            GTEST_SKIP() << "the demo's port " << port << " is taken here (a demo running?)";
    }
    for (const bool dark : {false, true}) {
        std::vector<std::string> args = {"--trade-port", "17101", "--quote-port", "17001"};
        if (dark)
            args.push_back("--no-backups");
        BrokerProcess broker(args);
        const Sites sites = readSites(broker);
        EXPECT_EQ(sites.trade, (dark ? std::vector<std::uint16_t>{17101}
                                     : std::vector<std::uint16_t>{17101, 17102, 17103}));
        EXPECT_EQ(sites.quote, (dark ? std::vector<std::uint16_t>{17001}
                                     : std::vector<std::uint16_t>{17001, 17002, 17003}));
    }
}

}  // namespace
