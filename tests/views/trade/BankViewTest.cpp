// The money page logged in to the simulated broker: the rows each bank link's password flags ask
// for, the Return chain, the checks in their order, the confirmation, requests 14 and 16 as the
// broker receives them, the result texts, and the password fields empty after every send.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "tests/views/trade/MoneyPagesHost.h"

namespace {

using Rows = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so every test starts with its own host,
// broker state and page. In the tests below tag 10 is bank to broker, 11 broker to bank and 13 the
// balance.
class BankPage : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a host
    // that did not start.
    void SetUp() override { ASSERT_TRUE(host.start()); }

    ETradeBankView& page() { return *host.bank; }
    // Opens the transfer (14) or the balance (50) function.
    void open(std::int32_t pareOne) { ASSERT_TRUE(host.route(6103, pareOne)); }

    // The first bank link of the client state with the flags given, then the page shown again.
    void setFlags(std::int32_t zr, std::int32_t zc, std::int32_t ye) {
        // The list is copied, its first entry changed and the whole list put back. The three
        // arguments rule tags 10, 11 and 13 in that order. The list must not be empty, as front()
        // is called on it unchecked. The page reads the flags when it is shown, hence the call at
        // the end.
        YhxxInfo& banks = host.hub->clientinfos()->yhxxs();
        std::vector<Yhxxmx> list = *banks.yhmxs();
        list.front().setNzrmmflag(zr);
        list.front().setNzcmmflag(zc);
        list.front().setNyemmflag(ye);
        banks.setYhmxs(list);
        page().onviewWillAppear();
    }
    // The user picks an entry of a chooser.
    static void choose(ui::ComboBox& box, int index) {
        // Setting the index from code does not raise Qt's activated signal, which stands for a
        // user's choice, so it is emitted by hand after the index is in place.
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    static void type(QWidget& field, const std::string& text) {
        QTest::keyClicks(&field, QString::fromStdString(text));
    }
    static void pressReturn(QWidget& field) { QTest::keyClick(&field, Qt::Key_Return); }

    // The labels of the rows shown, from the top.
    Rows rows() {
        // Each visible label is paired with its height on the page, so the result gives the order
        // on screen and not the order of this list. A row left visible by mistake turns up as an
        // extra entry.
        std::vector<std::pair<double, std::string>> shown;
        for (ui::Label* label : {&page().zzfsLabel(), &page().xzyhLabel(), &page().zjmmLabel(),
                                 &page().yhmmLabel(), &page().zzjeLabel(), &page().xzbzLabel(),
                                 &page().yhyeLabel(), &page().zczhLabel(), &page().zrzhLabel()}) {
            if (!label->isHidden()) {
                shown.emplace_back(ui::widgetFrame(*label).y, label->stringValue());
            }
        }
        // The larger y comes first because these frames count upwards from the bottom. The button
        // expected 30 below the last field has a y smaller by 30.
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        Rows out;
        for (const auto& [y, text] : shown) {
            out.push_back(text);
        }
        return out;
    }
    // Compares the window's first responder by address with the fields the tests care about. No
    // focus at all gives "other" too, since null matches none of them.
    std::string focused() {
        const QWidget* w = host.window->firstResponder();
        const std::pair<const QWidget*, const char*> names[] = {
            {&page().zjmmText(), "fund"},           {&page().yhmmText(), "bank"},
            {&page().zzjeText(), "amount"},         {&page().doneButton(), "button"},
            {&page().xzyhComboBox(), "banks"},      {&page().zczhComboBox(), "source"},
            {&page().zrzhComboBox(), "destination"}};
        for (const auto& [widget, name] : names) {
            if (w == widget) {
                return name;
            }
        }
        return "other";
    }
    bool passwordsEmpty() { return page().zjmmText().text().isEmpty() && page().yhmmText().text().isEmpty(); }

    MoneyPagesHost host;
};

TEST_F(BankPage, TheBrokersFlagsReachTheLinksAndTheirRows) {
    // The three flags get different values, so a mix-up between them on the way from the broker to
    // the link would show. The page opens in tag 10, whose flag is 1 here, so the fund password
    // row appears and the bank password row does not.
    host.backOffice.setBankLink("880012",
                                {"B03", "工商银行", "6222000000000001", 0, "880012", "1111", 1, 2, 3});
    open(14);
    const Yhxxmx& link = *page().m_pyhmx();
    EXPECT_EQ(link.yhdm(), "B03");
    EXPECT_EQ(link.nzrmmflag(), 1);
    EXPECT_EQ(link.nzcmmflag(), 2);
    EXPECT_EQ(link.nyemmflag(), 3);
    EXPECT_EQ(page().tag(), 10);
    EXPECT_EQ(page().zzfsComboBox().stringValue(), "银行转证券(转入)");
    EXPECT_EQ(page().xzyhComboBox().stringValue(), "B03  工商银行");
    EXPECT_EQ(page().xzyhComboBox().numberOfItems(), 3);
    EXPECT_EQ(rows(), (Rows{"转账方式:", "选择银行:", "资金密码:", "转账金额:"}));
    EXPECT_EQ(focused(), "fund");
}

// One row of the table: the tag to reach, the value of that tag's own flag, the labels expected
// from the top and the name focused() must return.
struct FlagCase {
    std::int32_t mode;
    std::int32_t flag;
    Rows rows;
    const char* focus;
};

TEST_F(BankPage, RowsAndFocusFollowThePasswordFlagOfTheMode) {
    // The flag reads as bits: 1 asks for the fund password and 2 for the bank password, so 3 and 7
    // both ask for the two. The focus goes to the first password shown, else to the amount, or to
    // the button for the balance, which has no field to fill in.
    const FlagCase cases[] = {
        {10, 0, {"转账方式:", "选择银行:", "转账金额:"}, "amount"},
        {10, 1, {"转账方式:", "选择银行:", "资金密码:", "转账金额:"}, "fund"},
        {10, 2, {"转账方式:", "选择银行:", "银行密码:", "转账金额:"}, "bank"},
        {10, 3, {"转账方式:", "选择银行:", "资金密码:", "银行密码:", "转账金额:"}, "fund"},
        {11, 0, {"转账方式:", "选择银行:", "转账金额:"}, "amount"},
        {11, 1, {"转账方式:", "选择银行:", "资金密码:", "转账金额:"}, "fund"},
        {11, 2, {"转账方式:", "选择银行:", "银行密码:", "转账金额:"}, "bank"},
        {11, 7, {"转账方式:", "选择银行:", "资金密码:", "银行密码:", "转账金额:"}, "fund"},
        {13, 0, {"选择银行:", "银行余额:"}, "button"},
        {13, 1, {"选择银行:", "资金密码:", "银行余额:"}, "fund"},
        {13, 2, {"选择银行:", "银行密码:", "银行余额:"}, "bank"},
        {13, 3, {"选择银行:", "资金密码:", "银行密码:", "银行余额:"}, "fund"},
    };
    open(14);
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flag " << c.flag);
        // The other two flags differ, so that only the mode's own flag can give these rows.
        const std::int32_t other = (c.flag + 1) % 4;
        // For tag 11 with flag 7, other is (7 + 1) % 4 = 0 and the call is setFlags(0, 7, 0). A
        // page that read a neighbouring flag would then show no password row and fail the case.
        setFlags(c.mode == 10 ? c.flag : other, c.mode == 11 ? c.flag : other, c.mode == 13 ? c.flag : other);
        if (c.mode == 13) {
            open(50);
        } else {
            open(14);
            // An amount is put in first so that the switch to the other direction can be seen to
            // empty it.
            page().zzjeText().setStringValue("12");
            if (c.mode == 11) {
                choose(page().zzfsComboBox(), 1);
                EXPECT_TRUE(page().zzjeText().text().isEmpty());
            }
        }
        EXPECT_EQ(page().tag(), c.mode);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(focused(), c.focus);
        // The last row is the balance in tag 13 and the amount otherwise. The casts give both
        // branches one type. The button is measured from that row, so it has to move as password
        // rows come and go.
        const ui::Rect last = ui::widgetFrame(c.mode == 13 ? static_cast<QWidget&>(page().yhyeText())
                                                           : static_cast<QWidget&>(page().zzjeText()));
        EXPECT_EQ(ui::widgetFrame(page().doneButton()), (ui::Rect{330, last.y - 30, 70, 25}));
        EXPECT_EQ(page().doneButton().title(), c.mode == 13 ? "查 询" : "转 账");
    }
    EXPECT_TRUE(host.alerts.shown().empty());
}

