// "登 录" end to end: the login panel checks the input, connects to the simulated broker's trade
// listener, runs the key exchange, the login and the shareholder query through the trade session,
// and goes on to the quote start-up at launch or hands over to the delegate from the main window.
// The broker's answers (to the key exchange, the login, the shareholder query) can be held at a
// gate, so that the status line can be read at each step and a silence can be timed out on the app
// clock.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/EULogin.h"
#include "app/LoginWindowController.h"
#include "config/QsConfig.h"
#include "config/localCache.h"
#include "net/PlatformNetTransport.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/View.h"
#include "runtime/Diagnostics.h"
#include "tests/app/AppDriver.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/ListenerCore.h"
#include "tools/simbroker/RequestLog.h"
#include "trade/ETradeComm.h"
#include "trade/RuvT2EEEx.h"
#include "trade/TradeSession.h"

namespace {

using simbroker::TradeRequestRecord;

// Everything the client writes to its debug channel while a test runs.
std::mutex debugMutex;
std::string debugText;
void recordDebug(const char* text) {
    std::lock_guard lock(debugMutex);
    debugText += text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TradeSite siteAt(std::uint16_t port) {
    TradeSite site;
    site.setSname(std::string("演示交易主站"));
    site.setIp(std::string("127.0.0.1"));
    site.setNport(port);
    return site;
}

// What the login window says when the listed site at this port refused the connection, on its own
// or as the last site of a round.
std::string refusedBy(std::uint16_t port, bool lastOfRound = false) {
    return "交易主站拒绝连接:演示交易主站(127.0.0.1:" + std::to_string(port) + ")" +
           (lastOfRound ? ",已尝试全部交易主站,请稍后重试!" : ",请稍后重试!");
}

// A port on which nothing listens.
std::uint16_t deadPort() {
    simbroker::TradeListener listener;
    std::string error;
    listener.start({}, error);
    const std::uint16_t port = listener.port();
    listener.stop();
    return port;
}

// A trade site on loopback whose connects never complete: its listener's queue of connections not
// yet accepted is kept full by connections of its own and never drained, so that the kernel drops a
// new connect's handshake (and every retry of it) until the site ends.
class HeldSite {
public:
    HeldSite() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        port_ = ntohs(address.sin_port);
        // Connections of its own until the queue is over its length (the kernel tells both).
        while (queued() <= queueLength() && fillers_.size() < 8) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                ADD_FAILURE() << "filler connect";
                return;
            }
            fillers_.push_back(fd);
            const std::size_t expected = fillers_.size();
            while (queued() < expected) {
                std::this_thread::yield();
            }
        }
    }
    ~HeldSite() {
        for (int fd : fillers_) {
            ::close(fd);
        }
        ::close(listener_);
    }
    HeldSite(const HeldSite&) = delete;
    HeldSite& operator=(const HeldSite&) = delete;

    std::uint16_t port() const { return port_; }

private:
    // A listening socket's TCP information holds its queue: connections waiting to be accepted,
    // and the queue's length.
    tcp_info info() const {
        tcp_info i{};
        socklen_t size = sizeof i;
        ::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &i, &size);
        return i;
    }
    std::size_t queued() const { return info().tcpi_unacked; }
    std::size_t queueLength() const { return info().tcpi_sacked; }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

// A trade peer that starts its answer to the first request it reads and closes the connection
// halfway through it.
class CuttingPeer {
public:
    CuttingPeer() {
        std::string error;
        if (!core_.start(
                "127.0.0.1", 0, [this](simbroker::ListenerCore::Connection& c) { cut(c); }, error)) {
            ADD_FAILURE() << error;
        }
    }
    std::uint16_t port() const { return core_.port(); }
    std::size_t requests() const { return requests_; }

private:
    void cut(simbroker::ListenerCore::Connection& client) {
        const std::string in(client.in.begin(), client.in.end());
        if (in.find("\r\n\r\n") == std::string::npos) {
            return;
        }
        static constexpr char kHalf[] =
            "HTTP/1.1 200 OK\r\nContent-Length: 400\r\nRaw-Length: 400\r\nCompress-Length: 0\r\n"
            "Connection: Keep-Alive\r\n\r\n\x01\x00\x00\x00\x00\x62\x00";
        simbroker::ListenerCore::send(client, reinterpret_cast<const std::uint8_t*>(kHalf), sizeof kHalf - 1);
        ++requests_;
        simbroker::ListenerCore::drop(client);
    }

    std::atomic<std::size_t> requests_{0};
    simbroker::ListenerCore core_;  // last: it stops serving before the count goes
};

// The login reply with one of its first row's cells replaced.
std::string withLoginCell(const std::string& reply, int field, const std::string& value) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < reply.size();) {
        const std::size_t end = reply.find("\r\n", at);
        lines.push_back(reply.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? reply.size() : end + 2;
    }
    auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
            out.push_back(line.substr(at, bar - at));
        }
        return out;
    };
    if (lines.size() < 3) {
        return reply;
    }
    // The column line holds three cells a column: "F<id>", the title, 0.
    const std::vector<std::string> columns = cells(lines[1]);
    std::vector<std::string> row = cells(lines[2]);
    for (std::size_t i = 0; i * 3 < columns.size() && i < row.size(); ++i) {
        if (columns[i * 3] == "F" + std::to_string(field)) {
            row[i] = value;
        }
    }
    lines[2].clear();
    for (const std::string& cell : row) {
        lines[2] += cell + "|";
    }
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

class TradeLoginTest : public ::testing::Test {
public:
    TradeLoginTest() { previousSink_ = set_debug_sink(recordDebug); }
    ~TradeLoginTest() override {
        gate->open();
        set_debug_sink(previousSink_);
        std::lock_guard lock(debugMutex);
        debugText.clear();
    }

    // The application launched with the quote site of the listener and the given trade sites (the
    // listener's by default), no search for the fastest of either.
    void launch(std::vector<std::uint16_t> tradePorts = {}, const AppDriver::Options& options = {}) {
        driver.launch(options);
        ClientInfo& client = *driver.hub().clientinfos();
        client.localhqsites().setBfindbest(false);
        client.localhqsites().setNlastindex(0);
        if (tradePorts.empty()) {
            tradePorts = {driver.tradeBroker().port()};
        }
        std::vector<TradeSite> sites;
        for (std::uint16_t port : tradePorts) {
            sites.push_back(siteAt(port));
        }
        client.localjysites().setTradesites(sites);
        client.localjysites().setBfindbest(false);
        client.localjysites().setNlastindex(0);
    }

