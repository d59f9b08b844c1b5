// The status bar against the simulated broker: the eight index quotes of one 4603 request, the four
// shown with their colours, the connection tips and the count-down, the click that reconnects and
// the double click that opens an index.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "quote/QuotePageLink.h"
#include "tests/app/AppDriver.h"
#include "tests/app/PageRequestRecorder.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"

namespace {

const ui::Color kGrey = ui::Color::calibrated(210.0 / 255, 210.0 / 255, 210.0 / 255);
const ui::Color kGreen = ui::Color::calibrated(0, 192.0 / 255, 0);

// The text and colour the bar should show for an index, from the simulated market's own figures.
struct Expected {
    std::string text;
    ui::Color color;
};

Expected expectedFor(const simbroker::SimMarket& market, int setcode, const char* code) {
    const simbroker::SimStock* stock = market.find(setcode, code);
    const float now = market.quote(*stock).now;
    const float close = stock->prevClose;
    char text[96];
    std::snprintf(text, sizeof text, "%.2f   %.2f   %.2f%%", double(now), double(now - close),
                  double((now - close) * 100 / close));
    return {text, now > close ? ui::Color::red() : now < close ? kGreen : ui::Color::black()};
}

// The drawn texts only, each as text, rectangle and colour.
std::vector<std::string> textsDrawn(EUBottom& bar) {
    std::vector<std::string> texts;
    for (const std::string& line : ui::recordDrawing(bar)) {
        if (line.rfind("drawText", 0) == 0) {
            texts.push_back(line);
        }
    }
    return texts;
}

std::string colorText(const ui::Color& c) {
    char text[64];
    std::snprintf(text, sizeof text, "calibrated %g %g %g %g", c.r, c.g, c.b, c.a);
    return text;
}

std::string textLine(const std::string& text, double x, double width, const ui::Color& color) {
    char rect[64];
    std::snprintf(rect, sizeof rect, "%g 0 %g 20", x, width);
    return "drawText \"" + text + "\" " + rect + ", 12, " + colorText(color) + ", 0";
}

void sendMouse(QWidget& widget, QEvent::Type type, double x) {
    const QPointF local(x, 10);
    QMouseEvent event(type, local, widget.mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A click as the platform delivers it: press and release; a double click adds a second press
// reported as a double click, and its release.
void clickAt(QWidget& widget, double x, bool twice) {
    sendMouse(widget, QEvent::MouseButtonPress, x);
    sendMouse(widget, QEvent::MouseButtonRelease, x);
    if (twice) {
        sendMouse(widget, QEvent::MouseButtonDblClick, x);
        sendMouse(widget, QEvent::MouseButtonRelease, x);
    }
}

class StatusBarTest : public ::testing::Test {
protected:
    StatusBarTest() {
        // One fixed moment of the trading day, so that the expected figures are the broker's.
        driver.quoteBroker().setResponder([this](const simbroker::QuoteRequestRecord& request) {
            if (request.command == 4603) {
                ++indexRequests;
                if (unreadableReply) {
                    // Answered as another command: a reply the bar cannot take.
                    simbroker::QuoteReply reply = answer(request);
                    reply.command = 4604;
                    return reply;
                }
                if (const auto fill = priceFill.load()) {
                    // Every price of every record (previous close, open, high, low, now) replaced.
                    simbroker::QuoteReply reply = answer(request);
                    const auto count = static_cast<std::size_t>(reply.body.at(0) | reply.body.at(1) << 8);
                    for (std::size_t r = 0; r < count; ++r) {
                        for (std::size_t at = 16; at < 36; at += 4) {
                            std::memcpy(reply.body.data() + 2 + r * 157 + at, &fill, 4);
                        }
                    }
                    return reply;
                }
                if (shortReply) {
                    // Four codes asked for instead of eight: the reply carries four records.
                    simbroker::QuoteRequestRecord shorter = request;
                    shorter.payload[2] = 4;
                    shorter.payload[3] = 0;
                    return answer(shorter);
                }
            }
            return answer(request);
        });
        driver.launch();
        // The listed first quote site, which is the broker's listener.
        TradeSiteInfo& sites = driver.hub().clientinfos()->localhqsites();
        sites.setBfindbest(false);
        sites.setNlastindex(0);
        bar = std::make_unique<EUBottom>(ui::Rect{0, 0, 1024, 20}, driver.hub());
        bar->setOperProcessDelegate(&mainView);
        bar->show();
    }

    // Asks for the index quotes and waits for the answer.
    void loadIndexes() {
        const std::size_t before = driver.quoteBroker().requests().size();
        bar->getDpData();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return bar->waitingQuoteRequests() == 0; }));
        ASSERT_EQ(driver.quoteBroker().requests().size(), before + 1);
    }