TEST_F(BankPage, ReturnMovesThroughThePasswordsAndTheBankPasswordIsCheckedFirst) {
    open(14);
    // Only the outgoing direction asks for passwords here, so the later switch back to entry 0
    // gives a page with the amount alone.
    setFlags(0, 3, 0);
    choose(page().zzfsComboBox(), 1);
    ASSERT_EQ(page().tag(), 11);
    ASSERT_EQ(focused(), "fund");
    pressReturn(page().zjmmText());
    EXPECT_EQ(focused(), "bank");
    pressReturn(page().yhmmText());
    EXPECT_EQ(focused(), "amount");
    type(page().zzjeText(), "10");
    pressReturn(page().zzjeText());
    // Both passwords are missing, yet the alert names the bank password, although the fund
    // password stands above it and had the focus first.
    EXPECT_EQ(host.alertTexts(), Rows{"请输入银行密码"});
    // The focus is read after the host's clock has moved on, which gives work timed by that clock
    // its turn.
    host.clock->advance(0.1);
    EXPECT_EQ(focused(), "bank");
    // With the bank password filled in, the same Return gets one check further and stops at the
    // fund password.
    type(page().yhmmText(), "2222");
    pressReturn(page().zzjeText());
    EXPECT_EQ(host.lastAlert(), "请输入资金密码");
    host.clock->advance(0.1);
    EXPECT_EQ(focused(), "fund");

    // Flag 0: the amount alone, and Return in it asks for the confirmation at once.
    choose(page().zzfsComboBox(), 0);
    ASSERT_EQ(page().tag(), 10);
    EXPECT_EQ(focused(), "amount");
    type(page().zzjeText(), "0.5");
    // The answer is queued before the key press, because the confirmation takes it as it opens.
    // The alternate answer is the second button, cancel.
    host.alerts.answerNext(ui::AlertAlternate);
    pressReturn(page().zzjeText());
    host.settle();
    // Two password alerts from above and this confirmation make three. The list is not cleared in
    // between.
    ASSERT_EQ(host.alerts.shown().size(), 3u);
    EXPECT_EQ(host.alerts.shown().back().title, "转帐提示");
    EXPECT_EQ(host.alerts.shown().back().buttons, (std::vector<std::string>{"确定", "取消"}));

    // Balance with flag 1: Return in the fund password sends at once.
    setFlags(0, 3, 1);
    open(50);
    type(page().zjmmText(), "123456");
    pressReturn(page().zjmmText());
    host.settle();
    EXPECT_TRUE(passwordsEmpty());
    // The request reaches the broker over the simulated connection, so the test runs the host
    // until it has arrived.
    ASSERT_TRUE(host.runUntil([&] { return host.requestsOf(16).size() == 1; }));
}

