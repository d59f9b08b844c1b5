// A customer's trading day in the real program: hvmb runs as its own process under a virtual X
// server against the simulated broker, with an empty data folder, and the test drives it only as a
// user does, through the program's test command socket (keys, typed text, clicks, pop-up choices,
// alert answers), reading what is on screen at each step, with a capture of the front window per
// step in the output folder. At the end the program must exit 0 with nothing on stderr but the
// lines listed as harmless.
//
//   trading_day HVMB SIMBROKER OUTPUT_FOLDER      (under xvfb-run)
//
// HVMB_E2E_WRAPPER, when set, is a command line the program runs under (a memory checker).
//
// Every wait is for something to show; the bound of each wait only catches a hang.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "tests/e2e/HookDriver.h"
#include "tests/e2e/ProgramCopy.h"

namespace {

using e2e::Hook;
using e2e::kHangMs;
using e2e::kLogin;
using e2e::kMain;
using e2e::StepFailed;
using e2e::waitFor;

class Day : public e2e::Screen {
public:
    Day(Hook& hook, const QString& output) : Screen(hook), output_(output) {}

    // The front window's capture for this step.
    void capture(const QString& name) {
        ++step_;
        const QString file =
            QDir(output_).filePath(QString("%1-%2.png").arg(step_, 2, 10, QChar('0')).arg(name));
        hook().act({"grab", "*", file});
        std::printf("step %2d %s\n", step_, qPrintable(name));
        std::fflush(stdout);
    }

private:
    QString output_;
    int step_ = 0;
};

void logIn(Day& day, Hook&) {
    day.waitUntil("the login window", [&] { return day.shows(kLogin, "登 录"); });
    day.capture("login-window");
    e2e::logIn(day, [&] { day.capture("login-typed"); });
}

// The visible cells of a table's column, from the first table that has it.
QStringList column(Day& day, const QString& title) {
    for (const QJsonValue& value : day.items(kMain)) {
        const QJsonObject item = value.toObject();
        const qsizetype at = item["columns"].toArray().toVariantList().indexOf(title);
        if (item["kind"].toString() != "table" || at < 0)
            continue;
        QStringList cells;
        for (const QJsonValue& row : item["rows"].toArray())
            cells << row.toArray().at(at).toString();
        return cells;
    }
    return {};
}

// The day's orders as the grid shows them: each row's contract number and state.
QString orderState(Day& day, const QString& number) {
    const QStringList numbers = column(day, "合同编号");
    const QStringList states = column(day, "状态说明");
    const qsizetype at = numbers.indexOf(number);
    return at >= 0 && at < states.size() ? states[at] : QString();
}

// The text of a control by its tag on the main window.
QString fieldText(Day& day, int tag) {
    for (const QJsonValue& value : day.items(kMain)) {
        const QJsonObject item = value.toObject();
        if (item["tag"].toInt(-1) == tag && item["kind"].toString() == "field")
            return item["text"].toString();
    }
    return {};
}

bool descending(const QStringList& cells) {
    for (qsizetype i = 1; i < cells.size(); ++i) {
        if (cells[i - 1].toDouble() < cells[i].toDouble())
            return false;
    }
    return cells.size() > 1;
}

// The date the K-line's bar detail box shows, as yyyy/m/d.
QString detailDate(Day& day) {
    for (const QJsonValue& value : day.items(kMain)) {
        const QJsonArray texts = value.toObject()["texts"].toArray();
        if (texts.size() > 1 && texts[0].toString() == "时间")
            return texts[1].toString();
    }
    return {};
}

// Opens a query page from the function tree and waits for its grid.
void openQuery(Day& day, Hook& hook, const QString& item, const QString& columnTitle) {
    hook.act({"click", kMain, item});
    day.waitUntil("the page's grid", [&] { return !column(day, columnTitle).isEmpty(); });
}

void changePassword(Day& day, Hook& hook, const QString& from, const QString& to) {
    hook.act({"click", kMain, "    修改密码"});
    day.waitForText(kMain, "确定更改");
    hook.act({"click", kMain, "#1"});
    hook.act({"type", from});
    hook.act({"click", kMain, "#2"});
    hook.act({"type", to});
    hook.act({"click", kMain, "#3"});
    hook.act({"type", to});
    hook.act({"click", kMain, "确定更改"});
}

// The change's result answered; the page then empties its fields and puts the focus in the current
// password's (tag 1) a moment later, which must have happened before anything more is typed there.
void passwordChanged(Day& day) {
    day.answerAlert("", "确定");
    day.waitUntil("the password page to take input again", [&] {
        for (const QJsonValue& value : day.items(kMain)) {
            const QJsonObject item = value.toObject();
            if (item["tag"].toInt() == 1 && item["focus"].toBool())
                return true;
        }
        return false;
    });
}

void runDay(Day& day) {
    Hook& hook = day.hook();
    logIn(day, hook);

    // The quote list with the market's rows, then sorted by price at a click on its title.
    day.waitUntil("the quote list's rows", [&] { return column(day, "现价").size() > 5; });
    day.capture("quote-list");
    hook.act({"click", kMain, "现价"});
    day.waitUntil("the list sorted by price", [&] { return descending(column(day, "现价")); });
    day.capture("sorted-by-price");

    // A stock by its code: the minute chart with its quote.
    hook.act({"type", "600000"});
    hook.act({"key", "Return"});
    day.waitForText(kMain, "600000  浦发银行");
    day.waitForText(kMain, "9:30");
    day.capture("minute-chart");

    // The K-line, its period and indicator, and back through its history.
    hook.act({"key", "F5"});
    day.waitForText(kMain, "浦发银行(日线)");
    day.capture("k-line");
    hook.act({"choose", kMain, "日线", "周线"});
    day.waitForText(kMain, "浦发银行(周线)");
    hook.act({"choose", kMain, "MACD", "KDJ"});
    day.waitUntil("the KDJ legend",
                  [&] { return day.texts(kMain).filter(QRegularExpression("^K:")).size() == 1; });
    day.capture("weekly-kdj");
    hook.act({"key", "Left"});
    QString newest;
    day.waitUntil("the bar detail box", [&] { return !(newest = detailDate(day)).isEmpty(); });
    for (int i = 0; i < 150; ++i)
        hook.act({"key", "Left"});
    // 150 weeks back lies before the first window of bars: older bars had to be fetched. The chart
    // passes over arrows while it waits for them, as a held key goes on, so Left goes on until they
    // are shown.
    day.waitUntil("a bar three years older", [&] {
        const QString shown = detailDate(day);
        if (!shown.isEmpty() && shown.left(4).toInt() <= newest.left(4).toInt() - 2)
            return true;
        hook.act({"key", "Left"});
        return false;
    });
    day.capture("k-line-history");

    // The company pages.
    hook.act({"key", "F10"});
    day.waitForText(kMain, "公司概况");
    day.capture("f10");

    // A buy of 100 shares below the market, so that it waits and can be cancelled.
    hook.act({"click", kMain, "买入"});
    day.waitForText(kMain, "买入下单");
    hook.act({"click", kMain, "#4"});
    hook.act({"type", "600000"});
    QString price;
    day.waitUntil("the form's price", [&] { return !(price = fieldText(day, 3)).isEmpty(); });
    hook.act({"click", kMain, "#3"});
    hook.act({"key", "Ctrl+A"});
    hook.act({"type", QString::number(price.toDouble() - 0.5, 'f', 2)});
    hook.act({"click", kMain, "#5"});
    hook.act({"type", "100"});
    day.capture("order-form");
    hook.act({"click", kMain, "买入下单"});
    const QString confirmation = day.answerAlert("委托数量:   100股", "确定");
    if (!confirmation.contains("600000"))
        throw StepFailed("the confirmation does not name the stock");
    day.answerAlert("委托已受理", "确定");

    openQuery(day, hook, "       当日委托", "合同编号");
    QString number;
    day.waitUntil("the order in the day's orders", [&] {
        const QStringList numbers = column(day, "合同编号");
        number = numbers.isEmpty() ? QString() : numbers.back();
        return !number.isEmpty() && orderState(day, number) == "已报";
    });
    day.capture("days-orders");

    // Cancelled by a double click on its row.
    openQuery(day, hook, "    撤单", "合同编号");
    day.waitUntil("the order on the cancel page", [&] { return column(day, "合同编号").contains(number); });
    hook.act({"doubleclick", kMain, number});
    day.answerAlert("合同编号:   " + number, "确定");
    day.answerAlert("撤单已提交", "确定");
    openQuery(day, hook, "       当日委托", "合同编号");
    day.waitUntil("the order cancelled", [&] { return orderState(day, number) == "已撤"; });
    day.capture("cancelled");

    // Positions and funds.
    hook.act({"click", kMain, "       资金股份"});
    day.waitUntil("the funds, the positions' count and their table", [&] {
        const QStringList shown = day.texts(kMain);
        return !shown.filter(QRegularExpression("^人民币: 余额:")).isEmpty() &&
               !shown.filter(QRegularExpression("^共\\d+条$")).isEmpty() &&
               column(day, "证券代码").contains("600000");
    });
    day.capture("positions");

    // 1000 from the bank.
    hook.act({"click", kMain, "转账"});
    day.waitForText(kMain, "转 账");
    hook.act({"click", kMain, "#5"});
    hook.act({"type", "1111"});
    hook.act({"click", kMain, "#6"});
    hook.act({"type", "1000"});
    day.capture("bank-transfer");
    hook.act({"click", kMain, "转 账"});
    day.answerAlert("转入金额:   1000.00 元", "确定");
    const QString transferred = day.answerAlert("", "确定");
    if (transferred.contains("失败"))
        throw StepFailed("the transfer failed: " + transferred.toStdString());

    // The trade password changed and changed back.
    changePassword(day, hook, "123456", "654321");
    passwordChanged(day);
    day.capture("password-changed");
    changePassword(day, hook, "654321", "123456");
    passwordChanged(day);

    // Idle past the lock span on the app clock: the panel locks; the password unlocks it.
    hook.act({"advance", "1900"});
    day.waitForText(kMain, "交易界面已锁定，请输入交易密码解锁。");
    day.capture("locked");
    hook.act({"click", kMain, "#1"});
    hook.act({"type", "123456"});
    hook.act({"click", kMain, "确定"});
    day.waitUntil("the panel unlocked",
                  [&] { return !day.shows(kMain, "交易界面已锁定，请输入交易密码解锁。"); });
    day.capture("unlocked");

    // Logged out of trading: the panel goes, the quotes stay.
    hook.act({"click", kMain, "退出"});
    day.answerAlert("你确定要退出交易系统吗？", "确定");
    day.waitUntil("the trade panel to go", [&] { return !day.shows(kMain, "锁定"); });
    day.capture("logged-out");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: trading_day HVMB SIMBROKER OUTPUT_FOLDER\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString output = argv[3];
    QDir().mkpath(output);
    QTemporaryDir folder;

    QProcess broker;
    int quotePort = 0, tradePort = 0;
    if (!e2e::startBroker(broker, argv[2], folder.filePath("requests.log"), quotePort, tradePort)) {
        std::fprintf(stderr, "trading_day: the simulated broker did not start\n");
        return 1;
    }
    QString hvmb;
    if (!e2e::prepareProgram(argv[1], folder.path(), quotePort, tradePort, hvmb)) {
        std::fprintf(stderr, "trading_day: could not prepare the program's copy\n");
        return 1;
    }
    QProcess client;
    e2e::startProgram(client, hvmb, folder.path());

    Hook hook;
    if (!hook.connectTo(e2e::socketPath(folder.path()), client)) {
        std::fprintf(stderr, "trading_day: the program's command socket never opened\n");
        return 1;
    }
    Day day(hook, output);
    try {
        runDay(day);
        // Closing the main window ends the program.
        hook.act({"close", kMain});
    } catch (const StepFailed& failure) {
        std::fprintf(stderr, "trading_day: %s\n", failure.what());
        try {
            day.capture("failed");
        } catch (const StepFailed&) {
        }
        client.kill();
        client.waitForFinished(kHangMs);
        broker.terminate();
        broker.waitForFinished(kHangMs);
        return 1;
    }
    if (!waitFor([&] { return client.state() == QProcess::NotRunning; })) {
        std::fprintf(stderr, "trading_day: the program did not end after its window closed\n");
        client.kill();
        return 1;
    }
    broker.terminate();
    broker.waitForFinished(kHangMs);
    const bool exitedCleanly = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    QFile errors(folder.filePath("stderr.txt"));
    errors.open(QIODevice::ReadOnly);
    const QStringList problems = e2e::stderrProblems(QString::fromUtf8(errors.readAll()));
    for (const QString& line : problems)
        std::fprintf(stderr, "trading_day: on the program's stderr: %s\n", qPrintable(line));
    if (!exitedCleanly) {
        std::fprintf(stderr, "trading_day: the program ended with %d\n", client.exitCode());
        return 1;
    }
    return problems.isEmpty() ? 0 : 1;
}
