// The single-stock page when it has nothing to show against the simulated broker: a self-selected
// code the market does not serve, opened from the list or reached from a neighbour, is asked for by
// its own code, names it in the window title, says so on the page and is never added as an empty
// entry; a stock opened while the quote connection is down is named and the page says why it is
// empty until a reload brings it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/KeyedArchive.h"
#include "platform/RunLoop.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"

namespace {

constexpr double kW = 1024;
constexpr double kH = 680;
const std::string kTitle = "鹭桥证券网上交易 ";

// The code and market a stock-page request (4617) asks for.
struct AskedStock {
    std::string gpcode;
    int setcode = -1;
    bool operator==(const AskedStock&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AskedStock& asked) {
    return out << asked.setcode << ":'" << asked.gpcode << "'";
}

class StockPageWithoutDataTest : public ::testing::Test {
protected:
    // A self-selected list of entries as a former run left it, then the main window.
    void launchWithList(const std::vector<std::string>& entries) {
        std::filesystem::create_directories(listFile().parent_path());
        ArchiveEncoder list{"StockCodeList"};
        list.encodeStrings("stockCodeArray", entries);
        ASSERT_TRUE(writeKeyedArchive(listFile(), list));
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(float(kW), float(kH));
    }
    std::filesystem::path listFile() const { return driver.dataHome() / "hvmb_macosx" / "ZXG.rtf"; }
    std::vector<std::string> listOnDisk() const {
        std::optional<ArchiveDecoder> saved = readKeyedArchive(listFile(), "StockCodeList");
        return saved ? saved->decodeStrings("stockCodeArray") : std::vector<std::string>{"(unreadable)"};
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    std::string title() { return driver.app().window()->title(); }

    void key(int keyCode, const std::string& characters) { pressKey(view(), keyCode, characters); }
    std::size_t requestsOf(int command) {
        std::size_t n = 0;
        for (const auto& r : driver.quoteBroker().requests()) {
            n += r.command == command;
        }
        return n;
    }
    // The stock of the newest load.
    AskedStock lastLoad() {
        const auto requests = driver.quoteBroker().requests();
        for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
            // u16 command, u16 market, the code (padded with NULs), then 24 bytes of the long form.
            if (r->command == 4617 && r->payload.size() >= 28) {
                const auto& p = r->payload;
                const std::string code(p.begin() + 4, p.end() - 24);
                return {code.substr(0, code.find('\0')), p[2] | (p[3] << 8)};
            }
        }
        return {};
    }
    // Runs `act`, then the main loop until the page has taken the reply of the load it sent: the
    // information-title request follows every load reply.
    void loadBy(const std::function<void()>& act) {
        const std::size_t loads = requestsOf(4617), titles = requestsOf(4630);
        act();
        ASSERT_TRUE(
            AppDriver::waitUntil([&] { return requestsOf(4617) > loads && requestsOf(4630) > titles; }));
        AppDriver::settle();
    }

