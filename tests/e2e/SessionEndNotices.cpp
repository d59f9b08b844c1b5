// What became of a confirmed order when its trading session ended, told at a real X display under a
// window manager (openbox): hvmb runs as its own process against the simulated broker, set up and
// driven through its test command socket, while the X server is asked what it shows and real keys
// (xdotool) answer. Round after round an order is placed and the session ended by 切换用户, 退出交易,
// 锁定 → 退出 or closing the main window, with the order sent (the broker never answers FuncID 202)
// and with it queued behind a query the broker never answers (an order waits for such a query only a
// moment before it goes out, unanswered too: there either notice counts). Each time the notice's X window
// must be mapped, the active window and on top of the stacking order; Return typed at the X server must
// answer it; then the login window that follows (or the main window) must be the active one, and the
// login window must take typed keys and Return, which log in for the next round. A capture of the
// screen with each notice goes to the output folder. A notice not in front is counted, answered
// through the socket so that the rounds go on, and fails the test at the end.
// Then ROUNDS more in which the broker is killed under the sent order and started again on its ports,
// no longer knowing the session: the notice of the order's unknown outcome must stay in front until
// Return answers it, and the reconnection's question and the login window (the relogin refused) come
// only after it; the login window then takes the keys of the next login.
//
//   session_end_notices HVMB SIMBROKER OPENBOX XDOTOOL XWININFO XPROP OUTPUT_FOLDER [ROUNDS]
//       (under xvfb-run; ROUNDS of each ending with each order state, 2 unless given, and one more
//       of 切换用户; ROUNDS of the broker killed)
//   session_end_notices --delay-rounds N ...the same arguments...
//       N rounds of 切换用户 at once after 交易确认's answer, under the broker's delay=3000ms
//       (either notice then counts)
//   session_end_notices --kill-rounds N ...the same arguments...
//       N rounds of the broker killed under the sent order, alone
//
// Every wait is for something to show, within a bound that only catches a hang or a window that is
// never mapped.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "tests/e2e/HookDriver.h"
#include "tests/e2e/ProgramCopy.h"
#include "tests/e2e/XDisplay.h"

namespace {

using e2e::Hook;
using e2e::kHangMs;
using e2e::kLogin;
using e2e::kMain;
using e2e::Screen;
using e2e::StepFailed;
using e2e::waitFor;
using e2e::XDisplay;

const QString kSentText = QString::fromUtf8("交易已退出,委托已发出,结果未知,请重新登录后在当日委托中查询!");
const QString kQueuedText = QString::fromUtf8("交易已退出,委托未发送!");
const QString kLeaveQuestion = QString::fromUtf8("你确定要退出交易系统吗？");
const QString kLocked = QString::fromUtf8("交易界面已锁定，请输入交易密码解锁。");
const QString kUnknownText =
    QString::fromUtf8("委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!");
const QString kNextSiteQuestion = QString::fromUtf8("连接交易服务器失败,是否连接下一个交易服务器:");
const QString kReloginRefused = QString::fromUtf8("交易断线重连后登录失败:重登录凭证无效");
// The order's function, and the order form's largest-quantity query, which goes out before it.
const QString kOrderFunction = "202";
const QString kMaximumFunction = "110";
// A window that the X server has not shown within this long has been lost: no machine is that slow.
constexpr int kInFrontMs = 60000;

enum class Ending { SwitchUser, LeaveTrading, LockThenLeave, CloseWindow };

const char* nameOf(Ending ending) {
    switch (ending) {
        case Ending::SwitchUser:
            return "切换用户";
        case Ending::LeaveTrading:
            return "退出交易";
        case Ending::LockThenLeave:
            return "锁定 → 退出";
        case Ending::CloseWindow:
            return "closing the window";
    }
    return "";
}

class NoticeRounds {
public:
    NoticeRounds(QGuiApplication& app, const XDisplay& x, const QString& output)
        : app_(app), x_(x), output_(output) {}

