// The money lines of 资金股份 as drawn (the recorded canvas): at 1024 the line fits its place with
// every figure whole, the lines of the currencies share one font size, and the main window cannot be
// made narrower than the width at which every line (and the panel's strip of buttons) reads whole.
// The bars of the cancel and positions pages keep their 刷新 button whole at any width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Canvas.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/QuotesAloneWindow.h"
#include "tests/app/TradeTree.h"
#include "tests/support/RunMainLoop.h"
#include "views/trade/ETradeBodyView.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"

namespace {

struct DrawnText {
    std::string text;
    double width = 0;
    double fontSize = 0;
};

// The texts of a recorded drawing: `drawText "<text>" x y w h, size, colour, alignment`.
std::vector<DrawnText> drawnTexts(const std::vector<std::string>& calls) {
    std::vector<DrawnText> texts;
    for (const std::string& call : calls) {
        if (!call.starts_with("drawText \"")) {
            continue;
        }
        const std::size_t close = call.rfind("\" ");
        DrawnText t;
        t.text = call.substr(10, close - 10);
        const char* rest = call.c_str() + close + 2;
        char* end = nullptr;
        std::strtod(rest, &end);                  // x
        std::strtod(end, &end);                   // y
        t.width = std::strtod(end, &end);         // width
        std::strtod(end, &end);                   // height
        t.fontSize = std::strtod(end + 1, &end);  // after the comma
        texts.push_back(t);
    }
    return texts;
}

// The figures of a funds line: what follows each ':' up to the two blanks that end it.
std::vector<std::string> figuresOf(const std::string& line) {
    std::vector<std::string> figures;
    for (std::size_t at = line.find(':'); at != std::string::npos; at = line.find(':', at + 1)) {
        const std::size_t end = line.find("  ", at);
        const std::string figure =
            line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (!figure.empty() && figure.front() != ' ') {
            figures.push_back(figure);
        }
    }
    return figures;
}

// True when every view from `control` up to its window shows the whole of it and `margin` around it.
bool shownWhole(const QWidget& control, int margin) {
    const QRect own = control.rect().adjusted(-margin, -margin, margin, margin);
    for (const QWidget* above = control.parentWidget(); above != nullptr; above = above->parentWidget()) {
        const QRect there(control.mapTo(above, own.topLeft()), own.size());
        if (!above->rect().contains(there)) {
            return false;
        }
        if (above->isWindow()) {
            return true;
        }
    }
    return false;
}

class MoneyLineWidth : public QuotesAloneWindow {
protected:
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }

    // 880012 logged in and 资金股份 shown, with every figure of its money lines told by the broker.
    ETradeFuncBarView& showFunds() {
        EXPECT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
        auto& panel = this->panel();
        EXPECT_TRUE(clickTradeNode(panel, "查询", "资金股份"));
        auto& grid = dynamic_cast<ETradeUserInfoView&>(*panel.bodyView().userInfo());
        FundsLineView& line = grid.barView().rmbInfoLabel();
        EXPECT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return grid.waitingTradeRequests() == 0 &&
                       line.stringValue().find("--") == std::string::npos &&
                       line.stringValue().find("盈亏:") != std::string::npos;
            },
            120))
            << line.stringValue();
        return grid.barView();
    }
};

