// The K-line chart of the stock page driven through the main view against the simulated broker: an
// indicator chosen through the keyboard wizard shows its values at once, the first bar of the history
// has no change to show, and period keys pressed while the server is slow each move the period once,
// the last one showing; the customer's zoom and scroll stay when the trade panel is shown or hidden;
// the newest bar shown stands at the chart's right end however wide the window and the zoom.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "views/kline/KLineDrawing.h"
#include "views/kline/KLinePeriod.h"
#include "views/quote/EUZst.h"

namespace {

class KLineChartLive : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    DataFxtComponent& chart() { return zst().fxt(); }

    void key(int keyCode, const std::string& characters) { pressKey(view(), keyCode, characters); }
    void type(const std::string& text) { typeKeys(view(), text); }
    // The chart has every answer it asked for, and bars.
    bool chartSettled() {
        return AppDriver::waitUntil([&] {
            return chart().waitingQuoteRequests() == 0 && zst().waitingQuoteRequests() == 0 &&
                   !chart().model().waitingForBars();
        });
    }
    // The stock's K-line, loaded.
    void openKLine(const std::string& code) {
        view().getHQProcess(code, 1, EUMainView::kStockPage, 2, -1);
        ASSERT_TRUE(chartSettled());
        ASSERT_EQ(chart().model().currInfo().gpcode, code);
    }
    std::vector<simbroker::QuoteRequestRecord> klineRequests() {
        std::vector<simbroker::QuoteRequestRecord> out;
        for (const auto& r : driver.quoteBroker().requests()) {
            if (r.command == 4617) {
                out.push_back(r);
            }
        }
        return out;
    }
    // The indicator title row as the chart shows it after a draw.
    std::vector<std::string> indicatorLegend() {
        ui::recordDrawing(chart());
        std::vector<std::string> texts;
        for (std::size_t i = 6; i < DataFxtComponent::kLegendFieldCount; ++i) {
            texts.push_back(chart().legendField(i).stringValue());
        }
        return texts;
    }

    AppDriver driver;
};

