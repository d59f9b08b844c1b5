// The simulated broker's exchange rules: ticks, the day's price limits and money to the cent, by
// hand-worked cases and against the client's own reading of the same rules for every code the
// market lists.

#include "tools/simbroker/ExchangeRules.h"

#include <gtest/gtest.h>

#include <string>

#include "config/ScInfo.h"
#include "quote/EGetData.h"
#include "runtime/PriceTicks.h"
#include "tools/simbroker/SimMarket.h"

namespace {

// Limits at chosen closes, worked by hand: close x 0.9 and x 1.1 (0.95 and 1.05 for ST), half a
// tick and up rounded up.
TEST(ExchangeRules, TheDaysLimitsRoundHalfUpToTheTick) {
    const struct {
        const char* name;
        const char* code;
        const char* close;
        const char* down;  // "" for none
        const char* up;
    } cases[] = {
        {"浦发银行", "600000", "10.26", "9.23", "11.29"},
        {"浦发银行", "600000", "10.05", "9.05", "11.06"},  // 9.045 and 11.055 both round up
        {"平安银行", "000001", "20.13", "18.12", "22.14"},
        {"平安银行", "000001", "0.99", "0.89", "1.09"},
        {"创业某某", "300001", "7.77", "6.99", "8.55"},
        {"*ST某某", "000002", "10.00", "9.50", "10.50"},
        {"ST某某", "600001", "3.33", "3.16", "3.50"},  // 3.1635 and 3.4965
        {"N某某", "600001", "10.00", "", ""},          // a new listing's first day
        {"某某债", "100101", "100.000", "", ""},
        {"某某权证", "580001", "1.000", "", ""},
        {"某某基金", "159901", "1.234", "1.111", "1.357"},  // 1.1106 and 1.3574
        {"某某基金", "510010", "2.345", "2.111", "2.580"},  // 2.1105 and 2.5795
        {"某某B", "200001", "5.55", "5.00", "6.11"},        // 4.995 and 6.105
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.name + " at " + c.close);
        const int decimals = simbroker::priceDecimals(c.code);
        const auto limits =
            simbroker::priceLimits(c.name, c.code, price_ticks::fromText(c.close, decimals).value());
        if (*c.down == '\0') {
            EXPECT_FALSE(limits.has_value());
            continue;
        }
        ASSERT_TRUE(limits.has_value());
        EXPECT_EQ(price_ticks::toText(limits->down, decimals), c.down);
        EXPECT_EQ(price_ticks::toText(limits->up, decimals), c.up);
    }
}

// The client warns at the same limits the broker refuses beyond, and quotes each code to the
// decimals the broker takes: every listed code of the market, under its own name and under names
// that change the rule.
TEST(ExchangeRules, TheClientReadsTheSameLimitsAndTicks) {
    simbroker::SimMarket market(1, [] { return simbroker::SimClock{20261214, 103000}; });
    ScInfo table;
    table.loadScInfos(std::string(HVMB_SOURCE_DIR) + "/resources/scinfo2.ini");
    ASSERT_TRUE(table.m_bHasSCStruc());
    int codes = 0;
    for (const int setcode : {0, 1}) {
        for (const simbroker::SimStock& s : market.market(setcode)) {
            if (s.index) {
                continue;
            }
            ++codes;
            SCOPED_TRACE(s.code);
            const int decimals = simbroker::priceDecimals(s.code);
            const std::int32_t exchange = simbroker::marketOf(s.code);
            if (const ScStrucInfo* row = table.GetScStructInfo(s.code, exchange)) {
                EXPECT_EQ(decimals, row->nxsflag());
            }
            const std::int64_t close = price_ticks::fromValue(s.prevClose, decimals);
            for (const std::string& name :
                 {s.name, std::string("*ST") + s.name, "N" + s.name, "S" + s.name}) {
                const auto limits = simbroker::priceLimits(name, s.code, close);
                EXPECT_EQ(limits ? limits->up : 0, EGetData::GetTPPrice(name, s.code, exchange, close, true))
                    << name;
                EXPECT_EQ(limits ? limits->down : 0,
                          EGetData::GetTPPrice(name, s.code, exchange, close, false))
                    << name;
            }
        }
    }
    EXPECT_GT(codes, 3000);
}

TEST(ExchangeRules, DecimalsBeyondTheTickAreThoseThatAreNotTrailingZeros) {
    const struct {
        const char* text;
        int decimals;
        bool within;
    } cases[] = {
        {"100", 2, true},     {"100.", 2, true},     {"100.5", 2, true},   {"100.56", 2, true},
        {"100.560", 2, true}, {"100.567", 2, false}, {"0.001", 2, false},  {"10.125", 2, false},
        {"1.234", 3, true},   {"1.2340", 3, true},   {"1.2345", 3, false}, {"", 2, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simbroker::withinDecimals(c.text, c.decimals), c.within) << c.text << " to " << c.decimals;
    }
}

}  // namespace