    std::string siteName() {
        return driver.hub().clientinfos()->localhqsites().tradesites()->front().sname().value_or("");
    }

    simbroker::SimMarket market{1, [] { return simbroker::SimClock{20260302, 100000}; }};
    simbroker::QuoteListener::Responder answer = simbroker::marketResponder(market);
    std::atomic<int> indexRequests{0};
    std::atomic<bool> shortReply{false};
    std::atomic<bool> unreadableReply{false};
    // The bit pattern written over every price of the index replies; 0 leaves them as they are.
    std::atomic<std::uint32_t> priceFill{0};
    AppDriver driver;
    PageRequestRecorder mainView;
    std::unique_ptr<EUBottom> bar;
};

TEST_F(StatusBarTest, OneRequestForEightIndexesAndFourShownInTheirColours) {
    // Before the first good reply only the labels show.
    EXPECT_EQ(textsDrawn(*bar), (std::vector<std::string>{
                                    textLine("上证", 0, 30, ui::Color::black()),
                                    textLine("深证", 200, 30, ui::Color::black()),
                                    textLine("中小", 400, 30, ui::Color::black()),
                                    textLine("创业", 600, 30, ui::Color::black()),
                                }));
    loadIndexes();
    const auto request = driver.quoteBroker().requests().back();
    EXPECT_EQ(request.command, 4603);
    EXPECT_EQ(std::string(request.payload.begin() + 4, request.payload.end()),
              "19999991999998199999703990010399002039900303990050399006");
    EXPECT_EQ(indexRequests, 1);

    const auto& list = driver.hub().indexQuotes();
    ASSERT_EQ(list.size(), 8u);
    const char* codes[] = {"999999", "999998", "999997", "399001", "399002", "399003", "399005", "399006"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(list[i].gpcode, codes[i]);
    }

    const Expected sh = expectedFor(market, 1, "999999");
    const Expected sz = expectedFor(market, 0, "399001");
    const Expected sme = expectedFor(market, 0, "399005");
    const Expected gem = expectedFor(market, 0, "399006");
    const std::vector<std::string> drawn = ui::recordDrawing(*bar);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], "fillColor " + colorText(kGrey));
    EXPECT_EQ(textsDrawn(*bar), (std::vector<std::string>{
                                    textLine("上证", 0, 30, ui::Color::black()),
                                    textLine("深证", 200, 30, ui::Color::black()),
                                    textLine("中小", 400, 30, ui::Color::black()),
                                    textLine("创业", 600, 30, ui::Color::black()),
                                    textLine(sh.text, 30, 170, sh.color),
                                    textLine(sz.text, 230, 170, sz.color),
                                    textLine(sme.text, 430, 170, sme.color),
                                    textLine(gem.text, 630, 170, gem.color),
                                }));
}

TEST_F(StatusBarTest, AShortReplyShowsTheEntriesUpToTheFirstMissingAndAFailureKeepsTheValues) {
    loadIndexes();
    const auto full = textsDrawn(*bar);
    ASSERT_EQ(full.size(), 8u);

    // A reply the bar cannot take leaves the values on show.
    unreadableReply = true;
    loadIndexes();
    EXPECT_EQ(driver.hub().indexQuotes().size(), 8u);
    EXPECT_EQ(textsDrawn(*bar), full);
    unreadableReply = false;

    // Entries 0 to 3: the Shanghai and Shenzhen indexes show, the two after them do not.
    shortReply = true;
    loadIndexes();
    EXPECT_EQ(driver.hub().indexQuotes().size(), 4u);
    const auto shortened = textsDrawn(*bar);
    ASSERT_EQ(shortened.size(), 6u);
    EXPECT_EQ(shortened[4], full[4]);
    EXPECT_EQ(shortened[5], full[5]);
}