TEST_F(MoneyLineWidth, AtTheSmallestWindowEveryFigureIsDrawnWhole) {
    view().OnScreenSizeChange(1024.0f, 680.0f);
    FundsLineView& line = showFunds().rmbInfoLabel();
    const std::string whole = line.stringValue();
    const std::vector<std::string> figures = figuresOf(whole);
    ASSERT_EQ(figures.size(), 6u) << whole;
    ASSERT_TRUE(ETradeFuncBarView::placed(line));
    // The place is narrower than the whole line in the full size: the case where it was cut.
    ASSERT_GT(ui::measureText(whole, FundsLineView::kLargestFontSize).width, line.width()) << whole;

    const std::vector<DrawnText> drawn = drawnTexts(ui::recordDrawing(line));
    ASSERT_EQ(drawn.size(), 1u);
    const DrawnText& shown = drawn[0];
    EXPECT_EQ(shown.width, line.width());
    EXPECT_LE(ui::measureText(shown.text, shown.fontSize).width, shown.width) << shown.text;
    std::size_t at = 0;
    for (const std::string& figure : figures) {
        const std::size_t found = shown.text.find(figure, at);
        ASSERT_NE(found, std::string::npos) << figure << " in " << shown.text;
        at = found + figure.size();
        EXPECT_TRUE(at == shown.text.size() || shown.text.compare(at, 2, "  ") == 0) << shown.text;
    }
}

// The lines of the currencies read alike: one font size for all, that of the line that needs the
// smallest, rather than a smaller one for the longest line alone.
TEST_F(MoneyLineWidth, EveryCurrencysLineIsDrawnInTheSameFontSize) {
    ETradeFuncBarView& bar = showFunds();
    // Down to the smallest window the panel allows.
    for (const int width : {1280, 1024, window().minimumWidth()}) {
        window().resize(width, window().height());
        AppDriver::settle();
        ASSERT_EQ(window().width(), width);
        std::vector<double> sizes;
        std::string lines;
        for (FundsLineView* line : {&bar.rmbInfoLabel(), &bar.myInfoLabel(), &bar.gbInfoLabel()}) {
            if (!ETradeFuncBarView::placed(*line)) {
                continue;
            }
            const std::vector<DrawnText> drawn = drawnTexts(ui::recordDrawing(*line));
            ASSERT_EQ(drawn.size(), 1u);
            sizes.push_back(drawn[0].fontSize);
            lines += "\n" + drawn[0].text + " (" + std::to_string(drawn[0].fontSize) + ")";
        }
        // 880012 holds money in the three currencies.
        ASSERT_EQ(sizes.size(), 3u) << lines;
        EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [&](double size) { return size == sizes[0]; }))
            << "at " << width << ":" << lines;
    }
}

// The cancel page's and the positions page's 刷新 sits at their bar's right end, whole inside the
// window, as far in from its edge as the panel's strip keeps its buttons (退出 above), and on the
// cancel page apart from 撤单 by the strip's gap between buttons; at any width and after the window is
// resized under the page.
TEST_F(MoneyLineWidth, TheRefreshButtonOfTheCancelAndPositionsPagesIsWhole) {
    ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
    auto& body = panel().bodyView();
    const struct {
        const char* name;
        ui::Button* ETradeMainView::*button;
        ETradeFuncBarView& (*bar)(ETradeBodyView&);
    } pages[] = {
        {"撤单", &ETradeMainView::cancelButton,
         [](ETradeBodyView& b) -> ETradeFuncBarView& {
             return dynamic_cast<ETradeWTCancelView&>(*b.wtCancel()).barView();
         }},
        {"持仓", &ETradeMainView::chicangButton,
         [](ETradeBodyView& b) -> ETradeFuncBarView& {
             return dynamic_cast<ETradeUserInfoView&>(*b.userInfo()).barView();
         }},
    };
    // As the bar's buttons keep from its top and bottom.
    constexpr int kButtonMargin = 2;
    // Each page shown at each width, and the window resized under the page on show.
    for (const auto& page : pages) {
        for (const int width : {1024, 1600, 1280, 1600}) {
            for (const bool resizedUnder : {false, true}) {
                if (!resizedUnder) {
                    window().resize(width, window().height());
                    AppDriver::settle();
                }
                AppDriver::click(panel().*page.button);
                ASSERT_TRUE(settleTradePages(driver, panel()));
                if (resizedUnder) {
                    window().resize(width - 1, window().height());
                    window().resize(width, window().height());
                    AppDriver::settle();
                }
                ASSERT_EQ(window().width(), width);
                ui::Button& refresh = page.bar(body).refreshButton();
                ASSERT_TRUE(ETradeFuncBarView::placed(refresh)) << page.name << " at " << width;
                EXPECT_TRUE(shownWhole(refresh, kButtonMargin))
                    << page.name << " at " << width << ": 刷新 at " << refresh.mapTo(&window(), QPoint(0, 0)).x()
                    << "," << refresh.mapTo(&window(), QPoint(0, 0)).y() << ", " << refresh.width() << " x "
                    << refresh.height() << ", in a window " << window().width() << " wide";
                const auto right = [&](QWidget& w) { return w.mapTo(&window(), QPoint(w.width(), 0)).x(); };
                const auto left = [&](QWidget& w) { return w.mapTo(&window(), QPoint(0, 0)).x(); };
                EXPECT_EQ(right(refresh), right(*panel().closeButton)) << page.name << " at " << width;
                ui::Button& cancel = page.bar(body).chedanButton();
                ASSERT_EQ(ETradeFuncBarView::placed(cancel), std::string(page.name) == "撤单");
                if (ETradeFuncBarView::placed(cancel)) {
                    const int stripGap = left(*panel().dealButton) - right(*panel().cancelButton);
                    EXPECT_EQ(left(refresh) - right(cancel), stripGap) << page.name << " at " << width;
                }
            }
        }
    }
}

