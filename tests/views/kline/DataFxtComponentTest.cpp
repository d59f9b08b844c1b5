// The chart view: an offscreen render of a known chart, the recorded drawing of extreme windows, the
// keys, the mouse and the pop-ups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "platform/ui/Alert.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/views/kline/KLineTestBars.h"
#include "views/base/OperProcessDelegate.h"
#include "views/kline/DataFxtComponent.h"
#include "views/kline/KLinePeriod.h"

namespace {

using kline_test::RecordingPage;
using kline_test::snapshot;

std::vector<Analyse_Unit> fallingBars(int count) {
    std::vector<Analyse_Unit> bars;
    for (int k = 0; k < count; ++k) {
        Analyse_Unit b;
        b.date = 20260105;
        b.openp = 12 + 0.01f * static_cast<float>(k % 7);
        b.closep = 10 + 0.01f * static_cast<float>(k % 5);
        b.highp = 12.5f;
        b.lowp = 9.5f;
        b.volumn = 100000 + 1000 * (k % 9);
        b.amount = 1e6f;
        bars.push_back(b);
    }
    return bars;
}

ui::KeyEvent key(int code) {
    ui::KeyEvent e;
    e.keyCode = code;
    return e;
}

ui::MouseEvent click(double x, double y, int count) {
    ui::MouseEvent e;
    e.locationInWindow = {x, y};
    e.clickCount = count;
    return e;
}

// The colour at a point of the chart's y-up coordinates.
QColor pixelAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(image.height() - y));
}

QImage render(DataFxtComponent& chart) {
    ui::BitmapContext bitmap(chart.width(), chart.height());
    bitmap.canvas().setFillColor(ui::Color::black());
    bitmap.canvas().fillRect(chart.bounds());
    chart.draw(bitmap.canvas(), chart.bounds());
    return bitmap.image().qimage();
}

TEST(DataFxtComponent, RendersFramesCandlesAndVolumeBars) {
    DataFxtComponent chart({0, 0, 800, 600});
    chart.showAnalyse(fallingBars(280), snapshot());
    const KLineModel& m = chart.model();
    ASSERT_EQ(m.m_LeftNum(), 230);
    const QImage image = render(chart);

    // The price pane's right frame line, drawn sharp in the frame colour.
    bool frameFound = false;
    for (int x = 749; x <= 751; ++x) {
        frameFound |= pixelAt(image, x, 400) == QColor(190, 0, 0);
    }
    EXPECT_TRUE(frameFound);

    // The newest candle falls: its body is filled in the falling colour, and so is its volume bar.
    const Analyse_Unit& newest = m.m_AnalyseData().back();
    const double x = m.barCentre(279);
    const double bodyMiddle = (m.getYPos(newest.openp, 1) + m.getYPos(newest.closep, 1)) / 2;
    EXPECT_EQ(pixelAt(image, x, bodyMiddle), QColor(84, 255, 255));
    const double volumeMiddle =
        chart.layout().volRect.y + m.getYPos(static_cast<float>(newest.volumn), 0) / 2;
    EXPECT_EQ(pixelAt(image, x, volumeMiddle), QColor(84, 255, 255));
    // Between two candles the background shows.
    EXPECT_EQ(pixelAt(image, x + m.dPer() / 2 + 1, bodyMiddle), QColor(0, 0, 0));

    // The texts of the labels, the title and the legend.
    EXPECT_EQ(chart.nameField().stringValue(), "平安银行(日线)");
    EXPECT_EQ(chart.axisLabel(8).stringValue(), "X1");
    EXPECT_EQ(chart.legendField(0).stringValue().rfind("MA5: ", 0), 0u);
    EXPECT_EQ(chart.zqButton().indexOfSelectedItem(), 4);
}

// The widest spread between the colour channels of any pixel inside the widget, and its brightest
// channel: grey text has no spread and stays at mid grey.
struct TextInk {
    int spread = 0;
    int brightest = 0;
};
TextInk inkOf(QWidget& field) {
    const QImage image = field.grab().toImage();
    TextInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int high = std::max({c.red(), c.green(), c.blue()});
            ink.spread = std::max(ink.spread, high - std::min({c.red(), c.green(), c.blue()}));
            ink.brightest = std::max(ink.brightest, high);
        }
    }
    return ink;
}

