// The K-line chart on the single-stock page against the simulated broker: the chart's feed sends every
// K-line request, exactly one per action, the page shows the snapshot and ticks that come with them,
// and a reply that a newer load or a switch of chart overtook is dropped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "PageHost.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "views/kline/KLinePeriod.h"
#include "views/quote/EUZst.h"

namespace page_test {
namespace {

// A 16-bit field of a 4617 request.
std::int32_t field16(const simbroker::QuoteRequestRecord& r, std::size_t at) {
    return r.payload.size() < at + 2 ? -1 : static_cast<std::int32_t>(r.payload[at] | r.payload[at + 1] << 8);
}

class KLineOnPage : public StockPageHost {
protected:
    // Runs the main loop until the page and the chart have their answers.
    void settle() {
        ASSERT_TRUE(waitFor(
            [this] { return page->waitingQuoteRequests() == 0 && page->fxt().waitingQuoteRequests() == 0; }));
        ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    }
};

struct Action {
    const char* what;
    std::function<void(EUZst&)> act;
    std::int32_t flags;
    std::int32_t period, startxh, wParam;  // -1: not checked
    bool titles;                           // an information-title request follows
};

// Each action of the user or of the main view's refresh loop sends exactly one 4617, with the fields
// that the chart's state gives.
TEST_F(KLineOnPage, EveryActionSendsExactlyOneRequest) {
    ui::ScriptedAlertPresenter quiet;
    ui::installAlertPresenter(&quiet);
    const simbroker::SimStock s = stocks(0).at(7);
    page->getHqData(s.code, s.setcode, false);
    settle();
    ASSERT_EQ(requestsOf(4617).size(), 1u);

    const std::vector<Action> actions{
        {"F5 to the K-line: a load with bars", [](EUZst& p) { p.dealKeyBoardEvent(key(ui::key::F5)); }, 13,
         kDayPeriod, 0, 0, true},
        {"zooming out near the oldest bar: older bars",
         [](EUZst& p) {
             p.fxt().model().setWindow(35, 50);
             p.fxt().model().calDataEx();
             p.dealKeyBoardEvent(key(ui::key::DownArrow));
         },
         4, kDayPeriod, 280, 0, false},
        {"[ : the period before", [](EUZst& p) { p.dealKeyBoardEvent(key(ui::key::LeftBracket)); }, 4,
         kDayPeriod - 1, 0, 0, false},
        {"the forward adjustment", [](EUZst& p) { p.fxt().fqClickAction(1); }, 4, kDayPeriod - 1, 0, 1,
         false},
        {"the refresh loop: snapshot and ticks", [](EUZst& p) { p.getRefreshData(); }, 9, kDayPeriod - 1, -1,
         -1, false},
        {"a reload asked by the main view",
         [](EUZst& p) {
             p.setReloadFlag(true);
             p.getRefreshData();
         },
         13, kDayPeriod - 1, 0, 1, true},
        {"Return to the minute chart: a load with minutes",
         [](EUZst& p) { p.dealKeyBoardEvent(key(ui::key::Return)); }, 11, -1, -1, -1, true},
        {"the refresh loop on the minute chart", [](EUZst& p) { p.getRefreshData(); }, 9, -1, -1, -1, false},
    };
    for (const Action& a : actions) {
        const std::size_t sent = requestsOf(4617).size(), titles = requestsOf(4630).size();
        a.act(*page);
        settle();
        const auto all = requestsOf(4617);
        ASSERT_EQ(all.size(), sent + 1) << a.what;
        const auto& r = all.back();
        EXPECT_EQ(combFlags(r), a.flags) << a.what;
        EXPECT_EQ(combCode(r), s.code) << a.what;
        if (a.period >= 0) {
            EXPECT_EQ(field16(r, 10), a.period) << a.what;
        }
        if (a.startxh >= 0) {
            EXPECT_EQ(field16(r, 14), a.startxh) << a.what;
        }
        if (a.wParam >= 0) {
            EXPECT_EQ(field16(r, 26), a.wParam) << a.what;
        }
        EXPECT_EQ(requestsOf(4630).size(), titles + (a.titles ? 1 : 0)) << a.what;
        if (page->showFlag() == 2) {
            EXPECT_FALSE(page->fxt().model().m_AnalyseData().empty()) << a.what;
        }
    }
    // The chart's load and refresh brought the page its snapshot and ticks.
    EXPECT_EQ(page->hq().currInfo().gpcode, s.code);
    EXPECT_EQ(page->tick().numberOfRows(page->tick().myTableView()), 11);
    ui::installAlertPresenter(nullptr);
}

// On the day chart the legend's volume of today's bar reads as the quote panel's day volume: an
// index's in the panel's 总成交量 unit, a stock's in the lots of its 总量.
TEST_F(KLineOnPage, TheLegendsVolumeOfTodayReadsAsTheQuotePanelsDayVolume) {
    const auto shanghai = market.market(1);
    const auto index =
        std::find_if(shanghai.begin(), shanghai.end(), [](auto& s) { return s.code == "999999"; });
    ASSERT_NE(index, shanghai.end());
    for (const simbroker::SimStock& s : {*index, stocks(1).at(5)}) {
        SCOPED_TRACE(s.code);
        page->getHqData(s.code, s.setcode, false);
        settle();
        if (page->showFlag() != 2) {
            page->dealKeyBoardEvent(key(ui::key::F5));
            settle();
        }
        DataFxtComponent& chart = page->fxt();
        ASSERT_EQ(chart.model().periodIndex(), kDayPeriod);
        ASSERT_FALSE(chart.model().m_AnalyseData().empty());
        ui::recordDrawing(chart);
        const std::string legend = chart.legendField(3).stringValue();
        ASSERT_EQ(legend.rfind("VOL:", 0), 0u) << legend;
        const double volume = std::stod(legend.substr(4));
        // The panel shows the snapshot's volume (an index's as 总成交量, a stock's as 总量), a float.
        const SinHqInfo& shown = page->hq().currInfo();
        ASSERT_GT(shown.volume, 0);
        EXPECT_NEAR(volume, shown.volume, shown.volume * 1e-6);
        if (shown.zsflag != 0) {
            DataHqComponent& hq = page->hq();
            EXPECT_EQ(hq.objectValue(hq.myTableViewforZS(), "zsname", 10), "总成交量");
            EXPECT_EQ(hq.objectValue(hq.myTableViewforZS(), "zsprice", 10),
                      DataHqComponent::turnoverText(shown.volume));
        }
    }
}

// After a choice from the indicator or the period pop-up with the mouse, the keys still reach the
// chart: the first left arrow shows the cross-hair.
TEST_F(KLineOnPage, APopUpChoiceLeavesTheKeysWithTheChart) {
    mainView.passKeyOn = [this](const ui::KeyEvent& e) { page->dealKeyBoardEvent(e); };
    page->show();
    page->activateWindow();
    // The bound only catches a hang: activation comes as soon as the loop runs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), 120000));
    const simbroker::SimStock s = stocks(0).at(5);
    page->getHqData(s.code, s.setcode, false);
    settle();
    page->dealKeyBoardEvent(key(ui::key::F5));
    settle();
    ASSERT_EQ(page->showFlag(), 2);
    DataFxtComponent& chart = page->fxt();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_EQ(QApplication::focusWidget(), &chart);

    const struct {
        const char* what;
        ui::PopUpButton* button;
        const char* entry;
    } cases[] = {{"indicator", &chart.zbButton(), "KDJ"}, {"period", &chart.zqButton(), "周线"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chart.hideCross();
        // The pop-up's menu runs while the button is pressed: the entry is chosen from inside it.
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == QString::fromUtf8(c.entry)) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    chosen = true;
                }
            }
        });
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(chosen);
        settle();
        EXPECT_EQ(c.button->text().toStdString(), c.entry);
        // The window's focus widget: the one that has the keys while the window is the key window.
        QWidget* focus = page->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == &chart || focus == page.get()) << focus->metaObject()->className();
        QTest::keyClick(focus, Qt::Key_Left);
        EXPECT_TRUE(chart.crossShown());
    }
    page->hide();
}

