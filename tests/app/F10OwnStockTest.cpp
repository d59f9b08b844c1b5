// The F10 page against the simulated broker shows only what belongs to the stock and section it is
// titled with: from the moment another stock or section is chosen, whether its answer is empty, slow,
// never comes because the quote server is stopped, or is overtaken by a newer choice, the page shows
// its own title with a "正在等待行情主站应答...", "暂无数据" or "未连接到行情主站" page and never the text
// left; once the server is back, the page asks again by itself. The window title names the stock asked for
// from the moment it is asked for, on every quote page.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "quote/TradingClock.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "views/base/KeptFigures.h"
#include "views/quote/EUF10.h"
#include "views/quote/EUZst.h"

namespace {

using simbroker::QuoteRequestRecord;

constexpr double kW = 1024;
constexpr double kH = 680;
const std::string kTitle = "鹭桥证券网上交易 ";

// The section titles the market gives every stock it serves.
constexpr int kFinance = 2;       // 财务分析
constexpr int kHolders = 3;       // 股东研究
constexpr int kShareCapital = 4;  // 股本结构

// Requests whose answer a slow server holds: the pages' own, not the status bar's indices.
bool isPageRequest(std::uint16_t command) {
    return command == 4211 || command == 4212 || command == 4617 || command == 4630;
}

class F10OwnStockTest : public ::testing::Test {
protected:
    F10OwnStockTest() {
        driver.quoteBroker().setResponder([answer = simbroker::marketResponder(market), gate = gate,
                                           slow = slow, empty = emptyTexts](const QuoteRequestRecord& r) {
            if (slow->load() && isPageRequest(r.command)) {
                gate->pass();
            }
            if (r.command == 4212 && empty->load()) {
                // A section whose text the server has lost: a text of no bytes.
                return simbroker::QuoteReply{4212, std::vector<std::uint8_t>(12, 0), false};
            }
            return answer(r);
        });
    }
    ~F10OwnStockTest() override { gate->open(); }

    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(float(kW), float(kH));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUF10& f10() { return dynamic_cast<EUF10&>(view().euF10()->view()); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EComm& comm() { return *driver.hub().g_pEComm(); }
    std::string title() { return driver.app().window()->title(); }
    std::string nameOf(const std::string& code, int setcode) {
        return stockTitleName(driver.hub().quoteHost(), code, setcode);
    }
    void key(int keyCode, const std::string& characters) { pressKey(view(), keyCode, characters); }
    std::size_t requestsOf(std::uint16_t command) {
        std::size_t n = 0;
        for (const auto& r : driver.quoteBroker().requests()) {
            n += r.command == command;
        }
        return n;
    }
    bool shows(const std::string& head) { return f10().textView().string().rfind(head, 0) == 0; }
    // The text of a section as the market writes it: its title, then the stock's name and code.
    bool showsSection(const std::string& section, const std::string& name, const std::string& code) {
        return shows("【" + section + "】") &&
               f10().textView().string().find(name + "(" + code + ")" + section) != std::string::npos;
    }
    int shownTitles() {
        int n = 0;
        for (std::size_t i = 0; i < EUF10::kTitleFields; ++i) {
            n += !f10().titleField(i).isHidden();
        }
        return n;
    }

    // F10 of `code` with the section `section` chosen and its text in.
    void openF10(const std::string& code, int setcode, int section) {
        view().getHQProcess(code, setcode, EUMainView::kF10, -1, -1);
        ASSERT_TRUE(AppDriver::waitUntil([&] { return shows("【最新提示】"); }));
        for (int i = 0; i < section; ++i) {
            key(ui::key::Space, " ");
        }
        const std::string name = f10().titleValue().at(static_cast<std::size_t>(section)).sTitle;
        ASSERT_TRUE(AppDriver::waitUntil([&] { return shows("【" + name + "】"); }));
        ASSERT_EQ(f10().selectIndex(), section);
    }
    // The connection's watchdog as it finds the time-out past: it ends what is in flight or the
    // connection attempt under way.
    void endAttemptsInFlight() {
        transport.shift += comm().njobtimeout + 2;
        comm().watchdogTick();
        AppDriver::settle();
    }
    // Runs the loop until every request the client has sent so far has been answered and taken.
    void settleBroker() {
        const std::uint64_t mark = driver.quoteBroker().mark();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return driver.quoteBroker().caughtUp(mark); }));
        AppDriver::settle();
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::shared_ptr<std::atomic<bool>> slow = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> emptyTexts = std::make_shared<std::atomic<bool>>(false);
    simbroker::SimMarket market{1, simbroker::clockStartingAt(10 * 3600)};
    // Before the driver, which uses it to the end.
    ShiftedTransport transport;
    AppDriver driver;
};