// A server that sends NaN or infinite prices shows no "nan" or "inf": such a price is no price.
TEST_F(StatusBarTest, NonFinitePricesNeverShow) {
    const struct {
        const char* name;
        std::uint32_t bits;
    } cases[] = {
        {"NaN", std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN())},
        {"inf", std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity())},
        {"-inf", std::bit_cast<std::uint32_t>(-std::numeric_limits<float>::infinity())},
        {"all 0xFF", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        priceFill = c.bits;
        loadIndexes();
        const auto texts = textsDrawn(*bar);
        ASSERT_EQ(texts.size(), 8u);
        for (const std::string& text : texts) {
            std::string lower = text;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_EQ(lower.find("nan"), std::string::npos) << text;
            EXPECT_EQ(lower.find("inf"), std::string::npos) << text;
        }
        // Shown as a price of 0, no change, in black: what the bar shows for a missing price.
        EXPECT_EQ(texts[4], textLine("0.00   0.00   0.00%", 30, 170, ui::Color::black()));
    }
}

TEST_F(StatusBarTest, ValueTextAndColourFollowTheDirection) {
    struct Case {
        float close, now, zad, zaf;
        const char* text;
        ui::Color color;
    };
    const Case cases[] = {
        {3000, 3045, 45, 1.5f, "3045.00   45.00   1.50%", ui::Color::red()},
        {3000, 2970.25f, -29.75f, -0.99f, "2970.25   -29.75   -0.99%", kGreen},
        {3000, 3000, 0, 0, "3000.00   0.00   0.00%", ui::Color::black()},
    };
    for (const Case& c : cases) {
        SinHqInfo hq;
        hq.closeP = c.close;
        hq.nowP = c.now;
        hq.zad = c.zad;
        hq.zaf = c.zaf;
        EXPECT_EQ(EUBottom::valueText(hq), c.text);
        EXPECT_EQ(EUBottom::valueColor(hq), c.color) << c.text;
    }
}

TEST_F(StatusBarTest, TipsNameTheServerOrSayNotConnectedAndTheCountDownStaysOnShow) {
    bar->showTips();
    EXPECT_EQ(bar->tips(), "未连接到行情主站");
    EXPECT_FALSE(bar->connFlag());

    loadIndexes();
    bar->showTips();
    EXPECT_TRUE(bar->connFlag());
    EXPECT_EQ(bar->tips(), "行情主站_" + siteName());

    bar->showInitTips();
    EXPECT_TRUE(bar->initFlag());
    EXPECT_EQ(bar->theRepeatCount(), 300);
    EXPECT_EQ(bar->tips(), "行情主站正在初始化，请耐心等待300秒......");
    bar->setTheRepeatCount(299);
    bar->showRefreshTips();
    EXPECT_EQ(bar->tips(), "行情主站正在初始化，请耐心等待299秒......");
    // A lost connection leaves the count-down on show.
    driver.hub().changeHQHost();
    bar->showTips();
    EXPECT_FALSE(bar->connFlag());
    EXPECT_EQ(bar->tips(), "行情主站正在初始化，请耐心等待299秒......");
    bar->showAfterInitTips();
    EXPECT_FALSE(bar->initFlag());
    EXPECT_EQ(bar->tips(), "正在尝试重新连接.....");
    bar->showTips();
    EXPECT_EQ(bar->tips(), "未连接到行情主站");
}

TEST_F(StatusBarTest, DoubleClickOpensAnIndexAndAClickOnTheTipsReconnectsWhenDisconnected) {
    struct Case {
        double x;
        bool twice;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {150, false, {}},
        {150, true, {"getHQProcess 999999 1 6001 1 -1"}},
        {250, true, {"getHQProcess 399001 0 6001 1 -1"}},
        {450, true, {"getHQProcess 399005 0 6001 1 -1"}},
        {650, true, {"getHQProcess 399006 0 6001 1 -1"}},
        {800, true, {}},
        // Each release in the tips reconnects while disconnected.
        {900, false, {"startReconnect"}},
        {900, true, {"startReconnect", "startReconnect"}},
        {1100, false, {}},
    };
    bar->showTips();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + (c.twice ? " double" : " single"));
        mainView.heard.clear();
        bar->setTips("");
        clickAt(*bar, c.x, c.twice);
        EXPECT_EQ(mainView.heard, c.heard);
        if (!c.heard.empty() && c.heard.front() == "startReconnect") {
            EXPECT_EQ(bar->tips(), "正在尝试重新连接......");
            EXPECT_EQ(driver.hub().g_pEComm()->ntimeoutnum(), 1);
        }
    }

    // Not while the count-down runs, nor once connected.
    mainView.heard.clear();
    bar->showInitTips();
    clickAt(*bar, 900, false);
    bar->showAfterInitTips();
    loadIndexes();
    bar->showTips();
    clickAt(*bar, 900, false);
    EXPECT_TRUE(mainView.heard.empty());
}

}  // namespace