// Typing an indicator's name and Return draws that indicator's values at once, the same values that
// the pane's own menu shows, and not a flat line at zero.
TEST_F(KLineChartLive, AnIndicatorFromTheWizardShowsItsValuesAtOnce) {
    openKLine("600000");
    ASSERT_EQ(chart().model().periodIndex(), kDayPeriod);
    const std::size_t requests = driver.quoteBroker().requests().size();
    const struct {
        const char* typed;
        std::int32_t zbIndex;
        const char* firstLabel;
    } cases[] = {{"KDJ", 1, "K:"}, {"RSI", 2, "RSI1:"}, {"WR", 14, "WR1:"}, {"BOLL", 18, "BOLL:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        ASSERT_FALSE(view().euKey().m_keyData().empty());
        key(ui::key::Return, "\r");
        ASSERT_EQ(chart().model().zbIndex(), c.zbIndex);
        const std::vector<std::string> fromWizard = indicatorLegend();
        const float top = chart().model().m_MaxZb(), bottom = chart().model().m_MinZb();
        ASSERT_EQ(fromWizard[0].rfind(c.firstLabel, 0), 0u) << fromWizard[0];
        EXPECT_NE(fromWizard[0], std::string(c.firstLabel) + "0.00");
        EXPECT_GT(top, bottom);

        // The pane's menu: another indicator and back.
        chart().zbClickAction(c.zbIndex == 0 ? 1 : 0);
        chart().zbClickAction(c.zbIndex);
        EXPECT_EQ(indicatorLegend(), fromWizard);
        EXPECT_EQ(chart().model().m_MaxZb(), top);
        EXPECT_EQ(chart().model().m_MinZb(), bottom);
    }
    // The values come from the bars held: nothing was asked of the server.
    EXPECT_EQ(driver.quoteBroker().requests().size(), requests);
}

// Holding the left arrow on the day chart walks back through the pages of the history to its first
// bar: with no bar before it, its change and its range's percentage are unknown and no price rises or
// falls. After Esc the legend shows the newest bar of the window again, not the first bar.
TEST_F(KLineChartLive, TheFirstBarOfTheHistoryHasNoChangeAndEscGivesTheLegendBack) {
    openKLine("600000");
    ASSERT_EQ(chart().model().periodIndex(), kDayPeriod);
    const std::size_t loaded = chart().model().m_AnalyseData().size();
    for (int presses = 0; chart().model().cursor() > 0 || !chart().crossShown(); ++presses) {
        ASSERT_LT(presses, 5000);
        key(ui::key::LeftArrow, "\xef\x9c\x82");
        ASSERT_TRUE(chartSettled());
    }
    const KLineModel& model = chart().model();
    ASSERT_GT(model.m_AnalyseData().size(), loaded) << "older pages were loaded";
    ASSERT_TRUE(model.isAllData());
    ASSERT_EQ(model.m_LeftNum(), 0);
    const Analyse_Unit& first = model.m_AnalyseData().front();
    const auto& rows = *chart().detailView().rows();
    EXPECT_EQ(rows[0].value, DataFxtDetailComponent::getDateFromMinute(first.date, 1));
    EXPECT_EQ(rows[7].value, "-");
    EXPECT_EQ(rows[8].value, formatPrice(first.highp - first.lowp, model.currInfo().dataPre) + "(-)");
    for (std::size_t k : {1, 2, 3, 4, 7}) {
        EXPECT_EQ(rows[k].color, ui::Color::white()) << k;
    }

    // The legend of the window's newest bar, from the cross-hair on it.
    const std::int32_t newest = model.m_LeftNum() + model.m_DrawNum() - 1;
    const auto legend = [&] {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < DataFxtComponent::kLegendFieldCount; ++i) {
            texts.push_back(chart().legendField(i).stringValue());
        }
        return texts;
    };
    while (model.cursor() < newest) {
        key(ui::key::RightArrow, "\xef\x9c\x83");
    }
    const std::vector<std::string> newestLegend = legend();
    while (model.cursor() > 0) {
        key(ui::key::LeftArrow, "\xef\x9c\x82");
    }
    ASSERT_EQ(model.m_LeftNum(), 0);
    ASSERT_NE(legend(), newestLegend);

    key(ui::key::Escape, "\x1b");
    EXPECT_FALSE(chart().crossShown());
    EXPECT_EQ(model.cursor(), newest);
    EXPECT_EQ(legend(), newestLegend);
    ui::recordDrawing(chart());
    EXPECT_EQ(legend(), newestLegend);
}

// The bytes of a 4617 request: its code, flags and period.
std::string requestCode(const simbroker::QuoteRequestRecord& r) {
    return r.payload.size() < 10 ? std::string() : std::string(r.payload.begin() + 4, r.payload.begin() + 10);
}
std::int32_t requestPeriod(const simbroker::QuoteRequestRecord& r) {
    return r.payload.size() < 12 ? -1 : static_cast<std::int32_t>(r.payload[10] | r.payload[11] << 8);
}
std::int32_t requestFlags(const simbroker::QuoteRequestRecord& r) {
    const auto& p = r.payload;
    return p.size() < 22 ? -1 : static_cast<std::int32_t>(p[18] | p[19] << 8 | p[20] << 16 | p[21] << 24);
}

