// The program's backup sites: how many quote and trade sites it serves by its switches, one back
// office behind every trade site, one market behind every quote site.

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

// On the demo's first sites the demo's backups stand by unasked, as the demo's bundle lists them.
TEST(SimBrokerBackupSites, TheDemoPortsBringTheDemosBackups) {
    for (const bool dark : {false, true}) {
        std::vector<std::string> args = {"--trade-port", "17101", "--quote-port", "17001"};
        if (dark)
            args.push_back("--no-backups");
        BrokerProcess broker(args, true);
        const Sites sites = readSites(broker);
        if (sites.trade.empty()) {
            // Another program has one of the demo's ports (a demo running here).
            const std::string errors = broker.errors();
            ASSERT_EQ(broker.exitStatus(), 1) << errors;
            ASSERT_NE(errors.find("cannot listen on 127.0.0.1:"), std::string::npos) << errors;
            GTEST_SKIP() << errors;
        }
        EXPECT_EQ(sites.trade, (dark ? std::vector<std::uint16_t>{17101}
                                     : std::vector<std::uint16_t>{17101, 17102, 17103}));
        EXPECT_EQ(sites.quote, (dark ? std::vector<std::uint16_t>{17001}
                                     : std::vector<std::uint16_t>{17001, 17002, 17003}));
    }
}

}  // namespace