    // The broker holds its answers to these requests at the gate. The observer meets every
    // request before its answer, the key exchange's too, which never reaches a responder.
    void gateReplies(std::set<int> indexes) {
        driver.tradeBroker().setRequestObserver([gate = gate, indexes](const TradeRequestRecord& r) {
            if (indexes.contains(r.reqIndex)) {
                gate->pass();
            }
        });
    }
    // The login (1) and shareholder (2) answers at the gate.
    void gateLoginReplies() { gateReplies({1, 2}); }

    // A field of a request's body as the broker read it.
    static std::string fieldOf(const TradeRequestRecord& r, const std::string& key) {
        for (const auto& [k, v] : r.fields) {
            if (k == key) {
                return v;
            }
        }
        return "(none)";
    }
    void chooseBranch(int index) {
        panel().yyb_Combobox->selectItemAtIndex(index);
        panel().comboBoxSelectionDidChange(*panel().yyb_Combobox);
    }
    void chooseSecureMode(int index) {
        panel().aqfs_Combobox->selectItemAtIndex(index);
        panel().comboBoxSelectionDidChange(*panel().aqfs_Combobox);
    }

    EULogin& panel() { return *driver.app().loginWindowsController()->mainView(); }
    std::string tips() { return panel().showTips->stringValue(); }
    QWidget& loginWindow() { return *driver.app().loginWin(); }

    // The four digits the check-code picture shows.
    std::string shownCode() {
        std::string code;
        for (const std::string& line : ui::recordDrawing(*panel().m_yzmview)) {
            if (line.starts_with("drawText \"") && line.size() > 11) {
                code += line[10];
            }
        }
        return code;
    }

    // Types the login as the user does; the check code is the picture's unless given.
    void fill(const std::string& account, const std::string& password, std::optional<std::string> code = {}) {
        panel().account_Combobox->setStringValue({});
        panel().password_Text->setStringValue({});
        panel().yz_Text->setStringValue({});
        if (!account.empty()) {
            AppDriver::type(panel().account_Combobox, account);
        }
        if (!password.empty()) {
            AppDriver::type(panel().password_Text, password);
        }
        const std::string typed = code.value_or(shownCode());
        if (!typed.empty()) {
            AppDriver::type(panel().yz_Text, typed);
        }
    }
    void clickLogin() { AppDriver::click(AppDriver::control(loginWindow(), "登 录")); }

    std::vector<int> tradeRequestIndexes() {
        std::vector<int> indexes;
        for (const auto& r : driver.tradeBroker().requests()) {
            indexes.push_back(r.reqIndex);
        }
        return indexes;
    }
    bool waitForTradeRequests(std::size_t count) {
        return runMainLoopUntil([&] { return driver.tradeBroker().requests().size() >= count; }, 120);
    }
    bool waitForMainWindow() {
        return runMainLoopUntil([&] { return driver.app().window() != nullptr; }, 120);
    }
    bool waitForEnabledPanel() {
        return runMainLoopUntil([&] { return panel().doneButton->isEnabled() && !panel().m_bbusy; }, 120);
    }
    bool waitForAlert(std::size_t count = 1) {
        return runMainLoopUntil([&] { return driver.alerts().shown().size() >= count; }, 120);
    }
    // An attempt on a site where nothing listens ends at once, or its session waits for an answer
    // that never comes: then the session's time-out on the app clock ends it.
    void endTheAttempt() {
        ASSERT_TRUE(
            runMainLoopUntil([&] { return !panel().m_bbusy || panel().tradeSession().isLoggingIn(); }, 120));
        if (panel().tradeSession().isLoggingIn()) {
            driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
        }
    }
    // "确定" acts a tenth of a second later.
    void afterAlert() {
        driver.clock().advance(0.1);
        AppDriver::settle();
    }
    std::string focused() {
        QWidget* widget = driver.app().loginWin()->firstResponder();
        EULogin& p = panel();
        for (auto [field, name] :
             std::initializer_list<std::pair<QWidget*, const char*>>{{p.account_Combobox, "account"},
                                                                     {p.password_Text, "password"},
                                                                     {p.yz_Text, "checkcode"},
                                                                     {p.authpass_Text, "authpass"}}) {
            if (widget != nullptr && (widget == field || widget->parentWidget() == field)) {
                return name;
            }
        }
        return "other";
    }

    // No password may be found in what the client wrote, showed or sent to the broker's log.
    void expectNoSecretAnywhere(const std::string& secret) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(driver.dataHome())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(readFile(entry.path()).find(secret), std::string::npos) << entry.path();
            }
        }
        {
            std::lock_guard lock(debugMutex);
            EXPECT_EQ(debugText.find(secret), std::string::npos) << debugText;
        }
        for (const ui::Alert& alert : driver.alerts().shown()) {
            EXPECT_EQ(alert.message.find(secret), std::string::npos) << alert.message;
        }
        for (const auto& r : driver.tradeBroker().requests()) {
            const std::string line = simbroker::RequestLog::tradeLine(r);
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        EXPECT_TRUE(panel().password_Text->stringValue().empty());
    }

    // Before the driver, whose connections may use it.
    StillTransport transport;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    AppDriver driver;

private:
    DebugSink previousSink_ = nullptr;
};