// The flag and three field texts going in, and the alert and focus expected. The focus is not
// looked at when the alert is empty.
struct CheckCase {
    std::int32_t flag;
    const char* fund;
    const char* bank;
    const char* amount;
    const char* alert;  // empty: the confirmation comes
    const char* focus;
};

TEST_F(BankPage, ChecksComeInOrderAndTheAmountRuleHoldsOnBothPaths) {
    // The order is bank password, fund password, amount. The password cases carry a valid 100, so
    // the amount cannot be what stops them. An amount of zero counts as missing, however it is
    // written. Eleven whole digits are over the limit, while 9999999999.99, with ten, passes.
    const CheckCase cases[] = {
        {3, "", "", "100", "请输入银行密码", "bank"},
        {3, "", "1111", "100", "请输入资金密码", "fund"},
        {1, "", "", "100", "请输入资金密码", "fund"},
        {2, "", "", "100", "请输入银行密码", "bank"},
        {0, "", "", "", "请输入转账金额", "amount"},
        {0, "", "", "0", "请输入转账金额", "amount"},
        {0, "", "", "0.00", "请输入转账金额", "amount"},
        {0, "", "", "1.234", "转账金额格式不正确,最多两位小数", "amount"},
        {0, "", "", "12345678901", "转账金额超出上限", "amount"},
        {0, "", "", "0.5", "", ""},
        {3, "123456", "1111", "9999999999.99", "", ""},
    };
    open(14);
    for (const bool byReturn : {false, true}) {
        for (const CheckCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.flag << " '" << c.amount << "' return " << byReturn);
            // Showing the page again must also empty the passwords. The last case of the first
            // pass is cancelled with both typed in, and the second pass begins by expecting them
            // to be missing.
            setFlags(c.flag, 0, 0);
            host.alerts.clear();
            if (*c.alert == 0) {
                host.alerts.answerNext(ui::AlertAlternate);  // the confirmation is cancelled
            }
            type(page().zjmmText(), c.fund);
            type(page().yhmmText(), c.bank);
            // The amount is set rather than typed, so the check sees exactly this text and not
            // what the field's key filter lets through.
            page().zzjeText().setStringValue(c.amount);
            if (byReturn) {
                pressReturn(page().zzjeText());
            } else {
                page().doneButton().performClick();
            }
            host.settle();
            // Exactly one alert: the first failed check ends the attempt, and a faulty entry never
            // gets as far as the confirmation.
            ASSERT_EQ(host.alerts.shown().size(), 1u);
            if (*c.alert != 0) {
                EXPECT_EQ(host.lastAlert(), c.alert);
                host.clock->advance(0.1);
                EXPECT_EQ(focused(), c.focus);
            } else {
                EXPECT_EQ(host.alerts.shown()[0].title, "转帐提示");
                // Cancelled: the fields stay as they were, and nothing is sent.
                EXPECT_EQ(page().zzjeText().stringValue(), c.amount);
                EXPECT_EQ(page().zjmmText().stringValue(), c.fund);
            }
            EXPECT_FALSE(page().busy());
        }
    }
    // Covers all 22 runs, eleven cases by button and eleven by Return, including those cancelled
    // at the confirmation.
    EXPECT_TRUE(host.requestsOf(14).empty());
}