// Bars greyed (kept while their answer is awaited) take the legend's values and the price scale with
// them; current again, every one has its colour back.
TEST(DataFxtComponent, TheLegendAndThePriceScaleGreyWithTheBars) {
    DataFxtComponent chart({0, 0, 800, 600});
    chart.showAnalyse(fallingBars(280), snapshot());
    render(chart);
    std::vector<QWidget*> labels;
    for (std::size_t i = 0; i < DataFxtComponent::kLegendFieldCount; ++i) {
        if (!chart.legendField(i).stringValue().empty()) {
            labels.push_back(&chart.legendField(i));
        }
    }
    ASSERT_GE(labels.size(), 9u);  // MA5 to MA20, VOL to VOL10, the indicator's lines
    ASSERT_FALSE(chart.axisLabel(0).stringValue().empty());
    labels.push_back(&chart.axisLabel(0));
    // Live: white, yellow, purple, green and red ink.
    for (QWidget* label : labels) {
        const TextInk ink = inkOf(*label);
        EXPECT_TRUE(ink.spread > 60 || ink.brightest > 200) << label->metaObject()->className();
    }

    for (bool current : {false, true}) {
        SCOPED_TRACE(current ? "current again" : "greyed");
        chart.setCurrent(current);
        render(chart);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const TextInk ink = inkOf(*labels[i]);
            if (current) {
                EXPECT_TRUE(ink.spread > 60 || ink.brightest > 200) << i;
            } else {
                EXPECT_LE(ink.spread, 8) << i;
                EXPECT_LE(ink.brightest, 140) << i;
                EXPECT_GT(ink.brightest, 60) << i;  // drawn, in grey
            }
        }
    }
}

// Bars that rise or fall by five cents each, at a price and a volume.
std::vector<Analyse_Unit> trendBars(int count, float first, float step, std::int32_t volume) {
    std::vector<Analyse_Unit> bars;
    for (int k = 0; k < count; ++k) {
        Analyse_Unit b;
        b.date = 20260105;
        b.openp = first + step * static_cast<float>(k);
        b.closep = b.openp + step;
        b.highp = std::max(b.openp, b.closep) + 0.01f;
        b.lowp = std::min(b.openp, b.closep) - 0.01f;
        b.volumn = volume;
        b.amount = 1e6f;
        bars.push_back(b);
    }
    return bars;
}

// Whether a label shows its whole text: a field scrolls a text wider than itself, and its left edge
// then falls inside the text instead of before its first character.
bool showsWholeText(ui::TextField& field) {
    field.grab();
    const int middle = field.height() / 2;
    return field.cursorPositionAt({0, middle}) == 0 &&
           field.cursorPositionAt({field.width() - 1, middle}) == field.text().size();
}