TEST_F(TradeLoginTest, DemoAccountLogsInShowsEveryStepAndGoesOnToTheQuoteStartUp) {
    launch();
    gateLoginReplies();
    fill("880012", "123456");
    clickLogin();
    EXPECT_TRUE(panel().m_bbusy);
    EXPECT_EQ(tips(), "正在验证用户信息......");
    // The key exchange goes through; the login waits at the gate.
    ASSERT_TRUE(waitForTradeRequests(3));
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1}));
    EXPECT_FALSE(panel().doneButton->isEnabled());
    EXPECT_EQ(tips(), "正在验证用户信息......50％");
    // A short fund account of the chosen branch goes out written in full.
    const TradeRequestRecord login = driver.tradeBroker().requests()[2];
    auto field = [](const TradeRequestRecord& r, const std::string& key) {
        for (const auto& [k, v] : r.fields) {
            if (k == key) {
                return v;
            }
        }
        return std::string("(none)");
    };
    EXPECT_EQ(field(login, "F120"), "000100880012");
    EXPECT_EQ(field(login, "BranchID"), "1");
    EXPECT_EQ(field(login, "F125"), "8");
    EXPECT_EQ(panel().account_Combobox->stringValue(), "000100880012");

    gate->release();
    ASSERT_TRUE(waitForTradeRequests(4));
    EXPECT_EQ(tradeRequestIndexes().back(), 2);
    EXPECT_EQ(tips(), "正在验证用户信息......75％");
    gate->release();

    // Logged in: the quote start-up follows with the controls still disabled, then the main window.
    ASSERT_TRUE(runMainLoopUntil([&] { return !driver.quoteBroker().requests().empty(); }, 120));
    EXPECT_EQ(driver.quoteBroker().requests().front().command, 4200);
    EXPECT_FALSE(panel().doneButton->isEnabled());
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(panel().initHQFlag);
    EXPECT_TRUE(driver.alerts().shown().empty());
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    const ClientInfo& client = *driver.hub().clientinfos();
    EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "880012");
    ASSERT_TRUE(client.gdinfos().gddms());
    EXPECT_EQ(client.gdinfos().gddms()->size(), 3u);
    EXPECT_EQ(driver.hub().tradeInput().gddm, "0100000002");
    ASSERT_TRUE(client.logininfos());
    EXPECT_EQ(client.logininfos()->m_rawzjzh(), "000100880012");
    EXPECT_EQ(client.logininfos()->m_rawbranchid(), "0001演示总部营业部");
    EXPECT_EQ(client.logininfos()->m_strzhlx(), "资金帐号");
    EXPECT_EQ(client.logininfos()->naqfs(), 0);

    // The heartbeat every 30 s of the app clock. The docked panel's first queries go out on the
    // first tick; a heartbeat that comes while a request waits is dropped, so they are let finish.
    const auto heartbeats = [&] {
        std::size_t count = 0;
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            count += r.reqIndex == 0 ? 1 : 0;
        }
        return count;
    };
    const ETradeComm& comm = *driver.hub().g_TradeComm();
    driver.clock().advance(1);
    ASSERT_TRUE(
        runMainLoopUntil([&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; }, 120));
    driver.clock().advance(28);
    AppDriver::settle();
    ASSERT_TRUE(
        runMainLoopUntil([&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; }, 120));
    EXPECT_EQ(heartbeats(), 0u);
    driver.clock().advance(1);
    ASSERT_TRUE(runMainLoopUntil([&] { return heartbeats() == 1; }, 120));
    expectNoSecretAnywhere("123456");

    // The next start on the same day: the remembered login comes back, and the shareholder accounts
    // come from today's cache instead of request 2.
    gate->open();
    driver.tradeBroker().clearRequests();
    launch();
    EXPECT_EQ(panel().account_Combobox->stringValue(), "000100880012");
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1}));
    EXPECT_EQ(driver.hub().tradeInput().gddm, "0100000002");
    ASSERT_TRUE(driver.hub().clientinfos()->gdinfos().gddms());
    EXPECT_EQ(driver.hub().clientinfos()->gdinfos().gddms()->size(), 3u);
    ASSERT_TRUE(driver.hub().clientinfos()->multilogininfos().zhinfos());
    EXPECT_EQ(driver.hub().clientinfos()->multilogininfos().zhinfos()->size(), 1u);
    expectNoSecretAnywhere("123456");
}

// The status line moves with every request of the login, so that a slow broker never leaves it
// frozen: each text is read while the broker holds that request's answer.
TEST_F(TradeLoginTest, EveryRequestOfTheLoginHasItsStatusText) {
    launch();
    gateReplies({98, 99, 1, 2});
    fill("880012", "123456");
    clickLogin();
    const std::vector<std::pair<int, std::string>> expected = {
        {98, "正在验证用户信息......"},
        {99, "正在验证用户信息......25％"},
        {1, "正在验证用户信息......50％"},
        {2, "正在验证用户信息......75％"},
    };
    std::vector<std::pair<int, std::string>> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(waitForTradeRequests(i + 1)) << tips();
        seen.emplace_back(driver.tradeBroker().requests()[i].reqIndex, tips());
        gate->release();
    }
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(waitForMainWindow()) << tips();
    EXPECT_TRUE(driver.alerts().shown().empty());
}

TEST_F(TradeLoginTest, TheCreditAccountLogsInWithoutRememberingIt) {
    launch();
    panel().saveAccount->setState(0);
    fill("990001", "654321");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1, 2}));
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    EXPECT_TRUE(driver.hub().clientinfos()->m_bxyjyflag());
    const auto& last = driver.hub().clientinfos()->logininfos();
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->bsavezh());
    EXPECT_EQ(last->m_rawzjzh(), "");
    const auto& remembered = driver.hub().clientinfos()->multilogininfos().zhinfos();
    EXPECT_TRUE(!remembered || remembered->empty());
    expectNoSecretAnywhere("654321");
}