    // One program against one broker: `endings` in turn, each after an order; the order sent or
    // queued as the broker's faults make it, or (`atOnce`) either.
    void run(const QString& simbroker, const QString& hvmbBuild, const QString& faults,
             const std::vector<Ending>& endings, const QString& expected, bool atOnce) {
        againstABroker(simbroker, hvmbBuild, {"--faults", faults}, [&](Broker& broker) {
            for (const Ending ending : endings) {
                ++round_;
                std::printf("round %d: %s, order %s\n", round_, nameOf(ending),
                            atOnce                  ? "answered and at once"
                            : expected == kSentText ? "sent"
                            : expected.isEmpty()    ? "queued or sent"
                                                    : "queued");
                std::fflush(stdout);
                placeOrder(atOnce ? QString() : expected);
                end(ending);
                answerTheNotice(atOnce ? QString() : expected, ending);
                if (ending == Ending::CloseWindow) {
                    if (!waitFor([&] { return client_->state() == QProcess::NotRunning; }))
                        throw StepFailed("the program did not end after its window closed");
                    if (client_->exitStatus() != QProcess::NormalExit || client_->exitCode() != 0)
                        throw StepFailed("the program ended with " + std::to_string(client_->exitCode()));
                    start(broker.hvmb, broker.folder);
                } else if (ending != Ending::SwitchUser) {
                    hook_->act({"menu", kMain, "交易", "交易登录"});
                }
                logInAtTheLoginWindow(false);
            }
        });
    }

    // Rounds of a sent order (never answered) whose broker is killed, then started again on its ports
    // with its state gone: the relogin is refused there.
    void runBrokerKills(const QString& simbroker, const QString& hvmbBuild, int rounds) {
        const QStringList faults{"--faults", "noreplyon=" + kOrderFunction};
        againstABroker(simbroker, hvmbBuild, faults, [&](Broker& broker) {
            for (int r = 0; r < rounds; ++r) {
                ++round_;
                std::printf("round %d: the broker killed under the sent order, started again\n", round_);
                std::fflush(stdout);
                placeOrder(kSentText);
                broker.process.kill();
                broker.process.waitForFinished(kHangMs);
                QJsonObject alert;
                screen_->waitUntil("the notice of the order's unknown outcome", [&] {
                    alert = hook_->call({"alert"})["alert"].toObject();
                    return alert["text"].toString() == kUnknownText;
                });
                const qulonglong notice = alert["id"].toString().toULongLong();
                int restartedQuote = broker.quotePort, restartedTrade = broker.tradePort;
                if (!e2e::startBroker(broker.process, simbroker, log_, restartedQuote, restartedTrade,
                                      faults) ||
                    restartedQuote != broker.quotePort || restartedTrade != broker.tradePort)
                    throw StepFailed("the simulated broker did not start again on its ports");
                answerTheUnknownOutcome(notice);
                // The relogin asks whether to try the next site (its first try found the broker
                // down), or is refused at once by the broker back.
                bool asked = false;
                screen_->waitUntil("the question or the login window", [&] {
                    alert = hook_->call({"alert"})["alert"].toObject();
                    asked = alert["text"].toString().startsWith(kNextSiteQuestion);
                    return asked || windowId(kLogin) != 0;
                });
                if (asked) {
                    const qulonglong question = alert["id"].toString().toULongLong();
                    waitInFront("the question", question);
                    screen_->waitUntil("the question active in the program and taking keys", [&] {
                        return activeInTheProgram(question) && screen_->alertTakesInput();
                    });
                    x_.xdotool({"key", "Return"});
                }
                screen_->waitUntil("the login window saying why",
                                   [&] { return screen_->shows(kLogin, kReloginRefused); });
                std::printf("round %d: %s, then the login window\n", round_,
                            asked ? "the question after the notice" : "the relogin refused at once");
                logInAtTheLoginWindow(false);
                capture("login-again");
            }
        });
    }

    int notices() const { return notices_; }
    int lost() const { return lost_; }

private:
    // The simulated broker of a run, and the program's copy that talks to it.
    struct Broker {
        QProcess process;
        int quotePort = 0;
        int tradePort = 0;
        QString hvmb;
        QString folder;
    };