// F10 of 天化水林 on its 财务分析 section, then another stock or the next section, as each way of the
// server's answering goes: the page never shows the text left, names what it shows, says while it
// waits what it waits for, as the status bar has the connection, and ends on the text of the stock
// and section chosen last.
TEST_F(F10OwnStockTest, APageShowsOnlyTheStockAndSectionItIsTitledWith) {
    enum class Change { Stock, Section };
    enum class Server { NoData, Slow, Stopped, Dropped, Overtaken };
    struct Case {
        const char* name;
        Change change;
        Server server;
    };
    const Case cases[] = {
        {"a stock without data", Change::Stock, Server::NoData},
        {"a section without text", Change::Section, Server::NoData},
        {"a stock under a slow server", Change::Stock, Server::Slow},
        {"a section under a slow server", Change::Section, Server::Slow},
        {"a stock while the server is stopped", Change::Stock, Server::Stopped},
        {"a section while the server is stopped", Change::Section, Server::Stopped},
        {"a stock whose request the server drops", Change::Stock, Server::Dropped},
        {"a section whose request the server drops", Change::Section, Server::Dropped},
        {"a stock chosen over a slower one", Change::Stock, Server::Overtaken},
        {"a section chosen over a slower one", Change::Section, Server::Overtaken},
    };
    simbroker::QuoteListener& broker = driver.quoteBroker();
    const std::string from = "600001";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openF10(from, 1, kFinance);
        ASSERT_EQ(title(), kTitle + nameOf(from, 1));
        ASSERT_TRUE(showsSection("财务分析", "天化水林", from)) << f10().textView().string();

        // Where the page ends, and the choice before it that the last one overtakes.
        const bool stock = c.change == Change::Stock;
        const std::string code = !stock ? from : c.server == Server::NoData ? "601999" : "600005";
        const int section = !stock ? (c.server == Server::Overtaken ? kShareCapital : kHolders) : 0;
        const auto choose = [&](const std::string& to, int next) {
            if (stock) {
                view().getHQProcess(to, 1, EUMainView::kF10, -1, -1);
            } else {
                ASSERT_EQ(f10().selectIndex(), next - 1);
                key(ui::key::Space, " ");
            }
        };
        // The page as it stands for the choice: its title, the titles of the sections and which is
        // marked, and no text but the page's own word.
        const auto expectOwnPage = [&](const std::string& text) {
            EXPECT_EQ(title(), kTitle + nameOf(code, 1));
            EXPECT_EQ(f10().gpcode(), code);
            EXPECT_EQ(shownTitles(), stock ? 0 : 6);
            EXPECT_EQ(f10().selectIndex(), section);
            EXPECT_EQ(f10().textView().string(), text);
        };

        switch (c.server) {
            case Server::NoData: {
                emptyTexts->store(!stock);
                const std::size_t asked = requestsOf(stock ? 4211 : 4212);
                choose(code, section);
                ASSERT_TRUE(AppDriver::waitUntil([&] {
                    return requestsOf(stock ? 4211 : 4212) > asked &&
                           f10().textView().string() != KeptFigures::kWaitingText;
                }));
                expectOwnPage(EUF10::kNoData);
                emptyTexts->store(false);
                continue;
            }
            case Server::Slow:
                slow->store(true);
                choose(code, section);
                ASSERT_TRUE(AppDriver::waitUntil([&] { return gate->waiting() == 1; }));
                AppDriver::settle();
                expectOwnPage(KeptFigures::kWaitingText);
                slow->store(false);
                gate->release();
                break;
            case Server::Stopped:
                broker.stop();
                ASSERT_TRUE(AppDriver::waitUntil([&] { return !comm().connFlag; }));
                choose(code, section);
                expectOwnPage(KeptFigures::kWaitingText);
                // The connection is refused; the status bar, told of it a moment later, says that no
                // connection is up, and so does the page.
                ASSERT_TRUE(AppDriver::waitUntil([&] { return f10().askOwed(); }));
                view().showConnTips();
                expectOwnPage(KeptFigures::kNoConnectionText);
                ASSERT_TRUE(driver.restartQuoteBroker());
                // The page asks again by itself: each refused connect ends at the watchdog's next
                // check, and the reconnection that follows reaches the server. No time-out can pass
                // meanwhile.
                {
                    const std::int32_t timeout = comm().njobtimeout;
                    comm().njobtimeout = 3600;
                    ASSERT_TRUE(AppDriver::waitUntil([&] {
                        comm().watchdogTick();
                        return comm().connFlag.load();
                    }));
                    comm().njobtimeout = timeout;
                }
                break;
            case Server::Dropped: {
                // The server closes the connection instead of answering; the request stays awaited
                // until the connection's time-out.
                const std::size_t asked = requestsOf(stock ? 4211 : 4212);
                broker.injectFault(simbroker::QuoteFault::Close);
                choose(code, section);
                ASSERT_TRUE(AppDriver::waitUntil(
                    [&] { return requestsOf(stock ? 4211 : 4212) > asked && !comm().connFlag; }));
                // As the connection tells the main view a moment after the drop.
                view().showConnTips();
                expectOwnPage(KeptFigures::kNoConnectionText);
                // The time-out's reconnection asks again.
                endAttemptsInFlight();
                break;
            }
            case Server::Overtaken: {
                slow->store(true);
                const std::uint16_t command = stock ? 4211 : 4212;
                const std::size_t asked = requestsOf(command);
                // Each answer is let go only while it is the one held at the gate.
                const auto held = [&](std::size_t n) {
                    return AppDriver::waitUntil(
                        [&] { return requestsOf(command) == asked + n && gate->waiting() == 1; });
                };
                choose(stock ? "600004" : code, section - 1);
                ASSERT_TRUE(held(1));
                choose(code, section);
                // The earlier answer comes while the later request waits behind it.
                gate->release();
                ASSERT_TRUE(held(2));
                AppDriver::settle();
                expectOwnPage(KeptFigures::kWaitingText);
                slow->store(false);
                gate->release();
                break;
            }
        }
        const std::string sectionName = market.f10Sections(*market.find(1, code)).at(section).title;
        ASSERT_TRUE(AppDriver::waitUntil([&] { return showsSection(sectionName, nameOf(code, 1), code); }));
        EXPECT_EQ(title(), kTitle + nameOf(code, 1));
        EXPECT_EQ(f10().selectIndex(), section);
    }
}