// Each check stops the attempt before anything is sent, with its alert, and the alert's "确定" puts
// the focus where the user must act.
TEST_F(TradeLoginTest, InputChecksStopTheAttemptWithTheirAlertAndFocus) {
    struct Case {
        const char* name;
        std::function<void(TradeLoginTest&)> setUp;
        std::string account, password;
        std::optional<std::string> code;  // the picture's when absent
        const char* alert;
        const char* focus;
    };
    const Case cases[] = {
        {"no account", nullptr, "", "123456", {}, "请输入帐号", "account"},
        {"broker 27, 10 characters",
         [](TradeLoginTest& t) { t.driver.hub().clientinfos()->setM_nQsbs(27); },
         "1234567890",
         "123456",
         {},
         "帐号不能少于11位",
         "account"},
        {"fixed length for fund accounts",
         [](TradeLoginTest& t) {
             t.driver.hub().clientinfos()->qsconfigs()->jyconfigs()->front().vyybs()->setMustaccountlen(10);
         },
         "123456789",
         "123456",
         {},
         "必须输入10位帐号!",
         "account"},
        {"fixed length does not apply to a shareholder account",
         [](TradeLoginTest& t) {
             t.driver.hub().clientinfos()->qsconfigs()->jyconfigs()->front().vyybs()->setMustaccountlen(10);
             t.panel().zhlx_Combobox->selectItemAtIndex(2);
             t.panel().comboBoxSelectionDidChange(*t.panel().zhlx_Combobox);
         },
         "123456789",
         "",
         {},
         "请输入密码",
         "password"},
        {"no password", nullptr, "880012", "", {}, "请输入密码", "password"},
        {"no check code", nullptr, "880012", "123456", std::string(), "请输入验证码", "checkcode"},
        {"security mode with a password of its own",
         [](TradeLoginTest& t) {
             t.panel().aqfs_Combobox->selectItemAtIndex(1);
             t.panel().comboBoxSelectionDidChange(*t.panel().aqfs_Combobox);
         },
         "880012", "123456", std::string(), "请输入认证口令", "authpass"},
        {"dynamic token mode", [](TradeLoginTest& t) { t.chooseSecureMode(2); }, "880012", "123456",
         std::string(), "请输入动态口令", "authpass"},
        {"network down",
         [](TradeLoginTest& t) {
             t.driver.setHostReachable(false);
             ASSERT_TRUE(runMainLoopUntil([&] { return t.driver.hub().netStat() == 0; }, 60));
         },
         "880012",
         "123456",
         {},
         "网络不可用,请检查网络!",
         "checkcode"},
        {"no trade site",
         [](TradeLoginTest& t) {
             t.driver.hub().clientinfos()->localjysites().setTradesites(std::vector<TradeSite>());
         },
         "880012",
         "123456",
         {},
         "没有可用的交易中心,请检查交易中心设置!",
         "checkcode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        driver.alerts().clear();
        if (c.setUp) {
            c.setUp(*this);
        }
        fill(c.account, c.password, c.code);
        clickLogin();
        ASSERT_EQ(driver.alerts().shown().size(), 1u);
        EXPECT_EQ(driver.alerts().shown()[0].message, c.alert);
        EXPECT_EQ(driver.alerts().shown()[0].title, "提示");
        EXPECT_EQ(driver.alerts().shown()[0].buttons, std::vector<std::string>{"确定"});
        afterAlert();
        EXPECT_EQ(focused(), c.focus);
        EXPECT_FALSE(panel().m_bbusy);
        EXPECT_TRUE(panel().doneButton->isEnabled());
        EXPECT_TRUE(driver.tradeBroker().requests().empty());
        EXPECT_TRUE(driver.hub().tradeInput().GetJymmString().empty());
    }
}

TEST_F(TradeLoginTest, AWrongCheckCodeDrawsANewPictureAndEmptiesTheField) {
    launch();
    const std::string shown = shownCode();
    ASSERT_EQ(shown.size(), 4u);
    const std::string wrong = shown == "0000" ? "1111" : "0000";
    fill("880012", "123456", wrong);
    clickLogin();
    ASSERT_EQ(driver.alerts().shown().size(), 1u);
    EXPECT_EQ(driver.alerts().shown()[0].message, "验证码校验错误，请重新输入验证码");
    EXPECT_EQ(panel().yz_Text->stringValue(), "");
    EXPECT_NE(shownCode(), shown);
    afterAlert();
    EXPECT_EQ(focused(), "checkcode");
    EXPECT_TRUE(driver.tradeBroker().requests().empty());
}

TEST_F(TradeLoginTest, AWrongPasswordShowsTheBrokersRefusalAndLeavesNothingOfTheAccount) {
    launch();
    const std::string codeBefore = shownCode();
    fill("880012", "111111");
    clickLogin();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(driver.alerts().shown()[0].message, "错误信息:1002,交易密码错误");
    EXPECT_TRUE(panel().doneButton->isEnabled());
    EXPECT_TRUE(panel().hqButton->isEnabled());
    EXPECT_FALSE(panel().m_bbusy);
    EXPECT_EQ(panel().tradeButtonnew->state(), 1);
    EXPECT_EQ(panel().yz_Text->stringValue(), "");
    EXPECT_NE(shownCode(), codeBefore);
    afterAlert();
    EXPECT_EQ(focused(), "password");
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_FALSE(driver.hub().heartbeatRunning());
    EXPECT_TRUE(driver.hub().tradeInput().accout.empty());
    EXPECT_TRUE(driver.hub().tradeInput().GetJymmString().empty());
    EXPECT_EQ(driver.hub().tradeInput().sessionID(), 0u);
    EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "");
    EXPECT_FALSE(driver.hub().clientinfos()->logininfos().has_value() &&
                 driver.hub().clientinfos()->logininfos()->m_rawzjzh() == "000100880012");
    expectNoSecretAnywhere("111111");

    // The right password now goes through.
    driver.alerts().clear();
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
}

// A silence on the login request ends on the app clock with the connection's time-out text; the
// next attempt takes the next listed site and goes through.
TEST_F(TradeLoginTest, ASilentLoginTimesOutAndTheNextAttemptUsesTheNextSite) {
    const std::uint16_t port = driver.tradeBroker().port();
    launch({port, port});
    gateLoginReplies();
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForTradeRequests(3));
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 0);
    driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(driver.alerts().shown()[0].message, "接收应答超时或网络已断开");
    EXPECT_TRUE(panel().doneButton->isEnabled());
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    afterAlert();
    EXPECT_EQ(focused(), "password");

    gate->open();
    driver.alerts().clear();
    // With more than one site the picture stays, and so does the code typed for it.
    EXPECT_FALSE(panel().yz_Text->stringValue().empty());
    panel().yz_Text->setStringValue({});
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(driver.alerts().shown().empty());
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 1);
    EXPECT_GE(driver.tradeBroker().connectionsAccepted(), 2u);
}

// A request of the key exchange gets no answer: once the time-out has passed on the app clock the
// attempt ends with the exchange's alert, a new check code, the panel usable again and the focus in
// the emptied password field; the next attempt goes through.
TEST_F(TradeLoginTest, ASilentKeyExchangeTimesOutWithItsAlert) {
    for (const int silent : {98, 99}) {
        SCOPED_TRACE(silent);
        gate->open();
        gate = std::make_shared<ReplyGate>();
        launch();
        driver.alerts().clear();
        driver.tradeBroker().clearRequests();
        gateReplies({silent});
        fill("880012", "123456");
        const std::string codeBefore = shownCode();
        clickLogin();
        ASSERT_TRUE(waitForTradeRequests(silent == 98 ? 1 : 2));
        EXPECT_EQ(tradeRequestIndexes().back(), silent);
        EXPECT_TRUE(panel().m_bbusy);
        driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
        ASSERT_TRUE(waitForEnabledPanel()) << tips();
        ASSERT_TRUE(waitForAlert());
        AppDriver::settle();
        ASSERT_EQ(driver.alerts().shown().size(), 1u);
        EXPECT_EQ(driver.alerts().shown()[0].message, "连接交易中心超时或网络已断开");
        EXPECT_EQ(driver.alerts().shown()[0].title, "提示");
        // The status line no longer says the login runs: it asks for the password.
        EXPECT_EQ(tips(), "请输入密码信息");
        EXPECT_TRUE(panel().hqButton->isEnabled());
        EXPECT_EQ(panel().yz_Text->stringValue(), "");
        EXPECT_NE(shownCode(), codeBefore);
        afterAlert();
        EXPECT_EQ(focused(), "password");
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(driver.app().window(), nullptr);
        expectNoSecretAnywhere("123456");

        gate->open();
        driver.alerts().clear();
        fill("880012", "123456");
        clickLogin();
        ASSERT_TRUE(waitForMainWindow()) << tips();
        for (const auto& alert : driver.alerts().shown())
            ADD_FAILURE() << "alert: " << alert.message;
    }
}

