// The legend texts and frames for the cursor bar, and the rows of the bar detail box.
#include <gtest/gtest.h>

#include "tests/views/kline/KLineTestBars.h"
#include "views/kline/DataFxtDetailComponent.h"
#include "views/kline/KLineDrawing.h"

namespace {

using kline_test::snapshot;

// A fixed advance per byte keeps the frames predictable.
double byteWidth(const std::string& text) {
    // Stands in for a font's measurement, which would differ from machine to machine. "MA5: 10.25"
    // has 10 bytes and is therefore 70 points wide.
    return 7.0 * static_cast<double>(text.size());
}

std::vector<Analyse_Unit> flatBars(int count, float close, std::int32_t volume) {
    // As all bars are alike, each average equals the value itself, and the expected texts can be
    // read straight from the arguments.
    std::vector<Analyse_Unit> bars(static_cast<std::size_t>(count));
    for (Analyse_Unit& b : bars) {
        b.date = 20260105;
        b.openp = b.closep = close;
        b.highp = close + 0.5f;
        b.lowp = close - 0.5f;
        b.volumn = volume;
    }
    return bars;
}

struct Chart {
    KLineModel model{800, 600};
    KLineLayout layout{800, 600};
    // The indicator is chosen before the bars are handed over. The tests do not move the cursor;
    // after showAnalyse the legend speaks of the last bar, as the test with a drop on the last bar
    // shows.
    Chart(const std::vector<Analyse_Unit>& bars, std::int32_t dataPre, std::int32_t zbIndex = 0) {
        SinHqInfo info = snapshot();
        info.dataPre = dataPre;
        model.setFxtInfo(-1, zbIndex);
        model.showAnalyse(bars, info);
    }
    // 120 is the right edge of the name field, where the averages begin; byteWidth is called to
    // measure the texts.
    KLineLegend legend() const { return drawCaption(model, layout, 120, byteWidth); }
};

TEST(KLineLegend, PriceAveragesWithTheSnapshotsDecimals) {
    const struct {
        std::int32_t dataPre;
        // The space after "MA5:" makes the label as long as "MA10:", so the figures of both fields
        // begin at the same distance.
        const char *ma5, *ma10;
    } cases[] = {{2, "MA5: 10.25", "MA10:10.25"}, {3, "MA5: 10.254", "MA10:10.254"}};
    for (const auto& c : cases) {
        Chart chart(flatBars(30, 10.254f, 1000), c.dataPre);
        const KLineLegend legend = chart.legend();
        // The fields are optional, so their presence is asserted before they are dereferenced.
        ASSERT_TRUE(legend.ma[0] && legend.ma[1] && legend.ma[2]);
        EXPECT_EQ(legend.ma[0]->text, c.ma5);
        EXPECT_EQ(legend.ma[1]->text, c.ma10);
        // The three fields touch, starting at the name field's right edge.
        EXPECT_EQ(legend.ma[0]->frame.x, 120);
        EXPECT_EQ(legend.ma[1]->frame.x, legend.ma[0]->frame.maxX());
        EXPECT_EQ(legend.ma[2]->frame.x, legend.ma[1]->frame.maxX());
        // One and three quarter rows of 20 below the top edge: 600 - 35 = 565, the same line as
        // the name field.
        EXPECT_EQ(legend.ma[0]->frame.y, 600 - 1.75 * 20);
    }
}

TEST(KLineLegend, AveragesNotYetThereShowTheNoValueMark) {
    // Three bars are too few even for the 5-bar average. The field is still there, with a mark in
    // place of the number, so an old value does not remain on the screen.
    Chart chart(flatBars(3, 10, 1000), 2);
    const KLineLegend legend = chart.legend();
    ASSERT_TRUE(legend.ma[0]);
    EXPECT_EQ(legend.ma[0]->text, "MA5: --");
    EXPECT_EQ(legend.ma[2]->text, "MA20:--");
}

TEST(KLineLegend, VolumeInLotsAfterItsLabel) {
    Chart chart(flatBars(10, 10, 123456), 2);
    const KLineLegend legend = chart.legend();
    ASSERT_TRUE(legend.vol[0] && legend.vol[1] && legend.vol[2]);
    // 123456 shares / 100 = 1234.56 lots, with two decimals whatever the size.
    EXPECT_EQ(legend.vol[0]->text, "VOL:1234.56");
    EXPECT_EQ(legend.vol[1]->text, "VOL5:1234.56");
    EXPECT_EQ(legend.vol[2]->text, "VOL10:1234.56");
    // Unlike the price averages, these fields keep a gap of 5 points.
    EXPECT_EQ(legend.vol[1]->frame.x, legend.vol[0]->frame.maxX() + 5);
    // Two units above the pane's bottom, where the plot ends and the title row begins.
    EXPECT_NEAR(legend.vol[0]->frame.y, chart.layout.volRect.y + 2 * chart.layout.unit, 1e-3);
}

// The legend, the volume axis and the detail box give a bar's volume in one unit: a stock's in lots,
// an index's as the server gives it, which its quote panel shows as 总成交量 (11999870 there reads
// 1199.9870万).
TEST(KLineLegend, VolumeInOneUnitWithTheAxisAndTheDetailBox) {
    // The axis top carries a margin of 1% and is therefore not the legend's figure: 11999870 x
    // 1.01 = 12,119,868.7. For a stock that is 121,198.69 lots, shown as 12120 with X10; for an
    // index it is not divided into lots, so the same digits appear with X1000.
    const struct {
        const char* what;
        bool index;
        std::int32_t period;
        std::int32_t volume;
        const char *legend, *axisTop, *axisUnit, *detail;
    } cases[] = {
        {"a stock's day bar", false, 4, 11999870, "119998.70", "12120", "X10", "12.0万"},
        {"a stock's 5-minute bar", false, 0, 8623212, "86232.12", "87094", "X1", "86232"},
        {"an index's day bar", true, 4, 11999870, "11999870.00", "12120", "X1000", "1200.0万"},
        {"an index's 5-minute bar", true, 0, 8623212, "8623212.00", "87094", "X100", "862.3万"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SinHqInfo info = snapshot();
        info.dataPre = 2;
        info.zsflag = c.index ? 1 : 0;
        KLineModel model{800, 600};
        const KLineLayout layout{800, 600};
        model.setFxtInfo(c.period, 0);
        const std::vector<Analyse_Unit> bars = flatBars(10, 10, c.volume);
        model.showAnalyse(bars, info);
        const KLineLegend legend = drawCaption(model, layout, 120, byteWidth);
        ASSERT_TRUE(legend.vol[0] && legend.vol[1] && legend.vol[2]);
        EXPECT_EQ(legend.vol[0]->text, std::string("VOL:") + c.legend);
        EXPECT_EQ(legend.vol[1]->text, std::string("VOL5:") + c.legend);
        EXPECT_EQ(legend.vol[2]->text, std::string("VOL10:") + c.legend);
        const auto axis = axisTexts(model);
        EXPECT_EQ(axis[KLineLayout::kFirstVolumeLabel], c.axisTop);
        EXPECT_EQ(axis[KLineLayout::kVolumeUnitLabel], c.axisUnit);
        // Row 5 is the volume. It is given the same period as the model. 119998.70 lots become
        // 12.0万, while 86232 lots are still below 100,000 and are written out.
        EXPECT_EQ(detailRows(bars.back(), 10, info, c.period)[5].value, c.detail);
    }
}

TEST(KLineLegend, IndicatorFieldsByIndicator) {
    const struct {
        std::int32_t zbIndex;
        std::vector<std::string> labels;  // empty: the field is emptied
    } cases[] = {
        {0, {"DIF:", "DEA:", "MACD:", ""}}, {9, {"PDI:", "MDI:", "ADX:", "ADXR:"}},
        {15, {"CCI:", "", "", ""}},         {16, {"PSY:", "MAPSY:", "", ""}},
        {17, {"DPO:", "MADOP:", "", ""}},   {20, {"SAR:", "", "", ""}},
    };
    std::vector<Analyse_Unit> bars = flatBars(40, 10, 1000);
    for (std::size_t k = 0; k < bars.size(); ++k) {
        // Closes run through 10 to 14 over and over, so the indicators have changes to work on,
        // which a flat series would not give them.
        bars[k].closep = 10 + static_cast<float>(k % 5);
    }
    for (const auto& c : cases) {
        Chart chart(bars, 2, c.zbIndex);
        const KLineLegend legend = chart.legend();
        double x = chart.layout.zbRect.x;
        for (std::size_t i = 0; i < 4; ++i) {
            // An unused field is present with an empty text rather than absent, so the view is
            // told to clear what an earlier indicator left there.
            ASSERT_TRUE(legend.zb[i]) << c.zbIndex;
            const std::string& text = legend.zb[i]->text;
            if (c.labels[i].empty()) {
                EXPECT_EQ(text, "") << c.zbIndex << " field " << i;
                // An empty field covers nothing (its background would hide the value before it).
                EXPECT_EQ(legend.zb[i]->frame.width, 0) << c.zbIndex << " field " << i;
                // x is not advanced, since an empty field takes up no room.
                continue;
            }
            // rfind with position 0 matches only at the start of the text. The number after the
            // label is not checked here.
            EXPECT_EQ(text.rfind(c.labels[i], 0), 0u) << c.zbIndex << ": " << text;
            EXPECT_EQ(legend.zb[i]->frame.x, x);
            x = legend.zb[i]->frame.maxX() + 5;
        }
    }
}

TEST(KLineLegend, AValueThatRoundsToZeroHasNoMinusSign) {
    // A flat series that drops on its last bar: MACD's values turn slightly negative.
    const struct {
        // For a drop of 1 after a flat series, the 12-bar average falls by 2/13 and the 26-bar one
        // by 2/27, so DIF = -0.154 + 0.074 = -0.080. DEA is a fifth of it, -0.016, and MACD is 2 x
        // (-0.080 + 0.016) = -0.128. A drop of 0.01 gives a hundredth of these, which would print
        // as -0.00.
        float drop;
        const char *dif, *dea, *macd;
    } cases[] = {{0.01f, "DIF:0.00", "DEA:0.00", "MACD:0.00"},
                 {1.0f, "DIF:-0.08", "DEA:-0.02", "MACD:-0.13"}};
    for (const auto& c : cases) {
        std::vector<Analyse_Unit> bars = flatBars(60, 10, 1000);
        bars.back().closep -= c.drop;
        Chart chart(bars, 2, 0);
        const KLineLegend legend = chart.legend();
        ASSERT_TRUE(legend.zb[0] && legend.zb[1] && legend.zb[2]);
        EXPECT_EQ(legend.zb[0]->text, c.dif);
        EXPECT_EQ(legend.zb[1]->text, c.dea);
        EXPECT_EQ(legend.zb[2]->text, c.macd);
    }
}

TEST(KLineLegend, NothingWithoutABarAtTheCursor) {
    KLineModel model(800, 600);
    const KLineLegend legend = drawCaption(model, KLineLayout(800, 600), 120, byteWidth);
    // No field at all, which differs from the emptied fields above: without bars there is nothing
    // to say about any of the three panes.
    EXPECT_FALSE(legend.ma[0] || legend.vol[0] || legend.zb[0]);
}

// --- Detail box ------------------------------------------------------------------------------------

SinHqInfo stock(float capital) {
    SinHqInfo info = snapshot();
    info.dataPre = 2;
    // The capital counts in units of 10,000 shares, so 250000 stands for 2.5 billion shares, shown
    // as 25.0亿.
    info.ActiveCapital = capital;
    return info;
}

Analyse_Unit detailBar() {
    Analyse_Unit b;
    b.date = 20120315;
    // Minutes since midnight: 575 = 9 x 60 + 35, that is 09:35.
    b.time = 575;
    b.openp = 10.05f;
    b.highp = 10.30f;
    b.lowp = 9.90f;
    b.closep = 10.15f;
    b.volumn = 23456700;
    b.amount = 123456789;
    return b;
}

TEST(KLineDetailBox, RowsOfAStockBar) {
    // The second argument is the previous close, against which the change, the amplitude and the
    // colours are measured.
    const auto rows = detailRows(detailBar(), 10.00f, stock(250000), 4);
    const char* titles[] = {"时间",   "开盘价", "最高价", "最低价", "收盘价", "成交量",
                            "成交额", "涨跌",   "振幅",   "换手率", "流通股"};
    // Change: 10.15 - 10.00 = 0.15, or 1.50%. Amplitude: 10.30 - 9.90 = 0.40, or 4.00% of the
    // previous close. Turnover: 23,456,700 / 2,500,000,000 shares = 0.94%. The volume is 234,567
    // lots, hence 23.5万.
    const char* values[] = {"2012/3/15", "10.05",       "10.30",       "9.90",  "10.15", "23.5万",
                            "1.23亿",    "0.15(1.50%)", "0.40(4.00%)", "0.94%", "25.0亿"};
    for (std::size_t k = 0; k < kDetailRowCount; ++k) {
        EXPECT_EQ(rows[k].title, titles[k]);
        EXPECT_EQ(rows[k].value, values[k]) << titles[k];
    }
    const ui::Color red = ui::Color::calibrated(1, 0, 0), green = ui::Color::calibrated(0, 192 / 255.0, 0);
    // Opening at 10.05 is above the previous close of 10.00 and so red, the low of 9.90 is below
    // it and so green. Volume and amplitude have fixed colours, as they have no direction.
    EXPECT_EQ(rows[1].color, red);
    EXPECT_EQ(rows[3].color, green);
    EXPECT_EQ(rows[5].color, ui::Color::yellow());
    EXPECT_EQ(rows[7].color, red);
    EXPECT_EQ(rows[8].color, ui::Color::white());
}

TEST(KLineDetailBox, FiguresByMagnitude) {
    Analyse_Unit b = detailBar();
    // 99,000 lots, just under the 100,000 from which the table above already shows 万.
    b.volumn = 9900000;
    b.amount = 9876543;
    auto rows = detailRows(b, 10, stock(1234567), 0);
    // Period 0 is a minute period: the year is left out and the time of day is added.
    EXPECT_EQ(rows[0].value, "3/15/09:35");
    EXPECT_EQ(rows[5].value, "99000");
    EXPECT_EQ(rows[6].value, "988万");
    EXPECT_EQ(rows[10].value, "123亿");

    const struct {
        float capital;
        const char* shown;
    } capitals[] = {
        {100000, "10.0亿"}, {1000000, "100亿"}, {50000, "5.00亿"}, {8000, "8000万"}, {10000, "10000万"}};
    for (const auto& c : capitals) {
        EXPECT_EQ(detailRows(b, 10, stock(c.capital), 4)[10].value, c.shown) << c.capital;
    }
    // A date that cannot be read gives a dash, but the time does not depend on it and stays
    // visible in a minute period.
    b.date = 0;
    EXPECT_EQ(detailRows(b, 10, stock(1), 4)[0].value, "-");
    EXPECT_EQ(detailRows(b, 10, stock(1), 0)[0].value, "-/09:35");
}

TEST(KLineDetailBox, NoValueWhereItWouldDivideByNothing) {
    // Both divisors are zero: the previous close for the percentages and the capital for the
    // turnover.
    const auto rows = detailRows(detailBar(), 0, stock(0), 4);
    // Without a previous close the change is unknown and no price rises or falls.
    EXPECT_EQ(rows[7].value, "-");
    // The difference between high and low needs no previous close, so it is kept and only its
    // percentage becomes a dash.
    EXPECT_EQ(rows[8].value, "0.40(-)");
    for (std::size_t k : {1, 2, 3, 4, 7}) {
        EXPECT_EQ(rows[k].color, ui::Color::white()) << k;
    }
    EXPECT_EQ(rows[9].value, "--");
    EXPECT_EQ(rows[10].value, "--");
    // An index shows neither turnover nor float capital.
    SinHqInfo index = stock(100);
    // The capital of 100 is not zero, so the empty rows below come from the index flag and not
    // from a missing divisor.
    index.zsflag = 1;
    const auto indexRows = detailRows(detailBar(), 10, index, 4);
    EXPECT_EQ(indexRows[9].value, "");
    EXPECT_EQ(indexRows[10].value, "");
    // An index's volume is not divided by 100, so the same 23,456,700 that gave 23.5万 for a stock
    // gives 2345.7万 here.
    EXPECT_EQ(indexRows[5].value, "2345.7万");
}

TEST(KLineDetailBox, TimeAndDateTexts) {
    EXPECT_EQ(DataFxtDetailComponent::getTimeFromMinute(575), "09:35");
    EXPECT_EQ(DataFxtDetailComponent::getTimeFromMinute(600), "10:00");
    EXPECT_EQ(DataFxtDetailComponent::getTimeFromMinute(905), "15:05");
    // The second argument decides whether the year is shown. Month and day lose their leading
    // zeros, unlike hours and minutes above.
    EXPECT_EQ(DataFxtDetailComponent::getDateFromMinute(20120305, 0), "3/5");
    EXPECT_EQ(DataFxtDetailComponent::getDateFromMinute(20120305, 1), "2012/3/5");
    // Read as year, month and day, 999998 would be month 99 and day 98, which is no date.
    EXPECT_EQ(DataFxtDetailComponent::getDateFromMinute(999998, 1), "-");
}

}  // namespace