TEST_F(BankPage, TheAmountFieldTakesDigitsAndOnePointUpToItsLength) {
    open(14);
    setFlags(0, 0, 0);
    // The letter is dropped, the first point stays and the second is dropped, which leaves 12.34.
    type(page().zzjeText(), "12a.3.4");
    EXPECT_EQ(page().zzjeText().stringValue(), "12.34");
    page().zzjeText().setStringValue("");
    // The field stops at 16 characters. That is a separate limit from the largest amount allowed,
    // which eleven digits already exceed.
    type(page().zzjeText(), std::string(20, '9'));
    EXPECT_EQ(page().zzjeText().stringValue(), std::string(16, '9'));
}

struct TransferCase {
    int direction;  // chooser entry
    const char* typed;
    const char* money;  // as the confirmation shows it and F1107 carries it
    const char* type;   // F1108
    double fundsChange;
};

TEST_F(BankPage, TransfersReachTheBrokerAsTheMoneyTypedAndTheFieldsEmpty) {
    // The text is turned into plain money with two decimals: leading zeros go, so 0012 becomes
    // 12.00, and a missing side of the point is filled in, so .5 becomes 0.50 and 1. becomes 1.00.
    // The change in funds is positive for money coming in.
    const TransferCase cases[] = {{0, "100.5", "100.50", "0", 100.5}, {1, "0.07", "0.07", "1", -0.07},
                                  {0, "0012", "12.00", "0", 12},      {0, "000001", "1.00", "0", 1},
                                  {1, ".5", "0.50", "1", -0.5},       {0, "1.", "1.00", "0", 1}};
    open(14);
    // Both directions ask for both passwords, so every case can type the two whichever way it
    // goes.
    setFlags(3, 3, 3);
    // The expected balance is kept as a running total from the starting figure, so a transfer
    // booked twice or not at all shows in its own case. The six cases add up to 113.93.
    double funds = host.backOffice.account("880012").funds.at("880012")[0];
    std::size_t sent = 0;
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.typed);
        choose(page().zzfsComboBox(), c.direction);
        type(page().zjmmText(), "123456");
        type(page().yhmmText(), "1111");
        type(page().zzjeText(), c.typed);
        // Cleared so that the confirmation is alert 1 and the broker's result alert 2. No answer
        // is queued here, and the confirmation then goes through to sending.
        host.alerts.clear();
        page().doneButton().performClick();
        host.settle();
        ASSERT_EQ(host.alerts.shown().size(), 1u);
        const ui::Alert& confirmation = host.alerts.shown()[0];
        EXPECT_EQ(confirmation.title, "转帐提示");
        EXPECT_EQ(confirmation.message,
                  std::string("请确认以下信息:\n\n操作类别:   ") +
                      (c.direction == 0 ? "银行转证券(转入)\n银      行:   工商银行\n转入金额:   "
                                        : "证券转银行(转出)\n银      行:   工商银行\n转出金额:   ") +
                      c.money + " 元\n");
        // Sent: the passwords have left the fields before any answer.
        EXPECT_TRUE(page().busy());
        EXPECT_TRUE(passwordsEmpty());
        ASSERT_TRUE(host.waitForAlerts(2));
        const auto requests = host.requestsOf(14);
        // The record of requests grows over the loop, so the count must rise by exactly one per
        // case and the newest is the last.
        ASSERT_EQ(requests.size(), ++sent);
        const auto& r = requests.back();
        EXPECT_EQ(MoneyPagesHost::field(r, "FuncID"), "900");
        EXPECT_EQ(MoneyPagesHost::field(r, "F1107"), c.money);
        EXPECT_EQ(MoneyPagesHost::field(r, "F1108"), c.type);
        EXPECT_EQ(MoneyPagesHost::field(r, "F1101"), "B03");
        EXPECT_EQ(MoneyPagesHost::field(r, "F1103"), "6222000000000001");
        EXPECT_EQ(MoneyPagesHost::field(r, "F132"), "0");
        EXPECT_EQ(MoneyPagesHost::field(r, "F135"), "123456");
        EXPECT_EQ(MoneyPagesHost::field(r, "F1104"), "1111");
        // The serial is taken from the broker's own booking, which ties the text shown to the
        // transfer really made.
        const std::string serial = host.backOffice.account("880012").transfers.back().serial;
        EXPECT_EQ(host.lastAlert(), "转帐请求已提交,请在转帐查询中查看转帐结果!流水号:" + serial);
        EXPECT_FALSE(page().busy());
        // The next case types into this field and typing appends, so leftover text would change
        // its amount.
        EXPECT_TRUE(page().zzjeText().text().isEmpty());
        funds += c.fundsChange;
        // Compared with a tolerance because sums of values such as 0.07 are not exact in a double.
        EXPECT_NEAR(host.backOffice.account("880012").funds.at("880012")[0], funds, 1e-9);
    }
}