// A key exchange that gets no answer ends the attempt on the app clock with one alert; the
// connection's own time-out of the request, which comes after, is no second failure.
TEST_F(TradeLoginTest, AKeyExchangeTimedOutTwiceShowsOneAlert) {
    AppDriver::Options options;
    options.transport = &transport;
    options.watchdogs = true;
    launch({}, options);
    driver.alerts().clear();
    gateReplies({98});
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForTradeRequests(1));
    ETradeComm& comm = driver.hub().tradeComm();
    const std::int32_t timeOutsBefore = comm.timeoutCount();
    driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
    ASSERT_TRUE(waitForAlert());
    ASSERT_TRUE(waitForEnabledPanel()) << tips();
    // The connection gives the request up as well, and the exchange hears of it.
    transport.shift += 1000;
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return comm.timeoutCount() > timeOutsBefore || comm.queuedRequests() == 0; }, 120));
    AppDriver::settle();
    std::vector<std::string> shown;
    for (const auto& alert : driver.alerts().shown()) {
        shown.push_back(alert.message);
    }
    EXPECT_EQ(shown, std::vector<std::string>{"连接交易中心超时或网络已断开"});
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
}

// However the key exchange's first request fails, the user hears it once, in words that say what
// happened (an answer that cannot be read is no time-out, a refused connection names the site that
// refused it, the server's refusal is its own): whether the failure (an answer that is
// none, or the connection's own time-out of the request on the transport's clock) or the login's
// time-out on the app clock comes first, the other passing after it adds no alert, leaves no control
// disabled and no request waiting.
TEST_F(TradeLoginTest, AKeyExchangeThatFailsShowsOneAlertWhicheverTimeOutComesFirst) {
    enum class Peer { Silent, Refusing, Closing, Cutting, Garbage, HugeLength, HugeOffer, SessionInvalid };
    const struct {
        const char* name;
        Peer peer;
        const char* alert;  // none: the refusal, naming the site
    } rows[] = {
        {"no answer", Peer::Silent, RuvT2EEEx::kFailedText},
        {"a refused connection", Peer::Refusing, nullptr},
        {"the connection closed instead of an answer", Peer::Closing, RuvT2EEEx::kFailedText},
        {"the connection closed halfway through the answer", Peer::Cutting, RuvT2EEEx::kFailedText},
        {"bytes that are no reply", Peer::Garbage, RuvT2EEEx::kUnreadableText},
        {"a Content-Length of 99999999999999", Peer::HugeLength, RuvT2EEEx::kUnreadableText},
        {"a key offer of 4 MB", Peer::HugeOffer, RuvT2EEEx::kUnreadableText},
        // The server's own refusal came over a working link: told in its words.
        {"the server's answer SESSION无效", Peer::SessionInvalid, "错误信息:423,SESSION无效"},
    };
    AppDriver::Options options;
    options.transport = &transport;
    options.watchdogs = true;
    for (int run = 0; run < 2 * static_cast<int>(std::size(rows)); ++run) {
        const auto& row = rows[run / 2];
        const bool connectionFirst = run % 2 == 0;
        // Bytes that are no reply fail the exchange as they arrive, and a refused or closed
        // connection fails the attempt as it goes, before any time-out.
        const bool answered = row.peer != Peer::Silent;
        if (answered && !connectionFirst) {
            continue;
        }
        SCOPED_TRACE(testing::Message()
                     << row.name
                     << (connectionFirst ? ", the failure first" : ", the login's time-out first"));
        gate->open();
        gate = std::make_shared<ReplyGate>();
        RefusingPort refusing;
        CuttingPeer cutting;
        const std::uint16_t port = row.peer == Peer::Refusing  ? refusing.port()
                                   : row.peer == Peer::Cutting ? cutting.port()
                                                               : driver.tradeBroker().port();
        launch({port}, options);
        driver.alerts().clear();
        driver.tradeBroker().clearRequests();
        if (row.peer == Peer::Silent) {
            gateReplies({98});
        } else if (row.peer == Peer::Closing) {
            driver.tradeBroker().injectFault(simbroker::TradeFault::Close);
        } else if (row.peer == Peer::Garbage) {
            driver.tradeBroker().injectFault(simbroker::TradeFault::Garbage);
        } else if (row.peer == Peer::HugeLength) {
            driver.tradeBroker().injectFault(simbroker::TradeFault::HugeLength);
        } else if (row.peer == Peer::SessionInvalid) {
            driver.tradeBroker().injectFault(simbroker::TradeFault::SessionInvalid);
        }
        driver.tradeBroker().setKeyOfferFault(row.peer == Peer::HugeOffer ? simbroker::KeyOfferFault::Huge
                                                                          : simbroker::KeyOfferFault::None);
        fill("880012", "123456");
        clickLogin();
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return panel().tradeSession().isLoggingIn() || !driver.alerts().shown().empty(); }, 120));
        ETradeComm& comm = driver.hub().tradeComm();
        // The key offer's request has gone out (and met the peer's fault, where one answers).
        const auto sent = [&] {
            switch (row.peer) {
                case Peer::Refusing:
                    return true;
                case Peer::Cutting:
                    return cutting.requests() > 0;
                default:
                    return !tradeRequestIndexes().empty();
            }
        };
        ASSERT_TRUE(runMainLoopUntil(sent, 120));
        if (answered) {
            ASSERT_TRUE(waitForAlert()) << tips();
        }
        const auto timeOut = [&](bool connection) {
            if (connection) {
                transport.shift += comm.njobtimeout + 1;
            } else {
                driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
            }
        };
        timeOut(connectionFirst);
        ASSERT_TRUE(waitForAlert()) << tips();
        ASSERT_TRUE(waitForEnabledPanel()) << tips();
        timeOut(!connectionFirst);
        ASSERT_TRUE(
            runMainLoopUntil([&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; }, 120));
        AppDriver::settle();
        std::vector<std::string> shown;
        for (const auto& alert : driver.alerts().shown()) {
            shown.push_back(alert.message);
        }
        EXPECT_EQ(shown, std::vector<std::string>{row.alert != nullptr ? row.alert : refusedBy(port)});
        EXPECT_FALSE(panel().tradeSession().isLoggingIn());
        EXPECT_TRUE(panel().doneButton->isEnabled());
        EXPECT_TRUE(panel().hqButton->isEnabled());
        EXPECT_TRUE(panel().password_Text->isEnabled());
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(driver.app().window(), nullptr);
    }
}