// The axis labels and the legend with values much wider than their 47-point fields: each label shows a
// whole number (its sign included) or nothing, and an unused legend field covers no other.
TEST(DataFxtComponent, AxisLabelsShowWholeNumbersAndEmptyLegendFieldsCoverNothing) {
    constexpr std::int32_t kObv = 5, kCci = 15;
    const struct {
        const char* what;
        std::vector<Analyse_Unit> bars;
        std::int32_t zbIndex, dataPre, zsflag;
    } cases[] = {
        {"OBV falling to ten million below zero", trendBars(120, 30, -0.05f, 100000), kObv, 2, 0},
        {"OBV rising to sixty million, three decimals", trendBars(120, 3, 0.05f, 500000), kObv, 3, 0},
        {"OBV of an index in billions", trendBars(120, 3000, 5, 20000000), kObv, 2, 1},
        {"OBV around zero", trendBars(120, 30, -0.05f, 1000), kObv, 3, 0},
        {"three-decimal prices above a thousand", trendBars(120, 1234.5f, 0.05f, 100000), kCci, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFxtComponent chart({0, 0, 800, 600});
        SinHqInfo info = snapshot();
        info.dataPre = c.dataPre;
        info.zsflag = c.zsflag;
        chart.model().setFxtInfo(-1, c.zbIndex);
        chart.showAnalyse(c.bars, info);
        chart.setFrame({0, 0, 800, 600});
        render(chart);
        int shown = 0;
        for (std::size_t k = 0; k < KLineLayout::kAxisLabelCount; ++k) {
            ui::TextField& label = chart.axisLabel(k);
            const std::string text = label.stringValue();
            if (text.empty()) {
                continue;
            }
            ++shown;
            EXPECT_TRUE(showsWholeText(label)) << k << ": " << text;
        }
        EXPECT_GE(shown, 11) << "at most one label left out";
        // The indicator labels keep the sign of their values.
        const double top = chart.model().m_MaxZb(), bottom = chart.model().m_MinZb();
        for (int i = 0; i < 3; ++i) {
            const std::string text = chart.axisLabel(KLineLayout::kFirstIndicatorLabel + i).stringValue();
            const double v = top - (top - bottom) * i / 2;
            if (!text.empty() && std::fabs(v) >= 1) {
                EXPECT_EQ(text[0] == '-', v < 0) << text;
            }
        }

        for (std::size_t i = 0; i < DataFxtComponent::kLegendFieldCount; ++i) {
            if (!chart.legendField(i).stringValue().empty()) {
                continue;
            }
            const QRect empty = chart.legendField(i).geometry();
            for (std::size_t j = 0; j < DataFxtComponent::kLegendFieldCount; ++j) {
                if (j != i && !chart.legendField(j).stringValue().empty()) {
                    EXPECT_FALSE(empty.intersects(chart.legendField(j).geometry()))
                        << "empty field " << i << " over " << chart.legendField(j).stringValue();
                }
            }
        }
    }
}

// Every coordinate of a recorded drawing: finite and not negative.
void expectSaneDrawing(const std::vector<std::string>& calls, const std::string& what) {
    const std::regex number(R"(-?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?|nan|inf)");
    for (const std::string& call : calls) {
        if (call.rfind("stroke", 0) != 0 && call.rfind("fill", 0) != 0 && call.rfind("clip", 0) != 0) {
            continue;
        }
        if (call.rfind("strokeColor", 0) == 0 || call.rfind("fillColor", 0) == 0) {
            continue;
        }
        for (auto it = std::sregex_iterator(call.begin(), call.end(), number); it != std::sregex_iterator();
             ++it) {
            const std::string text = it->str();
            ASSERT_TRUE(text != "nan" && text != "inf") << what << ": " << call;
            ASSERT_GE(std::stod(text), 0) << what << ": " << call;
        }
    }
}

TEST(DataFxtComponent, NoNegativeOrNonFiniteCoordinateInExtremeWindows) {
    const struct {
        const char* what;
        double width, height;
        int bars, visible;
    } cases[] = {
        {"280 bars", 800, 600, 280, 0},
        {"1,000 bars on 750 points", 800, 600, 1000, 1000},
        {"a short pane", 800, 110, 280, 0},
        {"no height for plots", 800, 97, 280, 0},
        {"narrower than the axis strip", 40, 600, 280, 0},
    };
    for (const auto& c : cases) {
        DataFxtComponent chart({0, 0, c.width, c.height});
        chart.showAnalyse(fallingBars(c.bars), snapshot());
        if (c.visible > 0) {
            chart.model().setWindow(0, c.visible);
            chart.model().calDataEx();
            chart.model().calIt();
            chart.model().calZB();
        }
        // With the cross-hair on and every indicator.
        chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
        for (int zb = 0; zb < 21; ++zb) {
            chart.zbClickAction(zb);
            expectSaneDrawing(ui::recordDrawing(chart),
                              std::string(c.what) + ", indicator " + std::to_string(zb));
        }
    }
}

TEST(DataFxtComponent, AnEmptyChartRecordsFramesAndGridOnly) {
    DataFxtComponent chart({0, 0, 800, 600});
    const auto calls = ui::recordDrawing(chart);
    for (const std::string& call : calls) {
        if (call.rfind("strokeColor", 0) == 0) {
            EXPECT_EQ(call, "strokeColor calibrated 0.745098 0 0 1");
        }
    }
    EXPECT_EQ(chart.nameField().stringValue(), "");
}

struct Loaded : ::testing::Test {
    DataFxtComponent chart{{0, 0, 800, 600}};
    RecordingPage page;
    void load(int count, std::int32_t period = 4) {
        chart.setDelegate(&page);
        chart.model().resetForReload();
        chart.model().setFxtInfo(period, -1);
        chart.showAnalyse(kline_test::dayBars(count), snapshot());
    }
};

TEST_F(Loaded, PeriodKeysCycleWithWrap) {
    const struct {
        std::int32_t from;
        int code;
        std::int32_t to;
    } cases[] = {{6, ui::key::RightBracket, 0},
                 {0, ui::key::LeftBracket, 6},
                 {4, ui::key::F8, 5},
                 {2, ui::key::LeftBracket, 1}};
    for (const auto& c : cases) {
        load(280, c.from);
        const int before = page.changes;
        chart.dealKeyBoardEvent(key(c.code));
        EXPECT_EQ(chart.model().periodIndex(), c.to) << c.from;
        EXPECT_EQ(chart.model().m_ReadNum(), 0);
        EXPECT_EQ(page.changes, before + 1);
        EXPECT_EQ(chart.zqButton().indexOfSelectedItem(), c.to);
        // Until the new bars arrive the arrows are ignored, while a period key moves on once more
        // from the period just chosen.
        chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
        EXPECT_FALSE(chart.crossShown());
        chart.dealKeyBoardEvent(key(ui::key::RightBracket));
        EXPECT_EQ(page.changes, before + 2);
        EXPECT_EQ(chart.model().periodIndex(), (c.to + 1) % kPeriodCount);
        EXPECT_EQ(chart.zqButton().indexOfSelectedItem(), (c.to + 1) % kPeriodCount);
    }
}

TEST_F(Loaded, ArrowsAreIgnoredWhilePagingButPeriodKeysAct) {
    load(280);
    chart.model().setMoreFxtFlag(true);
    for (int code : {ui::key::LeftArrow, ui::key::RightArrow, ui::key::DownArrow, ui::key::UpArrow}) {
        chart.dealKeyBoardEvent(key(code));
    }
    EXPECT_FALSE(chart.crossShown());
    EXPECT_EQ(chart.model().m_DrawNum(), 50);
    chart.dealKeyBoardEvent(key(ui::key::RightBracket));
    EXPECT_EQ(page.changes, 1);
}

TEST_F(Loaded, LeftArrowShowsTheCrossThenMovesItAndPagesBackAtTheEdge) {
    load(280);
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    EXPECT_TRUE(chart.crossShown());
    EXPECT_TRUE(chart.detailView().isVisibleTo(&chart));
    EXPECT_EQ(chart.model().cursor(), 279);
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    EXPECT_EQ(chart.model().cursor(), 278);

    // On the window's first bar at 31 the window scrolls to 30 and older bars are asked for.
    chart.model().setWindow(31, 50);
    chart.model().setCursor(31);
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    EXPECT_EQ(chart.model().m_LeftNum(), 30);
    EXPECT_EQ(chart.model().cursor(), 30);
    EXPECT_EQ(page.pagings, 1);
}

TEST_F(Loaded, ArrowsStopAtBothEndsOfTheHistory) {
    load(60);
    chart.dealKeyBoardEvent(key(ui::key::RightArrow));
    ASSERT_EQ(chart.model().cursor(), 59);
    chart.dealKeyBoardEvent(key(ui::key::RightArrow));
    EXPECT_EQ(chart.model().cursor(), 59);
    chart.model().setWindow(0, 50);
    chart.model().setCursor(0);
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    EXPECT_EQ(chart.model().cursor(), 0);
    EXPECT_EQ(chart.model().m_LeftNum(), 0);
}

// The detail box measures a bar against the bar before it, never against the snapshot's previous
// close (today's); the oldest bar held has nothing to be measured against. Once the cross-hair goes,
// the legend shows again what it showed before it came.
TEST_F(Loaded, TheDetailBoxMeasuresEachBarAgainstTheOneBeforeIt) {
    load(40);  // closes 10 + k, each bar one either side of its close; the previous close is 11.8
    ASSERT_EQ(chart.model().m_LeftNum(), 0);
    const auto legend = [&] {
        ui::recordDrawing(chart);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < DataFxtComponent::kLegendFieldCount; ++i) {
            texts.push_back(chart.legendField(i).stringValue());
        }
        return texts;
    };
    const std::vector<std::string> before = legend();
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    ASSERT_TRUE(chart.crossShown());
    chart.model().setCursor(3);

    // (The snapshot has three price decimals.)
    const ui::Color red = ui::Color::calibrated(1, 0, 0), white = ui::Color::white();
    const struct {
        std::int32_t cursor;
        const char *change, *range;
        ui::Color colour;  // of the open, high and close and of the change
    } cases[] = {
        {2, "1.000(9.091%)", "2.000(18.182%)", red},
        {1, "1.000(10.000%)", "2.000(20.000%)", red},
        {0, "-", "2.000(-)", white},
    };
    for (const auto& c : cases) {
        chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
        ASSERT_EQ(chart.model().cursor(), c.cursor);
        ASSERT_TRUE(chart.detailView().rows());
        const auto& rows = *chart.detailView().rows();
        EXPECT_EQ(rows[7].value, c.change) << c.cursor;
        EXPECT_EQ(rows[8].value, c.range) << c.cursor;
        for (std::size_t k : {1, 2, 4, 7}) {
            EXPECT_EQ(rows[k].color, c.colour) << c.cursor << " row " << k;
        }
    }
    EXPECT_NE(legend(), before);

    chart.hideCross();
    EXPECT_EQ(chart.model().cursor(), 39);
    EXPECT_EQ(legend(), before);
}

