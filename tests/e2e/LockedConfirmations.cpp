// A confirmation left open until the trade panel locks itself, at a real X display under a window
// manager (openbox): hvmb runs as its own process against the simulated broker, driven through its
// test command socket, with 交易锁定(分钟) set to 1 in 系统设置 and the minute let pass on the app
// clock. Round after round an order (交易确认) and a bank transfer (转帐提示) are asked for and their
// confirmation left unanswered until the lock falls, and Return typed at the X server as it falls.
// Each time the confirmation's X window must go, and the lock screen must say that the request was
// not sent; the notice that says so too must outlive that Return unless the key came late, be
// mapped, the active window and on top of the stacking order over the lock screen, and a Return
// typed once it takes keys must only answer it; the lock screen then has the keys, and the password
// typed there unlocks the panel, which then no longer says it. A query of the
// day's fills then reaches the broker with no order (FuncID 202) or transfer (900) before it. Last,
// the broker goes while a confirmation is up, and the reconnection's question over it must outlive
// the confirmation that the lock closes. A capture of the screen with each notice goes to the
// output folder.
//
//   locked_confirmations HVMB SIMBROKER OPENBOX XDOTOOL XWININFO XPROP OUTPUT_FOLDER [ROUNDS]
//       (under xvfb-run; ROUNDS of each request, 1 unless given)
//
// Every wait is for something to show, within a bound that only catches a hang or a window that is
// never mapped.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "tests/e2e/HookDriver.h"
#include "tests/e2e/ProgramCopy.h"
#include "tests/e2e/XDisplay.h"

namespace {

using e2e::Hook;
using e2e::kHangMs;
using e2e::kMain;
using e2e::Screen;
using e2e::StepFailed;
using e2e::waitFor;
using e2e::XDisplay;

const QString kLocked = QString::fromUtf8("交易界面已锁定，请输入交易密码解锁。");
const QString kSettings = QString::fromUtf8("系统设置");
// A window that the X server has not shown within this long has been lost: no machine is that slow.
constexpr int kInFrontMs = 60000;
// The form's largest-quantity query, which goes out once a code is typed.
const QString kMaximumFunction = "110";
// The request number of the day's fills (当日成交) at the broker.
constexpr int kDayFillsRequest = 11 + 1004;

struct Request {
    const char* name;
    QString confirmation;  // the start of its confirmation's text
    QString function;      // its FuncID at the broker
    QString notSent;       // what the user is told once the lock has closed the confirmation
};

class LockRounds {
public:
    LockRounds(QGuiApplication& app, const XDisplay& x, const QString& output)
        : app_(app), x_(x), output_(output) {}

    void run(const QString& simbroker, const QString& hvmbBuild, int rounds) {
        QTemporaryDir folder;
        log_ = folder.filePath("requests.log");
        QProcess broker;
        int quotePort = 0, tradePort = 0;
        if (!e2e::startBroker(broker, simbroker, log_, quotePort, tradePort))
            throw StepFailed("the simulated broker did not start");
        QString hvmb;
        if (!e2e::prepareProgram(hvmbBuild, folder.path(), quotePort, tradePort, hvmb))
            throw StepFailed("could not prepare the program's copy");
        QProcess client;
        const auto stop = [&] {
            client.kill();
            client.waitForFinished(kHangMs);
            broker.terminate();
            broker.waitForFinished(kHangMs);
        };
        try {
            e2e::startProgram(client, hvmb, folder.path());
            if (!hook_.connectTo(e2e::socketPath(folder.path()), client))
                throw StepFailed("the program's command socket never opened");
            e2e::logIn(screen_);
            screen_.waitUntil("the trade panel", [&] { return screen_.shows(kMain, "锁定"); });
            shortenTheLock();
            const Request order{"order", QString::fromUtf8("委托数量:   100股"), "202",
                                QString::fromUtf8("交易已锁定,委托未发送!")};
            const Request transfer{"transfer", QString::fromUtf8("转入金额:   100.00 元"), "900",
                                   QString::fromUtf8("交易已锁定,转帐未发送!")};
            for (int r = 0; r < rounds; ++r) {
                askForAnOrder();
                leftUntilTheLock(order);
                askForATransfer();
                leftUntilTheLock(transfer);
            }
            // Last, as the broker does not come back.
            askForAnOrder();
            theQuestionOverTheConfirmationOutlivesIt(broker);
            hook_.act({"close", kMain});
            if (!waitFor([&] { return client.state() == QProcess::NotRunning; }))
                throw StepFailed("the program did not end after its window closed");
        } catch (...) {
            stop();
            throw;
        }
        stop();
        // The broker's record, to read what reached it.
        QFile::remove(QDir(output_).filePath("requests.log"));
        QFile::copy(log_, QDir(output_).filePath("requests.log"));
        QFile errors(folder.filePath("stderr.txt"));
        errors.open(QIODevice::ReadOnly);
        const QStringList problems = e2e::stderrProblems(QString::fromUtf8(errors.readAll()));
        for (const QString& line : problems)
            std::fprintf(stderr, "locked_confirmations: on the program's stderr: %s\n", qPrintable(line));
        if (!problems.isEmpty())
            throw StepFailed("the program wrote faults to its stderr");
    }

