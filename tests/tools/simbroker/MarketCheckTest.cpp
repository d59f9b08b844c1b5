// The broker's market read by an independent reader: market_check.py, with Python's struct and zlib
// over the quote port, checks units, bars against the snapshot, periods, labels and index rows.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/tools/simbroker/BrokerProcess.h"

namespace {

TEST(SimBrokerMarket, AnIndependentReaderFindsItsFiguresConsistent) {
    if (std::system("python3 -c 'pass' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3 not available for the independent check";
    }
    // After the close the market stands still, however long the check takes.
    BrokerProcess broker({"--clock", "15:30"});
    broker.line();
    const std::string quoteLine = broker.line();
    ASSERT_EQ(quoteLine.rfind("quote 127.0.0.1 ", 0), 0u) << quoteLine;
    const std::string command =
        std::string("python3 ") + MARKET_CHECK_SCRIPT + " " + quoteLine.substr(16) + " 1530 2>&1";
    FILE* python = ::popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, python) != nullptr) {
        output += line;
    }
    EXPECT_EQ(::pclose(python), 0) << output;
    EXPECT_NE(output.find(", 0 failures"), std::string::npos) << output;
}

}  // namespace
