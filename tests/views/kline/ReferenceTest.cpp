// The indicators that equal a standard definition, against TA-Lib and Tulip Indicators on the same bars
// (fixtures written by make_fixtures.js beside this file, which also says from which bar each applies).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/views/kline/SplitCsv.h"
#include "views/kline/engine/ZbEngine.h"

namespace {

// Drops the header line and reads the cells in ZbBar's order: open, high, low, close, volume. Each
// row needs all five cells, as they are read without a length check. If the file can't be opened
// the result is empty, which the caller's count of 400 catches.
std::vector<ZbBar> readBars() {
    std::ifstream in(std::string(HVMB_TEST_DATA_DIR) + "/bars.csv");
    std::string line;
    std::getline(in, line);
    std::vector<ZbBar> bars;
    while (std::getline(in, line)) {
        const auto c = splitCsv(line);
        bars.push_back({std::stof(c[0]), std::stof(c[1]), std::stof(c[2]), std::stof(c[3]), std::stoi(c[4])});
    }
    return bars;
}

// Column name ("MACD.DIF") -> value per bar, where the reference applies.
std::map<std::string, std::vector<std::optional<double>>> readReference(std::size_t barCount) {
    std::ifstream in(std::string(HVMB_TEST_DATA_DIR) + "/reference.csv");
    std::string line;
    std::getline(in, line);
    const auto names = splitCsv(line);
    std::map<std::string, std::vector<std::optional<double>>> columns;
    // Column 0 holds the bar number, so the indicator columns start at 1. Each gets one empty
    // optional per bar, and a blank cell leaves its optional empty.
    for (std::size_t i = 1; i < names.size(); ++i) {
        columns[names[i]].resize(barCount);
    }
    while (std::getline(in, line)) {
        const auto cells = splitCsv(line);
        // The bar number indexes the columns directly, so it has to be below barCount.
        const std::size_t bar = std::stoul(cells[0]);
        for (std::size_t i = 1; i < cells.size() && i < names.size(); ++i) {
            if (!cells[i].empty()) {
                columns[names[i]][bar] = std::stod(cells[i]);
            }
        }
    }
    return columns;
}

// Each column name is split at the dot, so "MACD.DIF" becomes the indicator MACD and its label
// DIF. Both are looked up in the table, and the engine then runs on a new chart for that one
// column.
TEST(ZbReference, StandardIndicatorsMatchTheLibrariesWithin1e4) {
    const std::vector<ZbBar> bars = readBars();
    ASSERT_EQ(bars.size(), 400u);
    const auto reference = readReference(bars.size());
    ASSERT_EQ(reference.size(), 30u);
    for (const auto& [column, expected] : reference) {
        const auto dot = column.find('.');
        const std::string name = column.substr(0, dot), label = column.substr(dot + 1);
        // Both stay at -1 when the name or label is not in the table, so a renamed label fails the
        // assertion below instead of being skipped.
        std::int32_t index = -1, output = -1;
        for (std::int32_t i = 0; i < kZbCount; ++i) {
            if (zbTable()[i].name == name) {
                index = i;
                for (std::int32_t o = 0; o < zbTable()[i].outputs; ++o) {
                    if (zbTable()[i].labels[o] == label) {
                        output = o;
                    }
                }
            }
        }
        ASSERT_GE(output, 0) << column;
        ZbChartState chart;
        chart.m_ReadNum = static_cast<std::int32_t>(bars.size());
        chart.m_DrawNum = chart.m_ReadNum;
        chart.zbIndex = index;
        calZB(bars, chart);
        // Relative error, with the column's mean magnitude as the floor for values near zero.
        double scale = 0;
        int count = 0;
        for (const auto& v : expected) {
            if (v) {
                scale += std::fabs(*v);
                ++count;
            }
        }
        ASSERT_GT(count, 0) << column;
        scale /= count;
        int compared = 0;
        for (std::size_t k = 0; k < bars.size(); ++k) {
            if (!expected[k]) {
                continue;
            }
            const double ours = chart.m_ZbData[k].*zbTable()[index].fields[output];
            // With a column mean of 20, an expected 0.5 is allowed 1e-4 * 20 = 0.002, while an
            // expected 50 is allowed 0.005.
            const double tolerance = 1e-4 * std::max(std::fabs(*expected[k]), scale);
            EXPECT_NEAR(ours, *expected[k], tolerance) << column << " at bar " << k;
            ++compared;
        }
        // Guards against a column that passes because hardly any of its cells were filled.
        EXPECT_GT(compared, 50) << column;
    }
}

}  // namespace