    // A broker with `faults` and the program logged in to it; `rounds` then, and the program closed.
    // Nothing of either is left running, whatever fails; the program's stderr must show no fault.
    void againstABroker(const QString& simbroker, const QString& hvmbBuild, const QStringList& faults,
                        const std::function<void(Broker&)>& rounds) {
        QTemporaryDir folder;
        log_ = folder.filePath("requests.log");
        Broker broker;
        broker.folder = folder.path();
        if (!e2e::startBroker(broker.process, simbroker, log_, broker.quotePort, broker.tradePort, faults))
            throw StepFailed("the simulated broker did not start");
        if (!e2e::prepareProgram(hvmbBuild, folder.path(), broker.quotePort, broker.tradePort, broker.hvmb))
            throw StepFailed("could not prepare the program's copy");
        const auto stop = [&] {
            if (client_) {
                client_->kill();
                client_->waitForFinished(kHangMs);
            }
            broker.process.terminate();
            broker.process.waitForFinished(kHangMs);
        };
        try {
            start(broker.hvmb, folder.path());
            logInAtTheLoginWindow(true);
            rounds(broker);
            screen_->hook().act({"close", kMain});
            if (!waitFor([&] { return client_->state() == QProcess::NotRunning; }))
                throw StepFailed("the program did not end after its window closed");
        } catch (...) {
            stop();
            throw;
        }
        stop();
        QFile errors(folder.filePath("stderr.txt"));
        errors.open(QIODevice::ReadOnly);
        const QStringList problems = e2e::stderrProblems(QString::fromUtf8(errors.readAll()));
        for (const QString& line : problems)
            std::fprintf(stderr, "session_end_notices: on the program's stderr: %s\n", qPrintable(line));
        if (!problems.isEmpty())
            throw StepFailed("the program wrote faults to its stderr");
    }

    void start(const QString& hvmb, const QString& folder) {
        screen_.reset();
        hook_.reset();
        client_ = std::make_unique<QProcess>();
        e2e::startProgram(*client_, hvmb, folder);
        hook_ = std::make_unique<Hook>();
        if (!hook_->connectTo(e2e::socketPath(folder), *client_))
            throw StepFailed("the program's command socket never opened");
        screen_ = std::make_unique<Screen>(*hook_);
    }

    // The X window of the program's window titled `title`, once shown; 0 when none is.
    qulonglong windowId(const QString& title) {
        for (const QJsonValue& w : hook_->call({"windows"})["windows"].toArray()) {
            if (w.toObject()["title"].toString() == title)
                return w.toObject()["id"].toString().toULongLong();
        }
        return 0;
    }
    qulonglong mainWindowId() { return screen_->window(kMain)["id"].toString().toULongLong(); }

    // Waits until the X window is mapped, on top and active; a window never mapped fails here.
    void waitInFront(const char* what, qulonglong id) {
        if (!waitFor([&] { return x_.inFront(id); }, kInFrontMs))
            throw StepFailed(std::string(what) + " is not in front: " + x_.describe(id).toStdString());
    }

    // A text field, or a pop-up list that takes typing (the login's account).
    QJsonObject field(const QString& window, int tag) {
        for (const QJsonValue& value : screen_->items(window)) {
            const QJsonObject item = value.toObject();
            const QString kind = item["kind"].toString();
            if (item["tag"].toInt(-1) == tag && (kind == "field" || kind == "combo"))
                return item;
        }
        return {};
    }
    QString fieldText(const QString& window, int tag) { return field(window, tag)["text"].toString(); }