struct ResultCase {
    const char* name;
    std::int16_t broker;
    std::string reply;  // the broker's answer text; TradeListener::kNoReply for none
    std::string alert;
};

TEST_F(BankPage, ResultTextsSayWhetherTheMoneyMoved) {
    // A reply with an F1106 column carries a serial, LS77 in the first case, and the text is built
    // around it. Without that column the broker's own words are shown. A reply starting with F is
    // a refusal, and an empty reason is replaced by a general one. Broker 28 changes the wording
    // for a serial, while broker 40 gets the same refusal text as broker 0.
    const ResultCase cases[] = {
        {"serial", 0, "0|1|\r\nF149|x|0|F1106|y|0|F0|-|0|\r\n转账成功|LS77|\r\n",
         "转帐请求已提交,请在转帐查询中查看转帐结果!流水号:LS77"},
        {"serial, broker 28", 28, "0|1|\r\nF149|x|0|F1106|y|0|F0|-|0|\r\n转账成功|LS78|\r\n",
         "银行流水号LS78,请在转帐查询中查看转帐结果"},
        {"no serial", 0, "0|1|\r\nF149|x|0|F0|-|0|\r\n已受理,请稍后查询|\r\n", "已受理,请稍后查询"},
        {"refused", 0, "F|3002|银行密码错误|", "转帐请求失败,证券系统返回的原因:\n银行密码错误"},
        {"refused, broker 40", 40, "F|3002|银行密码错误|", "转帐请求失败,证券系统返回的原因:\n银行密码错误"},
        {"refused without text", 0, "F|3009||", "转帐请求失败,证券系统返回的原因:\n转账失败"},
        {"no answer", 0, simbroker::TradeListener::kNoReply,
         "转帐请求已发出,但未收到应答,结果未知,请在转帐查询中查看转帐结果!"},
    };
    open(14);
    setFlags(2, 2, 2);
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.hub->clientinfos()->setM_nQsbs(c.broker);
        const std::string reply = c.reply;
        // The responder holds its own copy of the reply, as it stays in place after this turn's
        // local variable is gone. Requests other than 14 get an answer without data rows, so they
        // cannot be taken for the transfer's result.
        host.listener.setResponder([reply](const simbroker::TradeRequestRecord& r) {
            return r.reqIndex == 14 ? reply : std::string("0|0|\r\nF149|x|0|F0|-|0|\r\n");
        });
        const std::size_t before = host.requestsOf(14).size();
        type(page().yhmmText(), "1111");
        type(page().zzjeText(), "5");
        host.alerts.clear();
        page().doneButton().performClick();
        host.settle();
        // The request must have reached the broker before time moves on, or the case without an
        // answer would not be about a transfer already sent.
        ASSERT_TRUE(host.runUntil([&] { return host.requestsOf(14).size() > before; }));
        EXPECT_TRUE(passwordsEmpty());
        if (c.reply == simbroker::TradeListener::kNoReply) {
            // The connection gives up on the request.
            host.transport.clock += 600;
            host.hub->g_TradeComm()->watchdogTick();
        }
        ASSERT_TRUE(host.waitForAlerts(2));
        EXPECT_EQ(host.lastAlert(), c.alert);
        EXPECT_FALSE(page().busy());
        EXPECT_TRUE(passwordsEmpty());
        host.clock->advance(0.1);
        EXPECT_EQ(focused(), "banks");
    }
}

