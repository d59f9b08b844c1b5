// KDJ's pane range over windows anywhere in the history, up to 1,000 bars on screen: every value shown
// lies inside the range, the first eight bars (no full 9-bar window yet) included.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/views/kline/KLineTestBars.h"
#include "tests/views/kline/SyntheticBars.h"
#include "views/kline/KLineModel.h"

namespace {

// The position of KDJ in the engine's indicator table, which setFxtInfo takes as its second
// argument.
constexpr std::int32_t kKdj = 1;

// Turns the synthetic engine bars into the records showAnalyse takes. All bars carry the same
// date, so they are told apart by position only.
std::vector<Analyse_Unit> walk(std::size_t count) {
    std::vector<Analyse_Unit> bars;
    for (const ZbBar& z : syntheticBars(count)) {
        Analyse_Unit b;
        b.date = 20260105;
        b.openp = z.openp;
        b.highp = z.highp;
        b.lowp = z.lowp;
        b.closep = z.closep;
        b.volumn = z.volumn;
        b.amount = static_cast<float>(z.volumn) * z.closep;
        bars.push_back(b);
    }
    return bars;
}

// left + shown must not exceed held, because the test reads a record for each bar of the window.
struct KdjWindow {
    std::size_t held;
    std::int32_t left, shown;
};

class KdjPaneRange : public ::testing::TestWithParam<KdjWindow> {};

TEST_P(KdjPaneRange, HoldsEveryValueShown) {
    const KdjWindow w = GetParam();
    KLineModel model(800, 600);
    model.setFxtInfo(-1, kKdj);
    model.showAnalyse(walk(w.held), kline_test::snapshot());
    // The window is set after showAnalyse, which moves it to the newest bars itself. The three
    // calculations then work on the window chosen here.
    model.setWindow(w.left, w.shown);
    model.calDataEx();
    model.calIt();
    model.calZB();
    // If the model had moved the window, the loop below would compare bars that the range was not
    // made for.
    ASSERT_EQ(model.m_LeftNum(), w.left);
    ASSERT_EQ(model.m_DrawNum(), w.shown);
    ASSERT_LT(model.m_MinZb(), model.m_MaxZb());

    const auto& records = model.m_ZbData();
    for (std::int32_t k = w.left; k < w.left + w.shown; ++k) {
        const zb_Unit& r = records[static_cast<std::size_t>(k)];
        for (const float v : {r.kdj_K, r.kdj_D, r.kdj_J}) {
            EXPECT_GE(v, model.m_MinZb()) << "bar " << k;
            EXPECT_LE(v, model.m_MaxZb()) << "bar " << k;
        }
    }
}

// The starts at 3, 7, 8 and 9 lie around bar 8, the first with a full 9-bar window. The history of
// 6 bars never has one.
INSTANTIATE_TEST_SUITE_P(Windows, KdjPaneRange,
                         ::testing::Values(KdjWindow{1000, 0, 1000}, KdjWindow{1120, 120, 1000},
                                           KdjWindow{1120, 0, 300}, KdjWindow{280, 3, 50},
                                           KdjWindow{280, 7, 50}, KdjWindow{280, 8, 50},
                                           KdjWindow{280, 9, 50}, KdjWindow{280, 230, 50},
                                           KdjWindow{20, 0, 20}, KdjWindow{6, 0, 6}));

}  // namespace