    // The program's own word that `window` is its active window: keys, whether typed through the
    // socket or at the X server, reach the active window's focus field only. The program takes in
    // the window manager's activation later than the X server shows it, and a window's focus field
    // is set by a click whether or not the window is active.
    bool activeInTheProgram(qulonglong id) {
        for (const QJsonValue& w : hook_->call({"windows"})["windows"].toArray()) {
            if (w.toObject()["id"].toString().toULongLong() == id)
                return w.toObject()["active"].toBool();
        }
        return false;
    }
    bool activeInTheProgram(const QString& window) {
        const QJsonArray windows = hook_->call({"windows"})["windows"].toArray();
        // The login window's title is where the main window's begins: the exact title first.
        for (const bool exact : {true, false}) {
            for (const QJsonValue& w : windows) {
                const QString title = w.toObject()["title"].toString();
                if (exact ? title == window : title.startsWith(window))
                    return w.toObject()["active"].toBool();
            }
        }
        return false;
    }
    // The field is where the program's keys go.
    bool takesTheKeys(const QString& window, int tag) {
        return field(window, tag)["focus"].toBool() && activeInTheProgram(window);
    }

    // The field clicked, and once it has the keys, emptied: each input is carried out after its
    // answer, so the next one waits for what the last has done.
    void clear(const QString& window, int tag) {
        hook_->act({"click", window, "#" + QString::number(tag)});
        screen_->waitUntil("the field to take the keys", [&] { return takesTheKeys(window, tag); });
        hook_->act({"key", "Ctrl+A"});
        hook_->act({"key", "Delete"});
        screen_->waitUntil("the field emptied", [&] { return fieldText(window, tag).isEmpty(); });
    }
    // `text` typed into the field through the socket in place of what it held, shown as typed (masked:
    // as many characters). The typing replaces the selection, so that the field is never empty between
    // two keys: the order form puts the quote's price into an empty price field whenever a quote
    // comes, which on a busy machine can be between an emptying key and the typing.
    void fill(const QString& window, int tag, const QString& text, bool masked = false) {
        hook_->act({"click", window, "#" + QString::number(tag)});
        screen_->waitUntil("the field to take the keys", [&] { return takesTheKeys(window, tag); });
        hook_->act({"key", "Ctrl+A"});
        hook_->act({"type", text});
        screen_->waitUntil("the typed text", [&] {
            const QString shown = fieldText(window, tag);
            return masked ? shown.size() == text.size() : shown == text;
        });
    }

    // The login window in front takes the keys typed at the X server: the check code, and Return,
    // which logs in. The account and password go in through the socket.
    void logInAtTheLoginWindow(bool first) {
        screen_->waitUntil("the login window", [&] { return screen_->shows(kLogin, "登 录"); });
        const qulonglong login = windowId(kLogin);
        waitInFront("the login window", login);
        fill(kLogin, 2, "880012");
        fill(kLogin, 4, "123456", true);
        QString code;
        screen_->waitUntil("the check code", [&] { return !(code = e2e::checkCode(*screen_)).isEmpty(); });
        clear(kLogin, 5);
        // Keys typed at the X server go to its active window: the login window, in the program's view too.
        screen_->waitUntil("the login window active at the X server, its check code field taking the keys",
                           [&] { return x_.active() == login && takesTheKeys(kLogin, 5); });
        x_.xdotool({"type", "--delay", "30", code});
        screen_->waitUntil("the check code typed at the X server",
                           [&] { return fieldText(kLogin, 5) == code; });
        x_.xdotool({"key", "Return"});
        screen_->waitUntil("the main window after the login", [&] { return !windowId(kLogin); });
        screen_->waitUntil("the trade panel", [&] { return screen_->shows(kMain, "锁定"); });
        if (first)
            std::printf("logged in with keys typed at the X server\n");
        std::fflush(stdout);
    }

    int requestsAtTheBroker(const QString& function) {
        QFile log(log_);
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(log.readAll().count("[\"FuncID\",\"" + function.toUtf8() + "\"]"));
    }