TEST_F(Loaded, ZoomKeys) {
    const struct {
        const char* what;
        int count, code;
        std::int32_t left, visible;
        bool allData;
        std::int32_t newLeft, newVisible, pagings;
    } cases[] = {
        {"out near the oldest bar asks for more", 100, ui::key::DownArrow, 50, 50, false, 30, 70, 1},
        {"out with everything loaded", 100, ui::key::DownArrow, 50, 50, true, 30, 70, 0},
        {"in", 200, ui::key::UpArrow, 100, 30, false, 110, 20, 0},
        {"in at the fewest bars", 200, ui::key::UpArrow, 100, 20, false, 100, 20, 0},
    };
    for (const auto& c : cases) {
        page = {};
        load(c.count);
        chart.model().setWindow(c.left, c.visible);
        chart.model().calDataEx();
        chart.model().setIsAllData(c.allData);
        chart.dealKeyBoardEvent(key(c.code));
        EXPECT_EQ(chart.model().m_LeftNum(), c.newLeft) << c.what;
        EXPECT_EQ(chart.model().m_DrawNum(), c.newVisible) << c.what;
        EXPECT_EQ(page.pagings, c.pagings) << c.what;
    }
}

class MainView : public OperProcessDelegate {
public:
    MOCK_METHOD(std::int32_t, getHQCurrFunc, (), (override));
    MOCK_METHOD(std::int32_t, getTradeCurrFunc, (), (override));
    MOCK_METHOD(void, getHQProcess,
                (const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t), (override));
    MOCK_METHOD(void, getKeyBoardEvent, (const ui::KeyEvent&), (override));
    MOCK_METHOD(void, getTradeProcess,
                (const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                 const std::string&),
                (override));
    MOCK_METHOD(void, getTheTitleName, (const std::string&), (override));
    MOCK_METHOD(void, getTheGridType, (), (override));
    MOCK_METHOD(std::optional<StockInfo>, getNextStockInfo, (const std::string&, std::int32_t), (override));
    MOCK_METHOD(std::optional<StockInfo>, getPreStockInfo, (const std::string&, std::int32_t), (override));
    MOCK_METHOD(void, closeKeyBoard, (), (override));
    MOCK_METHOD(void, startReconnect, (), (override));
    MOCK_METHOD(bool, quoteLineDown, (), (override));
};

