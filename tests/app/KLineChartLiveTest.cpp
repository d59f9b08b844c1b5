// The K-line chart of the stock page driven through the main view against the simulated broker: an
// indicator chosen through the keyboard wizard shows its values at once, and the first bar of the
// history has no change to show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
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

    void key(int keyCode, const std::string& characters) {
        ui::KeyEvent event;
        event.keyCode = keyCode;
        event.characters = characters;
        view().getKeyBoardEvent(event);
    }
    void type(const std::string& text) {
        for (char c : text) {
            key(c >= 'A' ? ui::key::A : ui::key::Digit1, std::string(1, c));
        }
    }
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

}  // namespace