// The shareholder query gets no answer: the session's time-out on the app clock ends the attempt with
// its own alert, and the login that went through is undone.
TEST_F(TradeLoginTest, ASilentShareholderQueryTimesOutWithItsAlert) {
    launch();
    gateLoginReplies();
    fill("880012", "123456");
    const std::string codeBefore = shownCode();
    clickLogin();
    ASSERT_TRUE(waitForTradeRequests(3));
    gate->release();  // the login's answer; the shareholders' stays at the gate
    ASSERT_TRUE(waitForTradeRequests(4));
    EXPECT_EQ(tradeRequestIndexes().back(), 2);
    EXPECT_EQ(tips(), "正在验证用户信息......75％");
    driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(driver.alerts().shown()[0].message, "获取股东代码超时!");
    EXPECT_TRUE(panel().doneButton->isEnabled());
    EXPECT_FALSE(panel().m_bbusy);
    EXPECT_EQ(panel().tradeButtonnew->state(), 1);
    // One trade site: a new check code.
    EXPECT_EQ(panel().yz_Text->stringValue(), "");
    EXPECT_NE(shownCode(), codeBefore);
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_FALSE(driver.hub().heartbeatRunning());
    EXPECT_EQ(driver.app().window(), nullptr);
    expectNoSecretAnywhere("123456");

    gate->open();
    driver.alerts().clear();
    EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "");
    TradeSiteInfo& quoteSites = driver.hub().clientinfos()->localhqsites();
    quoteSites.setBfindbest(false);
    quoteSites.setNlastindex(0);
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow()) << tips();
}

// A trade site where nothing listens: the attempt ends at once with one alert naming the site that
// refused, the next attempt takes the second site; when every site has failed in turn, the user
// hears that too.
TEST_F(TradeLoginTest, ADeadSiteMovesOnToTheNextAndAFullRoundIsTold) {
    const std::uint16_t dead = deadPort();
    auto failOnce = [&] {
        fill("880012", "123456");
        clickLogin();
        ASSERT_TRUE(waitForEnabledPanel());
        AppDriver::settle();
    };
    launch({dead, driver.tradeBroker().port()});
    failOnce();
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(driver.app().window(), nullptr);
    driver.alerts().clear();
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 1);

    // Two dead sites: the second failure completes the round.
    gate->open();
    launch({dead, dead});
    auto told = [&] {
        std::vector<std::string> texts;
        for (const auto& alert : driver.alerts().shown()) {
            texts.push_back(alert.message);
        }
        driver.alerts().clear();
        return texts;
    };
    driver.alerts().clear();
    failOnce();
    EXPECT_EQ(told(), std::vector<std::string>{refusedBy(dead)});
    failOnce();
    EXPECT_EQ(told(), std::vector<std::string>{refusedBy(dead, true)});
}

// After a whole round of sites that refused the connection, the next attempt begins again with
// the main (first listed) site, not with the site that refused last.
TEST_F(TradeLoginTest, AfterAWholeRoundOfRefusedSitesTheNextAttemptBeginsWithTheMainSite) {
    RefusingPort mainSite;
    RefusingPort backup;
    RefusingPort lastBackup;
    launch({mainSite.port(), backup.port(), lastBackup.port()});
    std::vector<std::string> told;
    for (int attempt = 0; attempt < 4; ++attempt) {
        driver.alerts().clear();
        fill("880012", "123456");
        clickLogin();
        ASSERT_TRUE(waitForEnabledPanel());
        ASSERT_TRUE(waitForAlert());
        AppDriver::settle();
        for (const auto& alert : driver.alerts().shown()) {
            told.push_back(alert.message);
        }
    }
    EXPECT_EQ(told,
              (std::vector<std::string>{refusedBy(mainSite.port()), refusedBy(backup.port()),
                                        refusedBy(lastBackup.port(), true), refusedBy(mainSite.port())}));
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
}