    // A buy of 100 below the market, confirmed; `expected` tells whether it must have reached the
    // broker (which holds its answer) before the session ends.
    void placeOrder(const QString& expected) {
        const int orders = requestsAtTheBroker(kOrderFunction);
        hook_->act({"click", kMain, "买入"});
        screen_->waitForText(kMain, "买入下单");
        // The code's quote fills the price, and then the form asks for its largest quantity: only
        // then is a price typed in the form's to keep.
        const int maximums = requestsAtTheBroker(kMaximumFunction);
        fill(kMain, 4, "600000");
        screen_->waitUntil("the form's largest quantity asked for",
                           [&] { return requestsAtTheBroker(kMaximumFunction) > maximums; });
        const QString price = fieldText(kMain, 3);
        if (price.isEmpty())
            throw StepFailed("the form has no price");
        fill(kMain, 3, QString::number(price.toDouble() - 0.5, 'f', 2));
        fill(kMain, 5, "100");
        hook_->act({"click", kMain, "买入下单"});
        screen_->answerAlert(QString::fromUtf8("委托数量:   100股"), "确定");
        if (expected == kSentText) {
            screen_->waitUntil("the order at the broker",
                               [&] { return requestsAtTheBroker(kOrderFunction) > orders; });
        }
    }

    void end(Ending ending) {
        switch (ending) {
            case Ending::SwitchUser:
                hook_->act({"menu", kMain, "交易", "切换用户"});
                break;
            case Ending::LeaveTrading:
                hook_->act({"menu", kMain, "交易", "退出交易"});
                screen_->answerAlert(kLeaveQuestion, "确定");
                break;
            case Ending::LockThenLeave:
                hook_->act({"click", kMain, "锁定"});
                screen_->waitForText(kMain, kLocked);
                hook_->act({"click", kMain, "退出"});
                screen_->answerAlert(kLeaveQuestion, "确定");
                break;
            case Ending::CloseWindow:
                hook_->act({"close", kMain});
                break;
        }
    }

    void capture(const QString& name) {
        const QString file =
            QDir(output_).filePath(QString("round-%1-%2.png").arg(round_, 2, 10, QChar('0')).arg(name));
        app_.primaryScreen()->grabWindow(0).save(file);
    }

    // The notice on screen in front, answered by Return at the X server; then the window under it
    // (the login window after 切换用户) in front. `expected` empty: either notice. A notice that is
    // not in front is counted and answered through the socket, so that the rounds go on.
    void answerTheNotice(const QString& expected, Ending ending) {
        QJsonObject alert;
        screen_->waitUntil("the notice", [&] {
            alert = hook_->call({"alert"})["alert"].toObject();
            const QString text = alert["text"].toString();
            return expected.isEmpty() ? text == kSentText || text == kQueuedText : text == expected;
        });
        const qulonglong notice = alert["id"].toString().toULongLong();
        const bool inFront = waitFor([&] { return x_.inFront(notice); }, kInFrontMs);
        capture(inFront ? "notice" : "notice-not-in-front");
        ++notices_;
        if (inFront) {
            screen_->waitUntil("the notice active in the program and taking keys",
                               [&] { return activeInTheProgram(notice) && screen_->alertTakesInput(); });
            x_.xdotool({"key", "Return"});
        } else {
            ++lost_;
            std::printf("round %d: the notice \"%s\" is not in front: %s\n", round_,
                        qPrintable(alert["text"].toString()), qPrintable(x_.describe(notice)));
            std::fflush(stdout);
            screen_->waitUntil("the notice taking input", [&] { return screen_->alertTakesInput(); });
            hook_->act({"answer", "确定"});
        }
        if (ending == Ending::CloseWindow)
            return;
        screen_->waitUntil("the notice answered", [&] { return screen_->alert().isEmpty(); });
        if (ending == Ending::SwitchUser)
            return;  // the login window follows: logInAtTheLoginWindow waits for it in front
        waitInFront("the main window", mainWindowId());
    }