TEST_F(Loaded, DoubleClicksShowAndHideTheCrossAndSwitchChartsInTheAxisStrip) {
    load(280);
    const double y = 400;
    chart.mouseUp(click(100, y, 1));
    EXPECT_FALSE(chart.crossShown());
    chart.mouseDown(click(100, y, 2));
    chart.mouseUp(click(100, y, 2));
    EXPECT_TRUE(chart.crossShown());
    EXPECT_EQ(chart.model().cursor(), 230 + static_cast<std::int32_t>(100 / chart.model().dPer()));
    // The box sits on the side away from the cross-hair.
    EXPECT_EQ(chart.detailView().frame(), chart.layout().rightDetailRect);
    chart.mouseDown(click(100, y, 2));
    chart.mouseUp(click(100, y, 2));
    EXPECT_FALSE(chart.crossShown());
    EXPECT_FALSE(chart.detailView().isVisibleTo(&chart));
    // With the cross-hair in the right half, on the left.
    chart.mouseDown(click(700, y, 2));
    chart.mouseUp(click(700, y, 2));
    EXPECT_TRUE(chart.detailView().isVisibleTo(&chart));
    EXPECT_EQ(chart.detailView().frame(), chart.layout().leftDetailRect);
    chart.mouseDown(click(700, y, 2));
    chart.mouseUp(click(700, y, 2));
    EXPECT_FALSE(chart.crossShown());

    ::testing::StrictMock<MainView> main;
    chart.setOperProcessDelegate(&main);
    EXPECT_CALL(main, getHQProcess("", -1, 6010, -1, -1));
    chart.mouseUp(click(775, y, 2));
}