// After a key exchange that timed out, the attempts go on to the backup sites. Whatever a backup
// site does (refuses the connection, takes it and never answers, closes it instead of answering),
// the attempt ends with exactly one alert that says why, while the status line has named the site
// being tried; a refused or closed connection ends the attempt at once, without any clock moving;
// the check code is new after each attempt. The last backup site ends the round, which is told. A
// site that refused is named, and the user's network is not blamed for it.
TEST_F(TradeLoginTest, BackupSitesThatDoNotAnswerEndEachAttemptWithOneAlertThatSaysWhy) {
    enum class Backup { Refusing, Silent, Closing };
    const struct {
        const char* name;
        Backup backup;
        const char* alert;  // none: the refusal, naming the site
    } rows[] = {
        {"a refused connection", Backup::Refusing, nullptr},
        {"no answer", Backup::Silent, "连接交易中心超时或网络已断开"},
        {"the connection closed instead of an answer", Backup::Closing, "连接交易中心超时或网络已断开"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gate->open();
        gate = std::make_shared<ReplyGate>();
        RefusingPort refusing;
        const std::uint16_t broker = driver.tradeBroker().port();
        const std::uint16_t backup = row.backup == Backup::Refusing ? refusing.port() : broker;
        launch({broker, backup, backup});
        driver.alerts().clear();
        driver.tradeBroker().clearRequests();
        // What the status line says at each step of the login.
        std::vector<std::string> said;
        auto shown = panel().tradeSession().stepped;
        panel().tradeSession().stepped = [&, shown](TradeSession::Step step) {
            shown(step);
            said.push_back(tips());
        };
        auto attempt = [&] {
            said.clear();
            driver.alerts().clear();
            fill("880012", "123456");
            const std::string code = shownCode();
            clickLogin();
            return code;
        };
        auto alerts = [&] {
            std::vector<std::string> texts;
            for (const auto& alert : driver.alerts().shown()) {
                texts.push_back(alert.message);
            }
            return texts;
        };

        // The first site does not answer the key offer.
        gateReplies({98});
        attempt();
        ASSERT_TRUE(waitForTradeRequests(1));
        driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
        ASSERT_TRUE(waitForEnabledPanel()) << tips();
        AppDriver::settle();
        EXPECT_EQ(alerts(), std::vector<std::string>{"连接交易中心超时或网络已断开"});
        EXPECT_EQ(said.front(),
                  "正在连接交易主站:演示交易主站(127.0.0.1:" + std::to_string(broker) + ")......");

        // The backup sites, one attempt each.
        for (int site = 1; site <= 2; ++site) {
            SCOPED_TRACE(site);
            driver.tradeBroker().clearRequests();
            gate->open();
            gate = std::make_shared<ReplyGate>();
            // The last attempt's held answer goes first, so that the fault below meets this one's.
            const std::uint64_t mark = driver.tradeBroker().mark();
            ASSERT_TRUE(runMainLoopUntil([&] { return driver.tradeBroker().caughtUp(mark); }, 120));
            if (row.backup == Backup::Silent) {
                gateReplies({98});
            } else {
                driver.tradeBroker().setRequestObserver({});
                if (row.backup == Backup::Closing) {
                    driver.tradeBroker().injectFault(simbroker::TradeFault::Close);
                }
            }
            const std::string codeBefore = attempt();
            if (row.backup == Backup::Silent) {
                ASSERT_TRUE(waitForTradeRequests(1));
                EXPECT_TRUE(panel().m_bbusy);
                driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
            }
            // Neither the app's clock nor the connection's moves for a refused or closed one.
            ASSERT_TRUE(waitForEnabledPanel()) << tips();
            ASSERT_TRUE(waitForAlert());
            AppDriver::settle();
            // The last site ends the round, and the next one begins with the main site.
            const bool last = site == 2;
            EXPECT_EQ(driver.hub().tradeSiteIndex(), last ? 0 : site);
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said.front(),
                      "正在连接交易主站:演示交易主站(127.0.0.1:" + std::to_string(backup) + ")......");
            const std::string alert = row.alert == nullptr ? refusedBy(backup, last)
                                      : last ? "连接交易服务器失败,请检查网络环境!"
                                             : row.alert;
            EXPECT_EQ(alerts(), std::vector<std::string>{alert});
            EXPECT_NE(shownCode(), codeBefore);
            EXPECT_EQ(panel().yz_Text->stringValue(), "");
            EXPECT_TRUE(panel().doneButton->isEnabled());
            EXPECT_FALSE(driver.hub().tradeLoginFlag());
            EXPECT_FALSE(driver.hub().tradeComm().isRequestInFlight());
        }
        // Every attempt has found an answer: nothing more comes.
        driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
        AppDriver::settle();
        EXPECT_EQ(driver.alerts().shown().size(), 1u);
    }
}

// The broker is down and only one site is listed: the attempt ends with the panel usable again.
TEST_F(TradeLoginTest, BrokerDownEndsTheAttempt) {
    launch();
    driver.tradeBroker().stop();
    fill("880012", "123456");
    clickLogin();
    endTheAttempt();
    ASSERT_TRUE(waitForEnabledPanel());
    ASSERT_TRUE(waitForAlert());
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(driver.app().window(), nullptr);
    EXPECT_TRUE(panel().password_Text->stringValue().empty());
    EXPECT_TRUE(driver.hub().tradeInput().GetJymmString().empty());
}

// From the main window the login hands over to the delegate's afterLogin: the login window closes
// and no quote start-up runs again.
TEST_F(TradeLoginTest, ALoginFromTheMainWindowClosesTheLoginWindow) {
    launch();
    AppDriver::click(AppDriver::control(loginWindow(), "独立行情"));
    ASSERT_TRUE(waitForMainWindow());
    // The main window's pages ask for their first data.
    AppDriver::settle();
    const std::size_t quoteRequests = driver.quoteBroker().requests().size();
    driver.app().showLogin();
    AppDriver::settle();
    EXPECT_TRUE(panel().loginType);
    EXPECT_TRUE(driver.app().loginWin()->isVisible());
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(runMainLoopUntil([&] { return !driver.app().loginWin()->isVisible(); }, 120));
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1, 2}));
    AppDriver::settle();
    // No second quote start-up: the quote pages may only refresh what they show.
    const std::vector<simbroker::QuoteRequestRecord> requests = driver.quoteBroker().requests();
    for (std::size_t i = quoteRequests; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].command == 4603 || requests[i].command == 4604) << requests[i].command;
    }
    EXPECT_FALSE(driver.app().inLoginModalSession());
    EXPECT_EQ(driver.quits(), 0);
}

// A login whose choices cannot be saved (here a full disk) goes on, and says in words that the
// account must be chosen again next time.
TEST_F(TradeLoginTest, ALoginWhoseChoicesCannotBeSavedSaysSo) {
    launch();
    AppDriver::click(AppDriver::control(loginWindow(), "独立行情"));
    ASSERT_TRUE(waitForMainWindow());
    AppDriver::settle();
    driver.app().showLogin();
    AppDriver::settle();
    driver.alerts().clear();
    fill("880012", "123456");
    keyed_archive_detail::failWritesWith = ENOSPC;
    clickLogin();
    const bool closed = runMainLoopUntil([&] { return !driver.app().loginWin()->isVisible(); }, 120);
    AppDriver::settle();
    keyed_archive_detail::failWritesWith = 0;
    ASSERT_TRUE(closed);
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    std::vector<std::string> messages;
    for (const ui::Alert& alert : driver.alerts().shown()) {
        messages.push_back(alert.message);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"登录信息未能保存(磁盘空间不足)，下次登录需重新选择帐号。"});
}

// The list asks for the fastest trade site: every listed site is probed while the status line says
// so, and the login goes to the fastest site that answered. The search does not wait for the last
// probe outstanding, here that of a site whose connect never completes; a second site refuses at
// once, and the broker's listener answers. Nothing depends on how long any of it takes.
TEST_F(TradeLoginTest, TheFastestAnsweringTradeSiteIsSearchedForAndUsed) {
    HeldSite never;
    RefusingPort refusing;
    AppDriver::Options options;
    SiteSearchSettings search;
    // No deadline of the search's own: it ends when all probes but one have answered.
    search.collectSeconds = 3600;
    search.connectSeconds = 3600;
    options.siteSearch = search;
    launch({never.port(), refusing.port(), driver.tradeBroker().port()}, options);
    driver.hub().clientinfos()->localjysites().setBfindbest(true);
    fill("880012", "123456");
    clickLogin();
    EXPECT_EQ(tips(), "正在查找最快交易主站......");
    EXPECT_TRUE(panel().m_bbusy);
    EXPECT_FALSE(panel().doneButton->isEnabled());
    EXPECT_FALSE(panel().hqButton->isEnabled());

    ASSERT_TRUE(waitForMainWindow()) << tips() << ", trade site " << driver.hub().tradeSiteIndex();
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1, 2}));
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 2);
    // The search's probe, then the login's connection.
    EXPECT_GE(driver.tradeBroker().connectionsAccepted(), 2u);
    EXPECT_TRUE(driver.alerts().shown().empty());
    // The chosen site is saved for the next start.
    TradeSiteInfo saved;
    ASSERT_TRUE(driver.hub().clientinfos()->caches()->loadLocalJySite(saved));
    EXPECT_EQ(saved.nlastindex(), 2);
}