    // The notice of the unknown outcome: in front while the session's end goes on behind it, with no
    // login window and no other alert over it; Return at the X server answers it. A notice that is
    // not in front, or that something came over, is counted and answered through the socket.
    void answerTheUnknownOutcome(qulonglong notice) {
        bool inFront = waitFor([&] { return x_.inFront(notice); }, kInFrontMs);
        capture(inFront ? "unknown-outcome" : "unknown-outcome-not-in-front");
        // Over it neither the question nor the login window: whatever the relogin has done by now.
        const auto alone = [&] {
            return hook_->call({"alert"})["alert"].toObject()["text"].toString() == kUnknownText &&
                   windowId(kLogin) == 0 && x_.inFront(notice);
        };
        inFront = inFront && alone();
        ++notices_;
        if (inFront) {
            screen_->waitUntil("the notice active in the program and taking keys",
                               [&] { return activeInTheProgram(notice) && screen_->alertTakesInput(); });
            inFront = alone();
        }
        if (inFront) {
            x_.xdotool({"key", "Return"});
        } else {
            ++lost_;
            std::printf(
                "round %d: the notice of the unknown outcome is not in front alone: %s, login window %s\n",
                round_, qPrintable(x_.describe(notice)), windowId(kLogin) ? "shown" : "not shown");
            std::fflush(stdout);
            screen_->waitUntil("the notice taking input", [&] { return screen_->alertTakesInput(); });
            hook_->act({"answer", "确定"});
        }
        screen_->waitUntil("the notice answered", [&] {
            return hook_->call({"alert"})["alert"].toObject()["text"].toString() != kUnknownText;
        });
    }

    QGuiApplication& app_;
    const XDisplay& x_;
    QString output_;
    QString log_;
    std::unique_ptr<QProcess> client_;
    std::unique_ptr<Hook> hook_;
    std::unique_ptr<Screen> screen_;
    int round_ = 0;
    int notices_ = 0;
    int lost_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int delayRounds = 0;
    int killRounds = -1;
    if (args.size() > 1 && args[0] == "--delay-rounds") {
        delayRounds = args[1].toInt();
        args = args.mid(2);
    } else if (args.size() > 1 && args[0] == "--kill-rounds") {
        killRounds = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() < 7) {
        std::fprintf(stderr,
                     "usage: session_end_notices [--delay-rounds N | --kill-rounds N] HVMB SIMBROKER "
                     "OPENBOX XDOTOOL XWININFO XPROP OUTPUT_FOLDER [ROUNDS]\n");
        return 2;
    }
    const QString hvmb = args[0], simbroker = args[1], openbox = args[2], output = args[6];
    const int rounds = args.size() > 7 ? args[7].toInt() : 2;
    QDir().mkpath(output);
    const XDisplay x(args[3], args[4], args[5]);

    QTemporaryDir home;
    QProcess windowManager;
    if (!e2e::startWindowManager(windowManager, openbox, home.path(), x)) {
        std::fprintf(stderr, "session_end_notices: openbox did not start\n");
        return 1;
    }
    NoticeRounds run(app, x, output);
    int failed = 0;
    try {
        if (delayRounds > 0) {
            run.run(simbroker, hvmb, "delay=3000ms", std::vector<Ending>(delayRounds, Ending::SwitchUser), {},
                    true);
        } else if (killRounds >= 0) {
            run.runBrokerKills(simbroker, hvmb, killRounds);
        } else {
            // 切换用户, where the login window's modal session begins over the notice, once more.
            std::vector<Ending> endings;
            for (int r = 0; r < rounds; ++r) {
                for (Ending e :
                     {Ending::SwitchUser, Ending::LeaveTrading, Ending::LockThenLeave, Ending::CloseWindow})
                    endings.push_back(e);
            }
            endings.push_back(Ending::SwitchUser);
            run.run(simbroker, hvmb, "noreplyon=" + kOrderFunction, endings, kSentText, false);
            run.run(simbroker, hvmb, "noreplyon=" + kMaximumFunction + ",noreplyon=" + kOrderFunction,
                    endings, {}, false);
            run.runBrokerKills(simbroker, hvmb, rounds);
        }
    } catch (const StepFailed& failure) {
        std::fprintf(stderr, "session_end_notices: %s\n", failure.what());
        failed = 1;
    }
    std::printf("%d of %d notices in front and answered by Return\n", run.notices() - run.lost(),
                run.notices());
    if (run.lost() > 0) {
        std::fprintf(stderr, "session_end_notices: %d of %d notices were not in front\n", run.lost(),
                     run.notices());
        failed = 1;
    }
    windowManager.terminate();
    windowManager.waitForFinished(kHangMs);
    return failed;
}