    // Before the driver, which uses it to the end.
    ShiftedTransport transport;
    AppDriver driver;
};

// F6, the row of a code the market does not serve, Return: the page asks for that code, names it and
// says it has no data; Page Down and Page Up walk the list through it by its code; 加入自选 from the
// page's menu finds it listed and writes nothing.
TEST_F(StockPageWithoutDataTest, ASelfSelectedCodeWithoutDataOpensAsItself) {
    const std::vector<std::string> entries{"1600000", "0399999", "0000001"};
    launchWithList(entries);
    key(ui::key::F6, "\xef\x9c\x80");
    ASSERT_TRUE(AppDriver::waitUntil([&] { return grid().gridArray().size() == 3; }));
    key(ui::key::DownArrow, "\xef\x9c\x80");
    ASSERT_EQ(grid().selectIndex(), 1);

    loadBy([&] { key(ui::key::Return, "\r"); });
    EXPECT_EQ(lastLoad(), (AskedStock{"399999", 0}));
    EXPECT_EQ(zst().gpcode(), "399999");
    EXPECT_EQ(title(), kTitle + "399999");
    EXPECT_FALSE(zst().noDataLabel().isHidden());
    EXPECT_EQ(zst().noDataLabel().stringValue(), "暂无数据");

    // Its neighbours in the list, and back to it from them.
    struct Step {
        int keyCode;
        AskedStock asked;
    };
    const Step steps[] = {{ui::key::PageDown, {"000001", 0}},
                          {ui::key::PageUp, {"399999", 0}},
                          {ui::key::PageUp, {"600000", 1}},
                          {ui::key::PageDown, {"399999", 0}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.asked.gpcode);
        loadBy([&] { key(step.keyCode, "\xef\x9c\x80"); });
        EXPECT_EQ(lastLoad(), step.asked);
        EXPECT_EQ(zst().noDataLabel().isHidden(), step.asked.gpcode != "399999");
    }
    EXPECT_EQ(title(), kTitle + "399999");

    zst().pageMenu()->itemWithTag(5)->trigger();
    EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{"399999已存在自选股中"});
    EXPECT_EQ(listOnDisk(), entries);
}

// 深证成指 opened while the connection is down (the server closed it instead of answering the load),
// by F4 on the minute chart and on the K-line: once the connection tells of the drop, or else once
// its time-out ends the load, the window names 深证成指, not the 上证指数 shown before. The page says
// what the status bar says: no connection once the bar says so, and while the reconnection's reload
// is awaited, with the bar naming the site, that it waits for the site's answer. That reload
// brings the index.
TEST_F(StockPageWithoutDataTest, AStockOpenedWithoutAConnectionIsNamedAndSaysSo) {
    launchWithList({});
    simbroker::QuoteListener& broker = driver.quoteBroker();
    EComm& comm = *driver.hub().g_pEComm();
    struct Case {
        const char* name;
        std::int32_t chart;
        std::function<void()> open;
        bool toldOfTheDrop;
    };
    const auto f4 = [&] { key(ui::key::F4, "\xef\x9c\x80"); };
    const auto kline = [&] { view().getHQProcess("399001", 0, EUMainView::kStockPage, 2, -1); };
    const Case cases[] = {
        {"F4, told of the drop", 1, f4, true},
        {"F4", 1, f4, false},
        {"K-line", 2, kline, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadBy([&] { view().getHQProcess("999999", 1, EUMainView::kStockPage, c.chart, -1); });
        ASSERT_EQ(title(), kTitle + "上证指数");

        broker.injectFault(simbroker::QuoteFault::Close);
        const std::size_t loads = requestsOf(4617);
        c.open();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return requestsOf(4617) > loads && !comm.connFlag; }));
        EXPECT_EQ(lastLoad(), (AskedStock{"399001", 0}));
        const auto expectNamedSaying = [&](const std::string& words) {
            EXPECT_EQ(zst().showFlag(), c.chart);
            EXPECT_EQ(zst().gpcode(), "399001");
            EXPECT_EQ(title(), kTitle + "深证成指");
            EXPECT_FALSE(zst().hq().showFlag());
            EXPECT_FALSE(zst().noDataLabel().isHidden());
            EXPECT_EQ(zst().noDataLabel().stringValue(), words);
        };
        EUBottom& bar = dynamic_cast<EUBottom&>(view().euBottom()->view());
        if (c.toldOfTheDrop) {
            // As the connection tells the main view a moment after the drop.
            view().showConnTips();
            ASSERT_EQ(bar.tips(), "未连接到行情主站");
            expectNamedSaying("未连接到行情主站");
        }
        // What the reconnection asks stays unanswered while the page is looked at.
        broker.holdReplies(true);
        transport.shift += comm.njobtimeout + 2;
        comm.watchdogTick();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return comm.connFlag.load(); }));
        AppDriver::settle();
        EXPECT_EQ(bar.tips().rfind("行情主站_", 0), 0u) << bar.tips();
        expectNamedSaying("正在等待行情主站应答...");

        const std::size_t titles = requestsOf(4630);
        broker.holdReplies(false);
        ASSERT_TRUE(AppDriver::waitUntil([&] { return requestsOf(4630) > titles; }));
        AppDriver::settle();
        EXPECT_EQ(lastLoad(), (AskedStock{"399001", 0}));
        EXPECT_EQ(title(), kTitle + "深证成指");
        EXPECT_TRUE(zst().hq().showFlag());
        EXPECT_TRUE(zst().noDataLabel().isHidden());
    }
}

}  // namespace