// The user moves on while the chart's load is on its way: each stock is named as it is asked for, and
// only the last one's answer reaches the title, the panel and the chart; one information-title
// request follows.
TEST_F(KLineOnPage, ALoadOvertakenByAnotherStockIsDropped) {
    const auto list = stocks(0);
    const simbroker::SimStock& first = list.at(1);
    const simbroker::SimStock& last = list.at(6);
    page->setSwitchInfo(2);
    listener.holdReplies(true);
    page->getHqData(first.code, first.setcode, false);
    ASSERT_TRUE(waitForRequests(4617, 1));
    page->getHqData(last.code, last.setcode, false);
    // (The connection sends the next request once the one in flight is answered.)
    listener.holdReplies(false);
    settle();

    EXPECT_EQ(requestsOf(4617).size(), 2u);
    EXPECT_EQ(combCode(requestsOf(4617).front()), first.code);  // answered, late
    EXPECT_EQ(mainView.titles, (std::vector<std::string>{first.code, last.code, last.name}));
    EXPECT_EQ(page->gpname(), last.name);
    EXPECT_EQ(page->hq().currInfo().gpcode, last.code);
    EXPECT_EQ(page->fxt().model().currInfo().gpcode, last.code);
    EXPECT_EQ(page->fxt().model().m_AnalyseData().size(), 280u);
    EXPECT_EQ(requestsOf(4630).size(), 1u);
}

