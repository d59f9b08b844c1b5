// The trade panel logged in to the simulated broker with a demo account: the strip's requests, the
// title table, the exit question and the logout, the layout at several sizes, the refresh after one
// second of the application clock, and the panel's registrations ending with it.

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <map>
#include <utility>

#include "tests/platform/MainLoopDrain.h"

#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"

namespace {

// The first and the last column of a picture that hold a dark pixel; (-1, -1) for none.
std::pair<int, int> inkColumns(const QImage& picture) {
    // One known pixel format for both pictures that get compared, whatever format the caller's
    // picture has.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // The threshold in the middle of the grey range leaves out the pale edge pixels of
            // smoothed glyphs.
            if (qGray(image.pixel(x, y)) < 128) {
                // Columns are visited from left to right, so first is set once and last moves on
                // with each inked column.
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

class TradePanel : public ::testing::Test {
protected:
    // A failed login ends the test before its body runs; each test has its own host, broker and
    // login.
    void SetUp() override { ASSERT_TRUE(host.login()); }
    TradePanelHost host;
};

TEST_F(TradePanel, StripButtonsAskForTheirFunctions) {
    ETradeMainView& panel = host.showPanel();
    struct Case {
        ui::Button* button;
        std::int32_t typeID;
        std::int32_t pareOne;
        std::int32_t tradeType;  // -1: the one before stays
    };
    const Case cases[] = {
        {panel.buyButton, 6101, 0, -1},    {panel.sellButton, 6101, 1, -1},
        {panel.cancelButton, 6104, 7, -1}, {panel.dealButton, 6102, 11, -1},
        {panel.chicangButton, 6102, 6, 0}, {panel.transferButton, 6103, 14, -1},
        {panel.RZbuyButton, 6101, 2, 2},   {panel.RZsellButton, 6101, 3, 3},
    };
    for (const Case& c : cases) {
        host.tradeCalls.clear();
        // 77 is a marker that no button sets, so a trade type left alone can be told from one that
        // was written.
        host.hub->setTradeType(77);
        c.button->performClick();
        ASSERT_EQ(host.tradeCalls.size(), 1u) << c.button->title();
        EXPECT_EQ(host.tradeCalls[0], (TradeCall{"", c.typeID, c.pareOne, -1})) << c.button->title();
        // With -1 in the table the marker must survive, except for 6101, where the trade type ends
        // up equal to pareOne: buy gives 0 and sell gives 1, while cancel leaves 77. The other
        // rows name their value, such as 0 for 持仓 and 2 for the first credit button.
        EXPECT_EQ(host.hub->tradeType(), c.tradeType < 0 ? (c.typeID == 6101 ? c.pareOne : 77) : c.tradeType)
            << c.button->title();
    }
    // The second press of 持仓 asks again: the first left 6102 as the current index, not its tag.
    host.tradeCalls.clear();
    panel.chicangButton->performClick();
    panel.chicangButton->performClick();
    EXPECT_EQ(host.tradeCalls.size(), 2u);
    // Without the round trip through the title the same button asks once.
    panel.setOperProcessDelegates(nullptr);
    // With no delegate the click reaches nobody, so no title update replaces the button's own tag,
    // 4, with a function number.
    panel.dealButton->performClick();
    EXPECT_EQ(panel.currIndex(), 4);
    panel.setOperProcessDelegates(&host);
    host.tradeCalls.clear();
    // The current index still equals this button's tag, so the press counts as a repeat: nothing
    // is asked, and the button stays pressed.
    panel.dealButton->performClick();
    EXPECT_TRUE(host.tradeCalls.empty());
    EXPECT_EQ(panel.dealButton->state(), 1);
}

TEST_F(TradePanel, TitleAndPressedButtonFollowTheFunction) {
    ETradeMainView& panel = host.showPanel();
    struct Case {
        std::int32_t typeID;
        std::int32_t pareOne;
        const char* title;
        ui::Button* pressed;
    };
    const Case cases[] = {
        {6101, 0, "买入", panel.buyButton},       {6101, 1, "卖出", panel.sellButton},
        {6101, 8, "担保品划转", nullptr},         {6101, 21, "买券还券", nullptr},
        {6102, 2, "股东查询", nullptr},           {6102, 6, "资金股份", panel.chicangButton},
        {6102, 11, "当日成交", panel.dealButton}, {6102, 100, "新股申购额度", nullptr},
        {6102, 122, "新股申购", nullptr},         {6103, 14, "银证转账", panel.transferButton},
        {6103, 115, "资金转账", nullptr},         {6104, 7, "撤单", panel.cancelButton},
        {6104, 119, "撤单", panel.cancelButton},  {6104, 12, "当日委托", nullptr},
        {6107, 9, "修改密码", nullptr},
    };
    // The buttons of which at most one may be pressed; the two credit buttons are not among them.
    ui::Button* const quick[] = {panel.buyButton,  panel.sellButton,    panel.cancelButton,
                                 panel.dealButton, panel.chicangButton, panel.transferButton};
    // The cases run on one panel without a reset, so each also shows that the button pressed by
    // the case before is released. Where pressed is null, all six must be up.
    for (const Case& c : cases) {
        panel.dealTitleAndButton(c.typeID, c.pareOne);
        EXPECT_EQ(panel.titleText().stringValue(), c.title) << c.typeID << "/" << c.pareOne;
        // The index takes the function number, not the tag of the button that belongs to it.
        EXPECT_EQ(panel.currIndex(), c.typeID);
        for (ui::Button* b : quick) {
            EXPECT_EQ(b->state(), b == c.pressed ? 1 : 0)
                << c.typeID << "/" << c.pareOne << " " << b->title();
        }
    }
    panel.dealTitleAndButton(6101, 1);
    // The pressed look includes the text colour, which is read from the palette.
    EXPECT_EQ(panel.sellButton->palette().color(QPalette::ButtonText), QColor(Qt::green));
    // A pair not in the table leaves the title; refresh leaves everything.
    panel.dealTitleAndButton(6102, 999);
    EXPECT_EQ(panel.titleText().stringValue(), "卖出");
    // The title stays, yet the buttons are still worked out anew: 6102/999 belongs to none of
    // them, so the sell button pressed before is released.
    EXPECT_EQ(panel.sellButton->state(), 0);
    panel.dealTitleAndButton(6101, 0);
    panel.dealTitleAndButton(6105, -1);
    EXPECT_EQ(panel.titleText().stringValue(), "买入");
    EXPECT_EQ(panel.buyButton->state(), 1);
    // The index keeps 6101 from the call before; 6105 does not become the current function.
    EXPECT_EQ(panel.currIndex(), 6101);
}

// The longer titles, the credit tree's queries among them, are wider than the title's 80 points:
// drawn in place, each shows every glyph it shows when drawn on its own.
TEST_F(TradePanel, TheTitleShowsItsWholeText) {
    ETradeMainView& panel = host.showPanel();
    // The title is hidden in panels up to 1408 wide, so the panel has to be wider than that for
    // this test.
    panel.setFrame({0, 20, 1600, 285});
    const struct {
        std::int32_t typeID;
        std::int32_t pareOne;
    } cases[] = {{6102, 103}, {6102, 104}, {6102, 107}, {6102, 100}, {6102, 6}, {6101, 0}};
    for (const auto& c : cases) {
        panel.dealTitleAndButton(c.typeID, c.pareOne);
        const ui::Label& title = panel.titleText();
        const QString text = title.text();
        SCOPED_TRACE(text.toStdString());
        const ui::Rect frame = ui::widgetFrame(title);
        // The left edge is fixed by the panel's width, here 1400 / 2 + 165 = 865, whatever the
        // text; a longer title grows to the right.
        EXPECT_EQ(frame.x, (1600 - 200) / 2 + 165);
        EXPECT_GE(frame.width, 80);
        EXPECT_GE(frame.width, QFontMetrics(title.font()).horizontalAdvance(text));

        // The 40 extra columns leave room for glyphs that reach past their advance width.
        QImage alone(QFontMetrics(title.font()).horizontalAdvance(text) + 40, title.height(),
                     QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is read.
            QPainter painter(&alone);
            painter.setFont(title.font());
            painter.setPen(Qt::black);
            painter.drawText(alone.rect(), Qt::AlignLeft | Qt::AlignTop, text);
        }
        const auto [aloneFirst, aloneLast] = inkColumns(alone);
        // Without ink both pictures would give (-1, -1), and the comparison below would pass with
        // nothing drawn.
        ASSERT_GE(aloneFirst, 0);
        // The panel's picture from the title's left edge on, well past its right edge.
        const QImage inPlace = panel.grab(title.geometry().adjusted(0, 0, 60, 0)).toImage();
        const auto [first, last] = inkColumns(inPlace);
        // Compares the span of the ink, not its position, so a small inset of the text inside the
        // label does not matter. A glyph cut off at the right would make the span in the panel
        // shorter.
        EXPECT_EQ(last - first, aloneLast - aloneFirst);
        EXPECT_LT(last, title.width());
    }
}

TEST_F(TradePanel, ExitAsksAndLogsOutOnYes) {
    ETradeMainView& panel = host.showPanel();
    // The answer is put in the script before the click that raises the question. The alternate
    // answer is the second button, 取消.
    host.alerts.answerNext(ui::AlertAlternate);
    panel.closeButton->performClick();
    ASSERT_EQ(host.alerts.shown().size(), 1u);
    EXPECT_EQ(host.alerts.shown()[0].message, "你确定要退出交易系统吗？");
    EXPECT_EQ(host.alerts.shown()[0].buttons, (std::vector<std::string>{"确定", "取消"}));
    // Lets anything the first answer might have queued come due, so the check that follows is not
    // merely too early.
    host.clock->advance(1);
    EXPECT_EQ(host.logouts, 0);
    EXPECT_TRUE(host.hub->tradeLoginFlag());

    host.alerts.answerNext(ui::AlertDefault);
    panel.closeButton->performClick();
    EXPECT_EQ(host.logouts, 0);  // from the run loop, not inside the click
    // Moving the clock by nothing still runs what is already due, and that is where the logout was
    // put.
    host.clock->advance(0);
    EXPECT_EQ(host.logouts, 1);
    EXPECT_EQ(host.panel(), nullptr);
    EXPECT_FALSE(host.hub->tradeLoginFlag());
}

TEST_F(TradePanel, RefreshAsksFor6105AfterOneSecond) {
    RecordedPages pages;
    ETradeMainView& panel = host.showPanel(pages.make());
    // Puts a function on show first, so that there is a title, a pressed button and a page that
    // the refresh could disturb.
    panel.chicangButton->performClick();
    // Both records are emptied so that the later checks see the refresh alone.
    host.tradeCalls.clear();
    pages.log->clear();
    panel.refreshButton->performClick();
    // 0.999 and then 0.001 bring the clock to exactly one second: nothing may be asked just before
    // it, and the request must be there on it.
    host.clock->advance(0.999);
    EXPECT_TRUE(host.tradeCalls.empty());
    host.clock->advance(0.001);
    EXPECT_EQ(host.tradeCalls, (std::vector<TradeCall>{{"", 6105, -1, -1}}));
    // The page on show is told to refresh itself; it is not opened again, which would leave more
    // entries in the log.
    EXPECT_EQ(*pages.log, std::vector<std::string>{"grid:refreshpage2"});
    // Title, buttons and the body's function stay.
    EXPECT_EQ(panel.titleText().stringValue(), "资金股份");
    EXPECT_EQ(panel.chicangButton->state(), 1);
    EXPECT_EQ(panel.bodyView().currFunc(), 6102);
}

TEST_F(TradePanel, RightHandItemsShowOnlyWhereTheyClearTheStrip) {
    ETradeMainView& panel = host.showPanel();
    struct Case {
        QWidget* item;
        double narrowest;  // the widest panel that still hides it
    };
    // The limits follow from one rule: an item shows when its left edge lies beyond 769. The close
    // button starts 54 from the right edge, so a width of 823 puts it at 769 and 824 at 770. The
    // lock button starts 186 from the right, and 955 - 186 is 769 again. For the title, (1408 -
    // 200) / 2 + 165 is 769 as well.
    const Case cases[] = {{panel.closeButton, 823},
                          {panel.changeSizeButton, 867},
                          {panel.minButton, 911},
                          {panel.lockButton, 955},
                          {&panel.titleText(), 1408}};
    for (const Case& c : cases) {
        panel.setFrame({0, 20, c.narrowest, 285});
        // Hiding is done by an empty frame, so the frame is what gets checked here, not the
        // widget's visibility.
        EXPECT_EQ(ui::widgetFrame(*c.item), ui::Rect{}) << c.narrowest;
        panel.setFrame({0, 20, c.narrowest + 1, 285});
        EXPECT_GT(ui::widgetFrame(*c.item).width, 0) << c.narrowest;
    }
    panel.setFrame({0, 20, 1024, 285});
    EXPECT_EQ(ui::widgetFrame(*panel.closeButton), (ui::Rect{970, 255, 40, 20}));
    EXPECT_EQ(ui::widgetFrame(*panel.lockButton), (ui::Rect{838, 255, 40, 20}));
    EXPECT_EQ(ui::widgetFrame(panel.funcList()), (ui::Rect{0, 0, 200, 285}));
    // The body begins at 203, beside the 200 wide tree, and leaves 42 at the bottom for the strip:
    // 1024 - 203 = 821 and 285 - 42 = 243.
    EXPECT_EQ(ui::widgetFrame(panel.bodyView()), (ui::Rect{203, 0, 821, 243}));
    EXPECT_EQ(ui::widgetFrame(*panel.cancelButton), (ui::Rect{543, 255, 40, 20}));
    // A stock account never shows the credit buttons.
    EXPECT_TRUE(panel.RZbuyButton->isHidden());
    EXPECT_TRUE(panel.RZsellButton->isHidden());
    EXPECT_EQ(panel.buyButton->title(), "买入");
}

// The body's pages in the docked, the enlarged and a wide panel.
TEST_F(TradePanel, PageFramesFollowTheFunctionInEveryLayout) {
    RecordedPages pages;
    ETradeMainView& panel = host.showPanel(pages.make());
    // Set by hand so that opening the bank page does not depend on an answer from the broker.
    host.hub->clientinfos()->yhxxs().setBqueryyhflag(true);  // the bank links are known
    struct Layout {
        const char* name;
        double width;
        double height;
    };
    const Layout layouts[] = {{"docked", 1024, 285}, {"enlarged", 1024, 680}, {"wide", 1440, 285}};
    struct Function {
        std::int32_t typeID;
        std::int32_t pareOne;
    };
    // One function for each arrangement: form beside grid, grid alone, bank alone, bank beside
    // grid, cancel page and password page.
    const Function functions[] = {{6101, 0}, {6102, 6}, {6103, 14}, {6103, 115}, {6104, 7}, {6107, 2}};
    for (const Layout& l : layouts) {
        panel.setFrame({0, 20, l.width, l.height});
        const double w = l.width - 203;
        const double h = l.height - 42;
        EXPECT_EQ(panel.bodyView().frame(), (ui::Rect{203, 0, w, h})) << l.name;
        for (const Function& f : functions) {
            // Goes through the host's route, as a request from the panel does, so the tree and the
            // title are updated along with the body.
            host.getTradeProcess("", -1, f.typeID, f.pareOne, -1, "");
            const std::string what =
                std::string(l.name) + " " + std::to_string(f.typeID) + "/" + std::to_string(f.pareOne);
            // Holds the pages that must be on show with their frames. A page missing from it must
            // be hidden, which also catches one left over from the function before.
            std::map<RecordingPage*, ui::Rect> expected;
            switch (f.typeID) {
                case 6101:
                    expected = {{pages.form, {0, 0, 400, h}}, {pages.grid, {400, 0, w - 400, h}}};
                    break;
                case 6102:
                    expected = {{pages.grid, {0, 0, w, h}}};
                    break;
                case 6103:
                    // Both cases share typeID 6103: 14 gives the bank page the whole body, while
                    // 115 keeps it to 400 and puts the grid in the rest, for example 821 - 400 =
                    // 421 when docked.
                    expected = f.pareOne == 14
                                   ? std::map<RecordingPage*, ui::Rect>{{pages.bank, {0, 0, w, h}}}
                                   : std::map<RecordingPage*, ui::Rect>{{pages.bank, {0, 0, 400, h}},
                                                                        {pages.grid, {400, 0, w - 400, h}}};
                    break;
                case 6104:
                    expected = {{pages.cancel, {0, 0, w, h}}};
                    break;
                default:
                    expected = {{pages.password, {0, 0, w, h}}};
                    break;
            }
            for (RecordingPage* page : {pages.form, pages.grid, pages.cancel, pages.bank, pages.password}) {
                const auto it = expected.find(page);
                EXPECT_EQ(page->shown(), it != expected.end()) << what;
                if (it != expected.end()) {
                    EXPECT_EQ(page->frame(), it->second) << what;
                }
            }
        }
        // The page on show follows a new frame.
        host.getTradeProcess("", -1, 6102, 6, -1, "");
        // No function is asked for after this change of size, so the new height has to reach the
        // page through the panel's own layout.
        panel.setFrame({0, 20, l.width, l.height + 10});
        EXPECT_EQ(pages.grid->frame(), (ui::Rect{0, 0, w, h + 10})) << l.name;
    }
}

TEST_F(TradePanel, EnlargeAndRestoreGoThroughTheMainView) {
    RecordedPages pages;
    ETradeMainView& panel = host.showPanel(pages.make());
    host.getTradeProcess("", -1, 6104, 7, -1, "");
    // The button does not resize the panel itself: the request goes to the host as trade delegate,
    // and the host sets the new frame, from which the page's frame follows.
    panel.changeSizeButton->performClick();
    EXPECT_EQ(panel.changeSizeButton->title(), "缩小");
    EXPECT_EQ(panel.frame().height, TradePanelHost::kMainHeight - TradePanelHost::kStatusBar);
    // The enlarged panel is 700 - 20 = 680 high and the body 42 less, so the page gets 638.
    EXPECT_EQ(pages.cancel->frame(), (ui::Rect{0, 0, 821, 680 - 42}));
    // The same button toggles, so the second press asks for the docked size.
    panel.changeSizeButton->performClick();
    EXPECT_EQ(panel.changeSizeButton->title(), "放大");
    EXPECT_EQ(panel.frame().height, TradePanelHost::kDocked);
    EXPECT_EQ(pages.cancel->frame(), (ui::Rect{0, 0, 821, 243}));
}

TEST_F(TradePanel, DrawsTheSeparatorsWithoutAntialiasing) {
    ETradeMainView& panel = host.showPanel();
    const std::vector<std::string> calls = ui::recordDrawing(panel);
    const auto at = [&](const std::string& call) {
        // A call that was not recorded gives the size of the list, one past the last index.
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto off = at("antialias off");
    // The upright line lies at 201, between the tree's right edge at 200 and the body's left edge
    // at 203, over the full height.
    const auto between = at("strokeLine 201 0, 201 285");
    // The level line starts at the upright one and runs to the panel's right edge, 40 above the
    // bottom.
    const auto under = at("strokeLine 201 245, 1024 245");
    const auto on = at("antialias on");
    const auto end = static_cast<std::ptrdiff_t>(calls.size());
    EXPECT_LT(off, between);
    EXPECT_LT(off, under);
    EXPECT_LT(between, on);
    EXPECT_LT(under, on);
    // This bound makes the others count: a missing call would have the position end, but off <
    // between < on < end, and likewise for the second line, can hold only if all four were
    // recorded.
    EXPECT_LT(on, end);
}

// Every registration of the panel (itself, the body's link, the reconnection controller) ends with
// it: a reply that comes afterwards for any of its window indices reaches nobody.
TEST_F(TradePanel, NoReplyReachesAPanelThatIsGone) {
    ETradeMainView& panel = host.showPanel();
    // The indices are copied while the panel lives, because they are needed after it is gone.
    const std::vector<std::int32_t> windows = {panel.tradeindex(), panel.bodyView().bodyTradeIndex(),
                                               panel.reconObject().windindex};
    for (std::int32_t w : windows) {
        EXPECT_GT(w, 0);
    }
    // The bank links are asked for; the panel goes before the answer comes.
    const std::size_t before = host.requests().size();
    // The bank flag is not set in this test, so opening the bank page sends a request.
    host.getTradeProcess("", -1, 6103, 14, -1, "");
    host.dropPanel();
    ASSERT_TRUE(host.waitForRequests(before + 1));
    EXPECT_EQ(host.requests().back().reqIndex, 3);
    // Waits first until the broker has caught up to this mark and then until the calls posted to
    // the main loop have run, so the real answer has had its chance to arrive before the made-up
    // ones are sent.
    const std::uint64_t mark = host.listener.mark();
    ASSERT_TRUE(host.runUntil([&] { return host.listener.caughtUp(mark); }));
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    // A made-up timeout failure, handed straight to the receiver under each of the old indices,
    // covers the registrations that the real answer did not address.
    const ParseRecv late = ParseRecv::localFailure("T", "-100", "超时", true);
    for (std::int32_t w : windows) {
        host.hub->g_TradeComm()->areceiver.OnReceive(w, 3, late);
    }
    // Moves the clock on, so that a reaction put off by a timer would also show up before the
    // alerts are checked.
    host.clock->advance(1);
    EXPECT_TRUE(host.alerts.shown().empty());
}

}  // namespace
