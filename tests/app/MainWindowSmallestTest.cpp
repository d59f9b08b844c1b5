// The main window's smallest size, with quotes alone and logged in: dragged down as small as it
// goes, it still shows the stock page's K-line and its whole quote panel (beside the trade panel
// once logged in) and the status bar's tip line whole with each of its connection tips; a point
// less in height cuts the page, and with quotes alone a point less in width cuts a tip.

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "platform/ui/Canvas.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/QuotesAloneWindow.h"
#include "views/kline/DataFxtComponent.h"
#include "views/quote/DataHqComponent.h"
#include "views/quote/EUZst.h"

namespace {

class MainWindowSmallest : public QuotesAloneWindow {
protected:
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EUBottom& bar() { return dynamic_cast<EUBottom&>(view().euBottom()->view()); }

    // Where a widget lies in the main view.
    QRect inView(QWidget& widget) { return {widget.mapTo(&view(), QPoint(0, 0)), widget.size()}; }

    // The stock page inside the main view and clear of the trade panel, with the K-line and the whole
    // quote panel inside the page.
    bool pageWhole() {
        const QRect all = view().rect();
        const QRect panel = view().tradeView() != nullptr ? inView(view().tradeView()->view()) : QRect();
        const QRect page = inView(zst());
        if (!all.contains(page) || page.intersects(panel)) {
            return false;
        }
        for (QWidget* part : std::vector<QWidget*>{&zst().hq(), &zst().fxt()}) {
            if (!page.contains(inView(*part))) {
                return false;
            }
        }
        return true;
    }
    // Each tip of the quote connection drawn whole within the bar, clear of the window's edge.
    std::vector<std::string> connectionTips() {
        std::vector<std::string> tips{EUBottom::kNotConnectedTip, EUBottom::kReconnectingTip,
                                      EUBottom::kClickReconnectTip};
        for (const TradeSite& site : *driver.hub().clientinfos()->localhqsites().tradesites()) {
            tips.push_back("行情主站_" + site.sname().value_or(""));
        }
        return tips;
    }
    bool tipsWhole() {
        const std::string shown = bar().tips();
        bool whole = true;
        for (const std::string& tip : connectionTips()) {
            bar().setTips(tip);
            whole = whole && bar().tipField->x() + ui::measureText(tip, 12).width <=
                                 bar().width() - EUBottom::kTipEndMargin;
        }
        bar().setTips(shown);
        return whole;
    }
};

TEST_F(MainWindowSmallest, ShowsTheStockPageAndEveryConnectionTipWhole) {
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "quotes alone");
        if (loggedIn) {
            ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
            ASSERT_NE(view().tradeView(), nullptr);
        }
        window().resize(1280, 800);
        AppDriver::settle();
        view().getHQProcess("600000", 1, EUMainView::kStockPage, 2, -1);
        ASSERT_TRUE(AppDriver::waitUntil(
            [&] { return zst().hq().showFlag() && !zst().fxt().model().m_AnalyseData().empty(); }));
        // As a drag of the window's corner goes, down to far too small.
        window().resize(600, 100);
        AppDriver::settle();
        const int width = view().width();
        const int height = view().height();
        EXPECT_EQ(height, view().minimumSizeHint().height());
        EXPECT_EQ(width, view().minimumSizeHint().width());
        EXPECT_GT(height, 100);
        EXPECT_TRUE(pageWhole());
        EXPECT_TRUE(tipsWhole());
        // The smallest, not any larger: a point lower cuts the page.
        view().OnScreenSizeChange(static_cast<float>(width), static_cast<float>(height - 1));
        EXPECT_FALSE(pageWhole());
        if (!loggedIn) {
            view().OnScreenSizeChange(static_cast<float>(width - 1), static_cast<float>(height));
            EXPECT_FALSE(tipsWhole());
        }
        view().OnScreenSizeChange(static_cast<float>(width), static_cast<float>(height));
    }
}

}  // namespace