// Under a slow server the window names the stock asked for at once, not the one left, on the minute
// chart, the K-line and F10, by a code given or by Page Down; the answer keeps the name.
TEST_F(F10OwnStockTest, TheWindowTitleNamesTheStockAskedForAtOnce) {
    struct Case {
        const char* name;
        std::int32_t func;
        std::int32_t chart;
        bool pageDown;
    };
    const Case cases[] = {
        {"minute chart, a code", EUMainView::kStockPage, 1, false},
        {"minute chart, Page Down", EUMainView::kStockPage, 1, true},
        {"K-line, a code", EUMainView::kStockPage, 2, false},
        {"K-line, Page Down", EUMainView::kStockPage, 2, true},
        {"F10, a code", EUMainView::kF10, -1, false},
    };
    const auto pageStock = [&](std::int32_t func) -> EUBase& {
        return func == EUMainView::kF10 ? static_cast<EUBase&>(f10()) : static_cast<EUBase&>(zst());
    };
    const auto answered = [&](std::int32_t func, const std::string& code) {
        return func == EUMainView::kF10 ? shows("【最新提示】") && f10().gpcode() == code
                                        : zst().currInfo().gpcode == code;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view().getHQProcess("600000", 1, c.func, c.chart, -1);
        ASSERT_TRUE(AppDriver::waitUntil([&] { return answered(c.func, "600000"); }));
        settleBroker();
        ASSERT_EQ(title(), kTitle + nameOf("600000", 1));

        slow->store(true);
        if (c.pageDown) {
            key(ui::key::PageDown, "\xef\x9c\x80");
        } else {
            view().getHQProcess("600004", 1, c.func, c.chart, -1);
        }
        AppDriver::settle();
        const std::string code = pageStock(c.func).gpcode();
        const int setcode = pageStock(c.func).setcode();
        ASSERT_NE(code, "600000");
        EXPECT_EQ(title(), kTitle + nameOf(code, setcode));

        ASSERT_TRUE(AppDriver::waitUntil([&] { return gate->waiting() == 1; }));
        slow->store(false);
        gate->release();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return answered(c.func, code); }));
        settleBroker();
        EXPECT_EQ(title(), kTitle + nameOf(code, setcode));
    }
}

}  // namespace