TEST_F(Loaded, PointerMovesTheCursorOnlyWhileTheCrossIsShown) {
    load(280);
    chart.mouseMoved(click(10, 400, 0));
    EXPECT_EQ(chart.model().cursor(), 279);
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    chart.mouseMoved(click(10, 400, 0));
    EXPECT_EQ(chart.model().cursor(), 230);
    EXPECT_EQ(chart.crossPoint().x, 10);
    // Past the bar area the pointer counts as the last column.
    chart.mouseMoved(click(790, 400, 0));
    EXPECT_EQ(chart.model().cursor(), 279);
}

TEST_F(Loaded, BackwardAdjustmentWarnsOnce) {
    ui::ScriptedAlertPresenter alerts;
    ui::installAlertPresenter(&alerts);
    load(280);
    chart.fqClickAction(2);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, DataFxtComponent::kBackwardAlert);
    EXPECT_EQ(page.changes, 1);
    chart.fqClickAction(2);
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(page.changes, 1);
    chart.fqClickAction(1);
    EXPECT_EQ(alerts.shown().size(), 1u);
    ui::installAlertPresenter(nullptr);
}

}  // namespace

namespace {

TEST_F(Loaded, TheCrossHairSitsOnTheCursorBarsCentreAndClose) {
    load(280);
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    const auto calls = ui::recordDrawing(chart);
    const KLineModel& m = chart.model();
    const double x = m.barCentre(278);
    const double y = m.getYPos(m.m_AnalyseData()[278].closep, 1);
    EXPECT_EQ(chart.crossPoint().x, x);
    EXPECT_EQ(chart.crossPoint().y, y);
    // White, 0.8 wide, its vertical line at the bar's centre.
    char start[64];
    std::snprintf(start, sizeof start, "strokeSegments %g ", x);
    bool found = false;
    for (std::size_t i = 4; i < calls.size(); ++i) {
        found |= calls[i].rfind(start, 0) == 0 && calls[i - 4] == "lineWidth 0.8" &&
                 calls[i - 2] == "strokeColor calibrated 1 1 1 1";
    }
    EXPECT_TRUE(found);
    // The legend follows the cursor; the detail box shows bar 278 after bar 277.
    ASSERT_TRUE(chart.detailView().analyseInfo());
    EXPECT_EQ(*chart.detailView().analyseInfo(), m.m_AnalyseData()[278]);
}

}  // namespace

namespace {

TEST_F(Loaded, ALiveSnapshotRebuildsTodaysBarUnlessTheBackwardAdjustmentIsShown) {
    load(280);
    const std::int32_t today = chart.model().m_AnalyseData().back().date;
    EXPECT_TRUE(chart.refreshAnalyse(snapshot(15, 16, 9), today, 10, 0));
    EXPECT_EQ(chart.model().m_AnalyseData().back().closep, 15);
    ui::recordDrawing(chart);
    EXPECT_EQ(chart.legendField(0).stringValue().rfind("MA5: ", 0), 0u);

    ui::ScriptedAlertPresenter alerts;
    ui::installAlertPresenter(&alerts);
    chart.fqClickAction(2);
    ui::installAlertPresenter(nullptr);
    chart.showAnalyse(kline_test::dayBars(280), snapshot());
    EXPECT_TRUE(chart.refreshAnalyse(snapshot(17, 18, 9), today, 10, 1));
    EXPECT_NE(chart.model().m_AnalyseData().back().closep, 17);
}

}  // namespace