// With a slow server each F8 moves the period once from the last one chosen, whether the chart shows
// bars or its stock's load is still on the way; the page then shows the last period chosen, with the
// bars and title of that period.
TEST_F(KLineChartLive, PeriodKeysUnderASlowServerEachMoveThePeriodOnce) {
    const struct {
        const char* what;
        const char* shown;    // the stock whose chart is shown
        const char* opening;  // a stock opened just before the keys, its load still on the way
        int presses;
    } cases[] = {
        {"three F8 from the day chart", "600036", nullptr, 3},
        {"one F8 while another stock's load waits", "600036", "600000", 1},
        {"two F8 while the same stock's reload waits", "600000", "600000", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openKLine(c.shown);
        const std::int32_t period = (chart().model().periodIndex() + c.presses) % kPeriodCount;
        const std::string code = c.opening != nullptr ? c.opening : c.shown;
        driver.quoteBroker().setDelayMs(1500);
        if (c.opening != nullptr) {
            view().getHQProcess(c.opening, 1, EUMainView::kStockPage, 2, -1);
        }
        const std::size_t before = klineRequests().size();
        for (int i = 0; i < c.presses; ++i) {
            key(ui::key::F8, "\xef\x9c\x8b");
        }
        EXPECT_EQ(chart().zqButton().indexOfSelectedItem(), period);
        ASSERT_TRUE(chartSettled());
        driver.quoteBroker().setDelayMs(0);

        const SinHqInfo& info = chart().model().currInfo();
        EXPECT_EQ(info.gpcode, code);
        EXPECT_EQ(chart().model().periodIndex(), period);
        EXPECT_EQ(chart().zqButton().indexOfSelectedItem(), period);
        ui::recordDrawing(chart());
        EXPECT_EQ(chart().nameField().stringValue(), chartTitle(info.gpname, period));
        EXPECT_EQ(zst().hq().currInfo().gpcode, code);
        // The last request asked for that period; a stock whose load was not taken yet is asked for
        // whole, with its snapshot.
        const auto sent = klineRequests();
        ASSERT_GT(sent.size(), before);
        EXPECT_EQ(requestPeriod(sent.back()), period);
        EXPECT_EQ(requestCode(sent.back()), code);
        EXPECT_EQ(requestFlags(sent.back()), c.opening != nullptr ? 13 : 4);
        // Minute bars carry their time of day, day bars none.
        const Analyse_Unit& newest = chart().model().m_AnalyseData().back();
        EXPECT_EQ(newest.time != 0, isMinutePeriod(period)) << newest.time;
    }
}

// The customer's zoom (and scroll back) on the K-line stays while F2 hides and shows the trade panel
// beside the page: the page's height changes, the chart's window over the bars does not, and the
// tick list fills the taller page.
TEST_F(KLineChartLive, ShowingOrHidingTheTradePanelKeepsTheZoomAndScroll) {
    ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
    ASSERT_TRUE(view().tradeShowFlag());
    const struct {
        const char* what;
        int zoomsIn;
        int stepsLeft;  // cross-hair steps to the left, past the window's first bar
    } cases[] = {{"zoomed in four times", 4, 0}, {"zoomed in once, scrolled back", 1, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openKLine("600000");
        const KLineModel& model = chart().model();
        const std::int32_t firstZoom = model.m_DrawNum();
        for (int i = 0; i < c.zoomsIn; ++i) {
            key(ui::key::UpArrow, "\xef\x9c\x80");
        }
        for (int i = 0; i < c.stepsLeft; ++i) {
            key(ui::key::LeftArrow, "\xef\x9c\x82");
        }
        if (chart().crossShown()) {
            key(ui::key::Escape, "\x1b");
        }
        ASSERT_TRUE(chartSettled());
        ASSERT_LT(model.m_DrawNum(), firstZoom);
        const std::int32_t drawNum = model.m_DrawNum(), fromNewest = model.m_ReadNum() - model.m_LeftNum();
        ASSERT_EQ(fromNewest > drawNum, c.stepsLeft > 0);
        const float pitch = model.dPer();
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(shown ? "shown again" : "hidden");
            const double height = zst().frame().height;
            key(ui::key::F2, "\xef\x9c\x85");
            ASSERT_EQ(view().tradeShowFlag(), shown);
            ASSERT_NE(zst().frame().height, height);
            ASSERT_TRUE(chartSettled());
            EXPECT_EQ(model.m_DrawNum(), drawNum);
            EXPECT_EQ(model.m_ReadNum() - model.m_LeftNum(), fromNewest);
            EXPECT_EQ(model.dPer(), pitch);
            EXPECT_EQ(model.currInfo().gpcode, "600000");
            EXPECT_EQ(zst().tick().myTableView().numberOfRows(),
                      std::min<std::int32_t>(zst().tick().showNum(),
                                             static_cast<std::int32_t>(zst().tick().m_tickData().size())));
            EXPECT_GE(static_cast<std::int32_t>(zst().tick().m_tickData().size()), zst().tick().showNum());
        }
    }
}

// The newest bar of the customer's window stands at the bar area's right end, at the smallest window
// and at 3840 wide, as loaded, zoomed in or out and scrolled back: the pitch follows the width. A
// resize keeps the window over the bars as the customer left it.
TEST_F(KLineChartLive, TheNewestBarShownStandsAtTheRightEndAtEveryWidthAndZoom) {
    const struct { int width, height; } windows[] = {{1600, 1000}, {3840, 2160}, {969, 760}, {2560, 1440}};
    const struct {
        const char* what;
        int zoomsIn, zoomsOut, stepsLeft;
        std::int32_t visible;
    } zooms[] = {{"as loaded", 0, 0, 0, 50},
                 {"zoomed in once", 1, 0, 0, 30},
                 {"zoomed in to the fewest bars", 2, 0, 0, 20},
                 {"zoomed out", 0, 1, 0, 70},
                 {"zoomed in, scrolled back", 2, 0, 30, 20}};
    ui::Window& window = driver.app().myWindowsController()->window();
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.what);
        window.resize(windows[0].width, windows[0].height);
        AppDriver::settle();
        openKLine("600000");
        for (int i = 0; i < z.zoomsIn; ++i) {
            key(ui::key::UpArrow, "\xef\x9c\x80");
        }
        for (int i = 0; i < z.zoomsOut; ++i) {
            key(ui::key::DownArrow, "\xef\x9c\x81");
        }
        for (int i = 0; i < z.stepsLeft; ++i) {
            key(ui::key::LeftArrow, "\xef\x9c\x82");
        }
        if (chart().crossShown()) {
            key(ui::key::Escape, "\x1b");
        }
        ASSERT_TRUE(chartSettled());
        const KLineModel& model = chart().model();
        const std::int32_t drawNum = model.m_DrawNum(), fromNewest = model.m_ReadNum() - model.m_LeftNum();
        ASSERT_EQ(fromNewest > drawNum, z.stepsLeft > 0);
        ASSERT_EQ(drawNum, z.visible);
        for (const auto& w : windows) {
            SCOPED_TRACE(std::to_string(w.width) + " wide");
            window.resize(w.width, w.height);
            AppDriver::settle();
            ASSERT_TRUE(chartSettled());
            EXPECT_EQ(model.m_DrawNum(), drawNum);
            EXPECT_EQ(model.m_ReadNum() - model.m_LeftNum(), fromNewest);
            // Every bar of the window has a volume bar; the rightmost is the newest shown.
            const KLineLayout& layout = chart().layout();
            const KLineScene volumes = volumeScene(model, layout);
            double left = layout.volRect.x + layout.volRect.width, right = layout.volRect.x;
            std::size_t bars = 0;
            for (const KLineShape& shape : volumes.shapes) {
                if (shape.kind != KLineShape::Kind::StrokeRects) {
                    continue;
                }
                for (const ui::Rect& r : shape.rects) {
                    left = std::min(left, r.x);
                    right = std::max(right, r.x + r.width);
                    ++bars;
                }
            }
            ASSERT_EQ(bars, static_cast<std::size_t>(drawNum));
            const double areaRight = layout.volRect.x + layout.drawWidth;
            EXPECT_NEAR(left, layout.volRect.x, 0.5);
            // Only the gap after the newest body is left, the same gap as between two bodies.
            EXPECT_LE(right, areaRight + 0.5);
            EXPECT_NEAR(areaRight - right, model.m_dDistance(), 0.5) << model.dPer() << " pitch";
        }
    }
}

}  // namespace