// A login reply for an account that trades futures or Hong Kong shares: the client trades stocks
// only, so the attempt ends with its alert, and nothing of the account stays.
TEST_F(TradeLoginTest, AnAccountThatIsNotForStocksIsRefused) {
    for (int field : {500, 580}) {
        SCOPED_TRACE(field);
        launch();
        driver.alerts().clear();
        driver.tradeBroker().clearRequests();
        driver.tradeBroker().setResponder(
            [office = &driver.backOffice(), field](const TradeRequestRecord& r) {
                const std::string reply = office->answer(r);
                return r.reqIndex == 1 ? withLoginCell(reply, field, "1") : reply;
            });
        fill("880012", "123456");
        clickLogin();
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(driver.alerts().shown()[0].message, "本系统只支持普通股票交易!");
        EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1}));
        ASSERT_TRUE(waitForEnabledPanel());
        EXPECT_EQ(panel().tradeButtonnew->state(), 1);
        EXPECT_EQ(panel().hqButton->state(), 0);
        afterAlert();
        EXPECT_EQ(focused(), "account");
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_FALSE(driver.hub().heartbeatRunning());
        EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "");
        EXPECT_TRUE(driver.hub().tradeInput().accout.empty());
        EXPECT_EQ(driver.hub().tradeInput().sessionID(), 0u);
        EXPECT_EQ(driver.app().window(), nullptr);
        expectNoSecretAnywhere("123456");
    }
    // A stock account goes through from the same panel. (The refusal set the client state up
    // afresh from the bundle: the quote start-up that follows the login is pointed at the broker's
    // listener again.)
    driver.backOffice().attach(driver.tradeBroker());
    TradeSiteInfo& quoteSites = driver.hub().clientinfos()->localhqsites();
    quoteSites.setBfindbest(false);
    quoteSites.setNlastindex(0);
    driver.alerts().clear();
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow()) << tips();
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
}

// Broker 22 sends the chosen branch's id as its branch number and the account as typed; the other
// brokers write a short fund account out in full with the branch in front.
TEST_F(TradeLoginTest, TheBranchNumberFollowsTheBrokersRule) {
    struct Case {
        std::int16_t broker;
        int branch;  // index in the branch box: 0001, 0002, 0003
        const char* account;
        const char* branchId;
        const char* alert;  // none when empty
    };
    const Case cases[] = {
        {22, 2, "880012", "3", ""},
        {22, 1, "880012", "2", ""},
        {3, 0, "000100880012", "1", ""},
        // The demo account belongs to branch 1: written out for branch 3 the broker does not know it.
        {3, 2, "000300880012", "3", "错误信息:1001,账号不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "broker " << c.broker << " branch " << c.branch);
        launch();
        driver.alerts().clear();
        driver.tradeBroker().clearRequests();
        driver.hub().clientinfos()->setM_nQsbs(c.broker);
        chooseBranch(c.branch);
        // No remembered login for the account box to complete the typed account to.
        panel().saveAccount->setState(0);
        fill("880012", "123456");
        clickLogin();
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return driver.app().window() != nullptr || !driver.alerts().shown().empty(); }, 120));
        ASSERT_GE(driver.tradeBroker().requests().size(), 3u);
        const TradeRequestRecord login = driver.tradeBroker().requests()[2];
        ASSERT_EQ(login.reqIndex, 1);
        EXPECT_EQ(fieldOf(login, "F120"), c.account);
        EXPECT_EQ(fieldOf(login, "BranchID"), c.branchId);
        EXPECT_EQ(panel().account_Combobox->stringValue(), c.account);
        if (*c.alert) {
            ASSERT_EQ(driver.alerts().shown().size(), 1u);
            EXPECT_EQ(driver.alerts().shown()[0].message, c.alert);
            EXPECT_EQ(driver.app().window(), nullptr);
        } else {
            EXPECT_TRUE(driver.alerts().shown().empty());
            EXPECT_NE(driver.app().window(), nullptr);
        }
    }
}

// The dynamic-token mode asks for the token instead of a check code and sends it with its type; the
// token is kept nowhere.
TEST_F(TradeLoginTest, TheDynamicTokenModeSendsTheTokenInsteadOfACheckCode) {
    launch();
    chooseSecureMode(2);
    fill("880012", "123456", std::string());
    AppDriver::type(panel().authpass_Text, "otp4711");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(driver.alerts().shown().empty());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1, 2}));
    const TradeRequestRecord login = driver.tradeBroker().requests()[2];
    EXPECT_EQ(fieldOf(login, "F1210"), "2");
    EXPECT_EQ(fieldOf(login, "F1211"), "otp4711");
    ASSERT_TRUE(driver.hub().clientinfos()->logininfos());
    EXPECT_EQ(driver.hub().clientinfos()->logininfos()->naqfs(), 2);
    EXPECT_TRUE(panel().authpass_Text->stringValue().empty());
    expectNoSecretAnywhere("otp4711");
    expectNoSecretAnywhere("123456");

    // The next start comes back in the same mode.
    launch();
    EXPECT_EQ(panel().aqfs_Combobox->indexOfSelectedItem(), 2);
}

// The account box completes a typed account to a remembered login's listed text, "account(type)":
// the remembered raw account goes out, not the listed text.
TEST_F(TradeLoginTest, AnAccountCompletedToARememberedLoginSendsItsRawAccount) {
    launch();
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    driver.tradeBroker().clearRequests();
    launch();
    panel().account_Combobox->setStringValue({});
    AppDriver::type(panel().account_Combobox, "0001");
    ASSERT_EQ(panel().account_Combobox->stringValue(), "000100880012(资金帐号)");
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_GE(driver.tradeBroker().requests().size(), 3u);
    EXPECT_EQ(fieldOf(driver.tradeBroker().requests()[2], "F120"), "000100880012");
    EXPECT_TRUE(driver.alerts().shown().empty());
}

}  // namespace