TEST_F(BankPage, TheBalanceComesWithoutConfirmationAndItsMessageKeepsItsLineBreaks) {
    open(14);
    setFlags(0, 0, 3);
    // The balance function is opened after the flags are set, and its own flag, the third, asks
    // for both passwords.
    open(50);
    ASSERT_EQ(page().tag(), 13);
    type(page().zjmmText(), "123456");
    type(page().yhmmText(), "1111");
    page().doneButton().performClick();
    host.settle();
    EXPECT_TRUE(passwordsEmpty());
    // The first alert is already the broker's answer, which shows that no confirmation came before
    // it.
    ASSERT_TRUE(host.waitForAlerts(1));
    EXPECT_EQ(host.lastAlert(), "查询成功\n余额以银行为准");
    EXPECT_EQ(page().yhyeText().stringValue(), "50000.00");
    const auto requests = host.requestsOf(16);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "FuncID"), "904");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F1101"), "B03");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F1103"), "6222000000000001");
    EXPECT_FALSE(page().busy());

    // A refusal empties the balance and shows the reason, line breaks and all.
    host.listener.setResponder([](const simbroker::TradeRequestRecord&) {
        return std::string("F|3002|银行密码错误\\r\\n请重新输入|");
    });
    // Both passwords are typed again because the first query emptied them.
    type(page().zjmmText(), "123456");
    type(page().yhmmText(), "0000");
    page().doneButton().performClick();
    // The alerts were not cleared, so the refusal is the second. The balance of 50000.00 from the
    // first query must be gone by then, or an old figure would stand beside a failed query.
    ASSERT_TRUE(host.waitForAlerts(2));
    EXPECT_EQ(host.lastAlert(), "银行密码错误\n请重新输入");
    EXPECT_EQ(page().yhyeText().stringValue(), "");
    EXPECT_TRUE(passwordsEmpty());
}

TEST_F(BankPage, WithoutBankLinksThePageSaysSoAndSendsNothing) {
    YhxxInfo& banks = host.hub->clientinfos()->yhxxs();
    // The links are taken away before the page opens, so the alert comes from opening it, with no
    // button pressed. With nothing to select, the page's current link stays empty, and code that
    // reads it has to check first.
    banks.setYhmxs(std::vector<Yhxxmx>{});
    banks.setBqueryyhflag(true);
    open(14);
    EXPECT_EQ(host.alertTexts(), Rows{"未查到可用银行信息"});
    EXPECT_FALSE(page().m_pyhmx().has_value());
}

}  // namespace