// A reply of one chart that arrives after the user switched to the other is dropped: the chart shown
// takes only its own load, and one information-title request follows.
TEST_F(KLineOnPage, AReplyOfTheChartLeftIsDropped) {
    const simbroker::SimStock s = stocks(1).at(4);
    for (const std::int32_t from : {2, 1}) {
        SCOPED_TRACE(from == 2 ? "K-line to minutes" : "minutes to K-line");
        page->setSwitchInfo(from);
        page->getHqData(s.code, s.setcode, true);
        settle();
        const std::size_t titles = requestsOf(4630).size();
        const std::size_t sent = requestsOf(4617).size();

        listener.holdReplies(true);
        page->getRefreshData();
        ASSERT_TRUE(waitForRequests(4617, sent + 1));
        page->dealKeyBoardEvent(key(ui::key::F5));
        listener.holdReplies(false);
        settle();

        EXPECT_EQ(requestsOf(4617).size(), sent + 2);
        EXPECT_EQ(requestsOf(4630).size(), titles + 1);
        EXPECT_EQ(page->showFlag(), from == 2 ? 1 : 2);
        if (from == 2) {
            EXPECT_FALSE(page->zst().m_MinuteData().empty());
        } else {
            EXPECT_EQ(page->fxt().model().m_AnalyseData().size(), 280u);
        }
    }
}

// The K-line's load, still on its way when the user returns to the minute chart, never shows: only the
// minute chart's load is taken and followed by the information titles.
TEST_F(KLineOnPage, TheKLineLoadLeftForTheMinuteChartNeverShows) {
    const simbroker::SimStock s = stocks(0).at(9);
    page->getHqData(s.code, s.setcode, false);
    settle();
    const std::size_t titles = requestsOf(4630).size();
    listener.holdReplies(true);
    page->dealKeyBoardEvent(key(ui::key::F5));  // the K-line's load
    ASSERT_TRUE(waitForRequests(4617, 2));
    page->dealKeyBoardEvent(key(ui::key::Return));  // back to the minutes before it came
    listener.holdReplies(false);
    settle();
    EXPECT_EQ(page->showFlag(), 1);
    EXPECT_FALSE(page->fxt().model().dataFlag());
    EXPECT_EQ(requestsOf(4630).size(), titles + 1);
}

}  // namespace
}  // namespace page_test