    int told() const { return told_; }
    // The rounds whose notice was still up after the Return typed as the lock fell.
    int survived() const { return survived_; }

private:
    // The field shown with the tag, the one with the keys first (a page may keep another under it).
    QJsonObject field(const QString& window, int tag) {
        QJsonObject found;
        for (const QJsonValue& value : screen_.items(window)) {
            const QJsonObject item = value.toObject();
            if (item["tag"].toInt(-1) == tag && item["kind"].toString() == "field" &&
                (found.isEmpty() || item["focus"].toBool()))
                found = item;
        }
        return found;
    }
    QString fieldText(const QString& window, int tag) { return field(window, tag)["text"].toString(); }

    // `text` typed into the field through the socket, in place of what it held. A page's field may
    // wait for its page's queries before it takes input. The typing replaces the selection, so that
    // the field is never empty between two keys: the order form puts the quote's price into an empty
    // price field whenever a quote comes, which on a busy machine can be between the keys.
    void fill(const QString& window, int tag, const QString& text, bool masked = false) {
        screen_.waitUntil("the field to take input", [&] { return field(window, tag)["enabled"].toBool(); });
        hook_.act({"click", window, "#" + QString::number(tag)});
        screen_.waitUntil("the field to take the keys", [&] { return field(window, tag)["focus"].toBool(); });
        hook_.act({"key", "Ctrl+A"});
        hook_.act({"type", text});
        screen_.waitUntil("the typed text", [&] {
            const QString shown = fieldText(window, tag);
            return masked ? shown.size() == text.size() : shown == text;
        });
    }

    // 系统 → 系统设置 → 交易锁定(分钟) 1 → 确 定.
    void shortenTheLock() {
        hook_.act({"menu", kMain, QString::fromUtf8("系统"), kSettings});
        screen_.waitUntil("the settings", [&] { return screen_.windowShown(kSettings); });
        fill(kSettings, 4, "1");
        hook_.act({"click", kSettings, QString::fromUtf8("确 定")});
        screen_.waitUntil("the settings to go", [&] { return !screen_.windowShown(kSettings); });
    }

    QList<QJsonObject> requestsAtTheBroker() {
        QList<QJsonObject> requests;
        QFile log(log_);
        if (!log.open(QIODevice::ReadOnly))
            return requests;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                requests << QJsonDocument::fromJson(line).object();
        }
        return requests;
    }
    static bool hasFunction(const QJsonObject& request, const QString& function) {
        return QJsonDocument(request)
            .toJson(QJsonDocument::Compact)
            .contains("[\"FuncID\",\"" + function.toUtf8() + "\"]");
    }
    qsizetype countOf(const QString& function) {
        const auto all = requestsAtTheBroker();
        return std::count_if(all.begin(), all.end(),
                             [&](const QJsonObject& r) { return hasFunction(r, function); });
    }

    // A buy of 100 below the market, up to 买入下单.
    void askForAnOrder() {
        hook_.act({"click", kMain, QString::fromUtf8("买入")});
        screen_.waitForText(kMain, QString::fromUtf8("买入下单"));
        const qsizetype maximums = countOf(kMaximumFunction);
        fill(kMain, 4, "600000");
        screen_.waitUntil("the form's largest quantity asked for",
                          [&] { return countOf(kMaximumFunction) > maximums; });
        const QString price = fieldText(kMain, 3);
        if (price.isEmpty())
            throw StepFailed("the form has no price");
        fill(kMain, 3, QString::number(price.toDouble() - 0.5, 'f', 2));
        fill(kMain, 5, "100");
        hook_.act({"click", kMain, QString::fromUtf8("买入下单")});
    }

    // 100 from the bank, up to 转 账.
    void askForATransfer() {
        hook_.act({"click", kMain, QString::fromUtf8("转账")});
        screen_.waitForText(kMain, QString::fromUtf8("转 账"));
        fill(kMain, 5, "1111", true);
        fill(kMain, 6, "100");
        hook_.act({"click", kMain, QString::fromUtf8("转 账")});
    }

    void capture(const QString& name) {
        const QString file =
            QDir(output_).filePath(QString("%1-%2.png").arg(++captures_, 2, 10, QChar('0')).arg(name));
        app_.primaryScreen()->grabWindow(0).save(file);
    }