// The main window cannot be made narrower than the width at which every line of the trade panel
// reads whole: each money line it shows (every caption and figure, in the smallest font) and the
// strip with all its buttons. A resize to 700 stops there, and one point less loses something.
TEST_F(MoneyLineWidth, TheWindowKeepsEveryMoneyLineAndButtonWhole) {
    ETradeFuncBarView& bar = showFunds();
    AppDriver::settle();
    std::vector<FundsLineView*> lines;
    for (FundsLineView* line : {&bar.rmbInfoLabel(), &bar.myInfoLabel(), &bar.gbInfoLabel()}) {
        if (ETradeFuncBarView::placed(*line)) {
            lines.push_back(line);
        }
    }
    ASSERT_FALSE(lines.empty());
    auto& panel = dynamic_cast<ETradeMainView&>(view().tradeView()->view());
    const std::vector<QWidget*> rightButtons{panel.lockButton, panel.minButton, panel.changeSizeButton,
                                             panel.closeButton};
    const auto drawnWhole = [](FundsLineView& line) {
        const std::vector<DrawnText> drawn = drawnTexts(ui::recordDrawing(line));
        return drawn.size() == 1 && drawn[0].text == line.stringValue() &&
               drawn[0].fontSize >= FundsLineView::kSmallestFontSize;
    };
    const auto allWhole = [&] {
        return std::all_of(lines.begin(), lines.end(),
                           [&](FundsLineView* line) { return drawnWhole(*line); }) &&
               std::all_of(rightButtons.begin(), rightButtons.end(),
                           [](QWidget* button) { return ETradeFuncBarView::placed(*button); });
    };

    // From wider down to 700, as a drag of the window's edge goes.
    for (const int width : {1024, 700}) {
        window().resize(width, window().height());
        AppDriver::settle();
    }
    const int smallest = window().width();
    EXPECT_GT(smallest, 700);
    EXPECT_EQ(smallest, window().minimumWidth());
    EXPECT_EQ(view().width(), smallest);
    for (FundsLineView* line : lines) {
        EXPECT_TRUE(drawnWhole(*line)) << line->stringValue();
    }
    EXPECT_TRUE(allWhole());
    // The smallest width, not any larger one: a point less loses a line or button of the panel, or
    // cuts the status bar's widest tip.
    view().OnScreenSizeChange(static_cast<float>(smallest - 1), static_cast<float>(view().height()));
    auto& statusBar = dynamic_cast<EUBottom&>(view().euBottom()->view());
    EXPECT_FALSE(allWhole() && statusBar.minimumWidth() <= smallest - 1);
}

}  // namespace