    bool activeInTheProgram(qulonglong id) {
        for (const QJsonValue& w : hook_.call({"windows"})["windows"].toArray()) {
            if (w.toObject()["id"].toString().toULongLong() == id)
                return w.toObject()["active"].toBool();
        }
        return false;
    }

    // The confirmation up and in front, the lock span let pass, the notice in front of the lock
    // screen in its place, Return typed at the X server; then unlocked, the day's fills queried.
    void leftUntilTheLock(const Request& request) {
        std::printf("%s: the confirmation left open until the lock\n", request.name);
        std::fflush(stdout);
        QJsonObject alert;
        screen_.waitUntil("the confirmation", [&] {
            alert = hook_.call({"alert"})["alert"].toObject();
            return alert["text"].toString().contains(request.confirmation);
        });
        const qulonglong confirmation = alert["id"].toString().toULongLong();
        if (!waitFor([&] { return x_.inFront(confirmation); }, kInFrontMs))
            throw StepFailed("the confirmation is not in front: " + x_.describe(confirmation).toStdString());
        const qsizetype seen = requestsAtTheBroker().size();

        // Return typed at the X server as the lock falls, meant for the confirmation: it must not
        // answer the notice in its place unread. The notice takes no key in its first moment; on a
        // machine slow enough for the key to come later it may answer it, and the lock screen still
        // says what was not sent, which it does until the unlock in any case.
        // The hook carries the advance out from the run loop: Return typed before the lock would
        // answer the confirmation itself.
        hook_.act({"advance", "61"});
        screen_.waitUntil("the lock", [&] { return screen_.shows(kMain, kLocked); });
        x_.xdotool({"key", "Return"});
        screen_.waitUntil("the lock screen saying what was not sent", [&] {
            return screen_.shows(kMain, kLocked) && screen_.shows(kMain, request.notSent);
        });
        alert = hook_.call({"alert"})["alert"].toObject();
        if (!alert.isEmpty() && alert["text"].toString() != request.notSent)
            throw StepFailed("another alert is up: " + alert["text"].toString().toStdString());
        if (!waitFor([&] { return x_.mapState(confirmation) != "IsViewable"; }, kInFrontMs))
            throw StepFailed("the confirmation stayed on screen");
        if (!alert.isEmpty()) {
            ++survived_;
            const qulonglong notice = alert["id"].toString().toULongLong();
            if (!waitFor([&] { return x_.inFront(notice); }, kInFrontMs))
                throw StepFailed("the notice is not in front: " + x_.describe(notice).toStdString());
            capture(QString(request.name) + "-notice");
            screen_.waitUntil("the notice active in the program and taking keys", [&] {
                return activeInTheProgram(notice) &&
                       hook_.call({"alert"})["alert"].toObject()["enabled"].toBool();
            });
            x_.xdotool({"key", "Return"});
            screen_.waitUntil("the notice answered", [&] { return screen_.alert().isEmpty(); });
        }
        ++told_;
        if (!screen_.shows(kMain, kLocked))
            throw StepFailed("the panel is no longer locked");
        if (!screen_.shows(kMain, request.notSent))
            throw StepFailed("the lock screen no longer says what was not sent");
        capture(QString(request.name) + "-lock-screen");

        // The lock screen has the keys again: the password and Return typed at the X server unlock
        // the panel. Then the day's fills are asked for: whatever Return had sent went before them.
        const qulonglong main = screen_.window(kMain)["id"].toString().toULongLong();
        screen_.waitUntil("the lock screen's field taking the keys typed at the X server", [&] {
            return x_.active() == main && activeInTheProgram(main) && field(kMain, 1)["focus"].toBool();
        });
        x_.xdotool({"type", "--delay", "30", "123456"});
        screen_.waitUntil("the password typed", [&] { return fieldText(kMain, 1).size() == 6; });
        x_.xdotool({"key", "Return"});
        screen_.waitUntil("the panel unlocked", [&] { return !screen_.shows(kMain, kLocked); });
        if (screen_.shows(kMain, request.notSent))
            throw StepFailed("the unlocked panel still says what was not sent");
        const qsizetype before = requestsAtTheBroker().size();
        hook_.act({"click", kMain, QString::fromUtf8("       当日成交")});
        screen_.waitUntil("the day's fills asked for", [&] {
            const auto all = requestsAtTheBroker();
            for (qsizetype i = before; i < all.size(); ++i) {
                if (all[i]["side"].toString() == "trade" && all[i]["request"].toInt() == kDayFillsRequest)
                    return true;
            }
            return false;
        });
        const auto all = requestsAtTheBroker();
        for (qsizetype i = seen; i < all.size(); ++i) {
            if (hasFunction(all[i], request.function))
                throw StepFailed(std::string(request.name) + " reached the broker behind the lock");
        }
        std::printf("%s: closed by the lock, \"%s\" in front, Return sent nothing\n", request.name,
                    qPrintable(request.notSent));
        std::fflush(stdout);
    }

    // The broker goes while 交易确认 is up, and the reconnection's question (连接确认) opens over it;
    // then the lock falls and closes 交易确认. The question is the reconnection's, not the order's:
    // it stays on screen, behind the notice that tells what was not sent, and takes its answer.
    void theQuestionOverTheConfirmationOutlivesIt(QProcess& broker) {
        std::printf("order: the broker gone under its confirmation, the lock falling under the question\n");
        std::fflush(stdout);
        const QString question = QString::fromUtf8("连接交易服务器失败,是否连接下一个交易服务器");
        QJsonObject alert;
        screen_.waitUntil("the confirmation", [&] {
            alert = hook_.call({"alert"})["alert"].toObject();
            return alert["text"].toString().contains(QString::fromUtf8("委托数量:   100股"));
        });
        const qulonglong confirmation = alert["id"].toString().toULongLong();
        broker.kill();
        broker.waitForFinished(kHangMs);
        screen_.waitUntil("the reconnection's question", [&] {
            alert = hook_.call({"alert"})["alert"].toObject();
            return alert["text"].toString().startsWith(question);
        });
        const qulonglong asked = alert["id"].toString().toULongLong();
        if (!waitFor([&] { return x_.inFront(asked); }, kInFrontMs))
            throw StepFailed("the question is not in front: " + x_.describe(asked).toStdString());
        capture("question-over-the-confirmation");
        hook_.act({"advance", "61"});
        screen_.waitUntil("the lock", [&] { return screen_.shows(kMain, kLocked); });
        if (!waitFor([&] { return x_.mapState(confirmation) != "IsViewable"; }, kInFrontMs))
            throw StepFailed("the confirmation stayed on screen");
        // The notice in the confirmation's place, then the question again in front.
        const QString notSent = QString::fromUtf8("交易已锁定,委托未发送!");
        screen_.waitUntil("the notice taking keys", [&] {
            alert = hook_.call({"alert"})["alert"].toObject();
            return alert["text"].toString() == notSent && alert["enabled"].toBool();
        });
        capture("question-and-notice");
        if (x_.mapState(asked) != "IsViewable")
            throw StepFailed("the question went with the confirmation: " + x_.describe(asked).toStdString());
        hook_.act({"answer", QString::fromUtf8("确定")});
        screen_.waitUntil("the question in front again", [&] {
            alert = hook_.call({"alert"})["alert"].toObject();
            return alert["id"].toString().toULongLong() == asked && alert["enabled"].toBool();
        });
        if (!waitFor([&] { return x_.inFront(asked); }, kInFrontMs))
            throw StepFailed("the question is not in front: " + x_.describe(asked).toStdString());
        hook_.act({"answer", QString::fromUtf8("否")});
        screen_.waitUntil("the question answered", [&] { return screen_.alert().isEmpty(); });
        if (!waitFor([&] { return x_.mapState(asked) != "IsViewable"; }, kInFrontMs))
            throw StepFailed("the question stayed on screen after its answer");
        std::printf("order: the question outlived the confirmation and took its answer\n");
        std::fflush(stdout);
    }

    QGuiApplication& app_;
    const XDisplay& x_;
    QString output_;
    QString log_;
    Hook hook_;
    Screen screen_{hook_};
    int captures_ = 0;
    int told_ = 0;
    int survived_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 7) {
        std::fprintf(stderr,
                     "usage: locked_confirmations HVMB SIMBROKER OPENBOX XDOTOOL XWININFO XPROP "
                     "OUTPUT_FOLDER [ROUNDS]\n");
        return 2;
    }
    const QString hvmb = args[0], simbroker = args[1], openbox = args[2], output = args[6];
    const int rounds = args.size() > 7 ? args[7].toInt() : 1;
    QDir().mkpath(output);
    const XDisplay x(args[3], args[4], args[5]);
    QTemporaryDir home;
    QProcess windowManager;
    if (!e2e::startWindowManager(windowManager, openbox, home.path(), x)) {
        std::fprintf(stderr, "locked_confirmations: openbox did not start\n");
        return 1;
    }
    LockRounds run(app, x, output);
    int failed = 0;
    try {
        run.run(simbroker, hvmb, rounds);
    } catch (const StepFailed& failure) {
        std::fprintf(stderr, "locked_confirmations: %s\n", failure.what());
        failed = 1;
    }
    std::printf(
        "%d of %d confirmations closed by the lock and told as not sent; %d notices outlived the "
        "Return typed as the lock fell\n",
        run.told(), 2 * rounds, run.survived());
    windowManager.terminate();
    windowManager.waitForFinished(kHangMs);
    return failed;
}
