#include "platform/ui/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/InputTime.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/WindowSystemInput.h"

namespace {

using namespace ui;

// For the tests that are not about the input guard: it ends as soon as it starts, once the box is on
// the screen.
void noGuard(double, std::function<void()> fn) {
    fn();
}

// The texts of the alerts on show, in order: the script's open ones, or the visible message boxes.
std::vector<std::string> shownTexts(bool messageBox, const ScriptedAlertPresenter& script) {
    std::vector<std::string> texts;
    if (!messageBox) {
        for (const Alert& alert : script.openAlerts())
            texts.push_back(alert.message);
        return texts;
    }
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* up = qobject_cast<QMessageBox*>(widget); up && up->isVisible())
            texts.push_back(up->text().toStdString());
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

bool takesInput(const QMessageBox& box) {
    const auto buttons = box.buttons();
    return !buttons.empty() && std::all_of(buttons.begin(), buttons.end(),
                                           [](const QAbstractButton* b) { return b->isEnabled(); });
}

// Runs fn from the run loop on the front box once it takes input.
void whenTheBoxTakesInput(std::function<void(QMessageBox&)> fn) {
    QTimer::singleShot(0, [fn = std::move(fn)]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !takesInput(*box)) {
            whenTheBoxTakesInput(std::move(fn));
            return;
        }
        fn(*box);
    });
}

// A form that asks before it deletes, and hands every answer with the tag of the field concerned to
// its own result handler, as the pages do.
struct DeleteForm {
    std::vector<std::pair<int, int>> results;  // (answer, tag)
    bool deleted = false;

    void askToDelete(const std::string& name) {
        int answer = runAlert(Alert::confirmation("是否删除自选股" + name));
        handleResult(answer, 0);
    }
    void reportMissingCode() { handleResult(runAlert(Alert::notice("请输入证券代码!")), 3); }
    void handleResult(int answer, int tag) {
        results.emplace_back(answer, tag);
        if (answer == AlertDefault && tag == 0)
            deleted = true;
    }
};

class AlertTest : public testing::Test {
protected:
    void SetUp() override { installAlertPresenter(&presenter); }
    void TearDown() override { installAlertPresenter(nullptr); }
    ScriptedAlertPresenter presenter;
};

TEST_F(AlertTest, ScriptedAnswersAreRoutedToTheForm) {
    DeleteForm form;
    presenter.answerNext(AlertAlternate);
    form.askToDelete("平安银行(000001)");
    EXPECT_FALSE(form.deleted);
    presenter.answerNext(AlertDefault);
    form.askToDelete("平安银行(000001)");
    EXPECT_TRUE(form.deleted);
    form.reportMissingCode();  // script used up: the default button answers
    EXPECT_EQ(form.results, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 3}}));

    ASSERT_EQ(presenter.shown().size(), 3u);
    const Alert& question = presenter.shown()[0];
    EXPECT_EQ(question.title, "提示");
    EXPECT_EQ(question.message, "是否删除自选股平安银行(000001)");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"确定", "取消"}));
    EXPECT_EQ(presenter.shown()[2].buttons, (std::vector<std::string>{"确定"}));
}

TEST_F(AlertTest, UninstallingRestoresTheMessageBox) {
    EXPECT_EQ(&alertPresenter(), &presenter);
    installAlertPresenter(nullptr);
    EXPECT_NE(dynamic_cast<MessageBoxPresenter*>(&alertPresenter()), nullptr);
}

// The real presenter: a message box titled as asked, its buttons in order; pressing "取消" answers 0.
TEST(MessageBoxPresenter, AnswersWithTheButtonPressed) {
    std::vector<std::string> seen;
    auto press = [&seen](const char* title) {
        whenTheBoxTakesInput([&seen, title](QMessageBox& box) {
            seen.push_back(box.windowTitle().toStdString() + "|" + box.text().toStdString() + "|" +
                           box.informativeText().toStdString());
            for (QAbstractButton* button : box.buttons()) {
                if (button->text().toStdString() == title)
                    button->click();
            }
        });
    };
    MessageBoxPresenter presenter(noGuard);
    press("取消");
    EXPECT_EQ(presenter.present(Alert::confirmation("你确定要退出交易系统吗？")), AlertAlternate);
    press("确定");
    EXPECT_EQ(presenter.present(Alert::notice("连接失败", "请检查网络")), AlertDefault);
    EXPECT_EQ(seen, (std::vector<std::string>{"提示|你确定要退出交易系统吗？|", "提示|连接失败|请检查网络"}));
}

// The message box runs the loop while it waits: a call held back for the alerts (as a panel's release
// is) runs after the answer has reached the code under the alert, also when a second alert stood over
// the first, never inside either box's loop.
TEST(MessageBoxPresenter, CallsHeldForTheAlertsRunOnceTheLastIsAnswered) {
    MessageBoxPresenter presenter(noGuard);
    installAlertPresenter(&presenter);
    std::vector<std::string> steps;
    const auto pressDefault = [](QMessageBox& box) { box.buttons().front()->click(); };
    QTimer::singleShot(0, [&] {
        steps.push_back("outer waits: " + std::to_string(alertsWaiting()));
        afterAlerts([&] { steps.push_back("held call"); });
        whenTheBoxTakesInput([&](QMessageBox& box) {
            steps.push_back("inner waits: " + std::to_string(alertsWaiting()));
            pressDefault(box);
        });
        steps.push_back("inner answered: " + std::to_string(runAlert(Alert::notice("内层"))));
        whenTheBoxTakesInput(pressDefault);
    });
    const int answer = runAlert(Alert::notice("外层"));
    steps.push_back("outer answered: " + std::to_string(answer));
    EXPECT_EQ(alertsWaiting(), 0);
    QCoreApplication::sendPostedEvents();
    installAlertPresenter(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"outer waits: 1", "inner waits: 2", "inner answered: 1",
                                               "outer answered: 1", "held call"}));
}

// A call held for the open alerts (a modal window's showing) runs at once when none is open, else once
// the last is answered or closed by its group, and again waits when another has opened by then.
TEST_F(AlertTest, CallsHeldForOpenAlertsRunOnceNoneIsOpen) {
    presenter.keepOpen(true);
    std::vector<std::string> steps;
    afterOpenAlerts([&] { steps.push_back("none open"); });
    EXPECT_EQ(steps, std::vector<std::string>{"none open"});

    Alert sessionAlert = Alert::confirmation("交易连接已断开,是否重新连接?");
    sessionAlert.group = 1;
    openAlert(Alert::notice("交易已退出,委托未发送!"));
    openAlert(sessionAlert);
    afterOpenAlerts([&] { steps.push_back("held"); });
    presenter.answerOpen(0, AlertDefault);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(steps.size(), 1u);  // one still open
    closeAlerts(1);
    openAlert(Alert::notice("交易已退出,撤单未发送!"));  // before the held call's turn
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(steps.size(), 1u);
    presenter.answerOpen(0, AlertDefault);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(steps, (std::vector<std::string>{"none open", "held"}));
}

// A server's text that looks like markup is shown as it came, in the message and the detail.
TEST(MessageBoxPresenter, ShowsTextsAsPlainText) {
    std::vector<std::string> formats;
    whenTheBoxTakesInput([&formats](QMessageBox& box) {
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text().contains("<b>"))
                formats.push_back(label->textFormat() == Qt::PlainText ? "plain" : "markup");
        }
        box.buttons().front()->click();
    });
    MessageBoxPresenter presenter(noGuard);
    EXPECT_EQ(presenter.present(Alert::notice("<b>委托失败</b>", "<b>资金不足</b>")), AlertDefault);
    EXPECT_EQ(formats, (std::vector<std::string>{"plain", "plain"}));
}

// A box of a short text is wide enough for its title bar, whatever the text's length.
TEST(MessageBoxPresenter, HasAMinimumWidth) {
    for (const char* text : {"成功", "撤单已提交!", "连接交易中心超时或网络已断开"}) {
        int width = 0;
        whenTheBoxTakesInput([&width](QMessageBox& box) {
            width = box.width();
            box.buttons().front()->click();
        });
        MessageBoxPresenter presenter(noGuard);
        EXPECT_EQ(presenter.present(Alert::notice(text)), AlertDefault);
        EXPECT_GE(width, 300) << text;
    }
}

// Questions opened without waiting: the program goes on under them; closing a group closes its
// questions (answering AlertClosed) and leaves the others open, which answer as the user clicks.
TEST(MessageBoxPresenter, OpenAlertsCloseByTheirGroup) {
    MessageBoxPresenter presenter(noGuard);
    std::vector<std::pair<std::string, int>> answers;
    auto open = [&](const char* text, int group) {
        Alert alert = Alert::confirmation(text);
        alert.group = group;
        presenter.open(alert, [&answers, text](int answer) { answers.emplace_back(text, answer); });
    };
    open("会话一", 1);
    open("会话二", 2);
    open("会话一又一", 1);
    QApplication::processEvents();
    auto shown = [] {
        std::vector<std::string> texts;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                texts.push_back(box->text().toStdString());
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_TRUE(answers.empty());

    presenter.close(1);
    QApplication::processEvents();
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, int>>{{"会话一", AlertClosed},
                                                                 {"会话一又一", AlertClosed}}));
    EXPECT_EQ(shown(), std::vector<std::string>{"会话二"});

    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            ASSERT_TRUE(runMainLoopUntil([box] { return takesInput(*box); }, 10));
            box->buttons().front()->click();
        }
    }
    QApplication::processEvents();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers.back(), (std::pair<std::string, int>{"会话二", AlertDefault}));
    EXPECT_TRUE(shown().empty());
    presenter.close(2);
    EXPECT_EQ(answers.size(), 3u);
}

// Every alert, a question as a notice, takes no Return, Escape, click or close of the window system
// in its first moment on the screen (the one meant for the question it replaces, or for the form
// under it, may be on its way), and the same input once the moment has passed.
TEST(MessageBoxPresenter, AnAlertTakesNoInputAtFirst) {
    std::vector<std::function<void()>> due;
    MessageBoxPresenter presenter([&due](double seconds, std::function<void()> fn) {
        EXPECT_EQ(seconds, kInputGuardSeconds);
        due.push_back(std::move(fn));
    });
    const auto button = [](QMessageBox& box, const char* text) {
        for (QAbstractButton* b : box.buttons()) {
            if (b->text().toStdString() == text)
                return b;
        }
        return static_cast<QAbstractButton*>(nullptr);
    };
    Alert inPlace = Alert::notice("交易已锁定,委托未发送!");
    inPlace.replacesQuestion = true;
    Alert outcome = Alert::notice("委托已成交");
    outcome.outcome = true;
    Alert notSent = Alert::notice("交易已退出,委托未发送!");
    notSent.notSent = true;
    Alert pageNotice = Alert::notice("查询证券信息失败,请重新输入证券代码");
    pageNotice.group = 7;
    const struct {
        const char* name;
        Alert alert;
    } kinds[] = {
        {"a question", Alert::confirmation("是否继续?")},
        {"in place of a question", inPlace},
        {"an outcome", outcome},
        {"not sent", notSent},
        {"the form's refusal", Alert::notice("请输入委托价格")},
        {"a reply's error", Alert::notice("错误信息:-104,委托数量超出范围")},
        {"a page's notice", pageNotice},
    };
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> input;
        // The answer of a question's, and of a notice's.
        int question;
        int notice;
    } inputs[] = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, AlertDefault,
         AlertDefault},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, AlertAlternate,
         AlertDefault},
        {"click on 确定", [&](QMessageBox& box) { QTest::mouseClick(button(box, "确定"), Qt::LeftButton); },
         AlertDefault, AlertDefault},
        {"the title bar's close",
         [](QMessageBox& box) {
             QCloseEvent close;
             QSpontaneKeyEvent::setSpontaneous(&close);
             QApplication::instance()->notify(&box, &close);
         },
         AlertAlternate, AlertDefault},
    };
    for (const auto& c : inputs) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(c.name) + " / " + kind.name);
            due.clear();
            std::vector<int> answers;
            presenter.open(kind.alert, [&answers](int answer) { answers.push_back(answer); });
            QApplication::processEvents();
            QPointer<QMessageBox> box;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
                    box = b;
            }
            ASSERT_NE(box, nullptr);
            c.input(*box);
            QApplication::processEvents();
            EXPECT_TRUE(answers.empty());
            ASSERT_TRUE(box && box->isVisible());
            EXPECT_TRUE(presenter.anyOpen());
            ASSERT_EQ(due.size(), 1u);
            due.front()();
            c.input(*box);
            QApplication::processEvents();
            EXPECT_EQ(answers, std::vector<int>{kind.alert.buttons.size() > 1 ? c.question : c.notice});
            EXPECT_FALSE(presenter.anyOpen());
        }
    }
}

// The guard reads the moment each key or click was made, not the moment it arrives: on a busy run
// loop the keys typed ahead for the form arrive after the alert has opened, even after its first
// moment. Its moment starts once it is on the screen (painted), however long after it was shown.
// Digits typed into an alert tell that the customer is still typing: the Return that ends them does
// not answer it. What is refused is lost and the alert stays for an answer.
class InputGuardTest : public testing::Test {
protected:
    void SetUp() override {
        installInputClock([this] { return now; },
                          [this](double seconds, std::function<void()> fn) {
                              due.push_back({now + seconds, std::move(fn)});
                          });
    }
    void TearDown() override { installInputClock({}); }

    // The clock moves on to `t`, the guard's calls falling due run.
    void advanceTo(double t) {
        for (;;) {
            auto next = std::min_element(due.begin(), due.end(),
                                         [](const Due& a, const Due& b) { return a.at < b.at; });
            if (next == due.end() || next->at > t)
                break;
            now = next->at;
            std::function<void()> fn = std::move(next->fn);
            due.erase(next);
            fn();
        }
        now = t;
    }
    // An event delivered the moment it was made: the kit learns the window system's clock.
    void deliverAtOnce() {
        QKeyEvent shift(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        shift.setTimestamp(test_input::windowSystemTime(now));
        QSpontaneKeyEvent::setSpontaneous(&shift);
        EXPECT_NEAR(inputTimeOf(shift), now, 1e-9);
    }

    struct Due {
        double at;
        std::function<void()> fn;
    };
    double now = 100;
    std::vector<Due> due;
};

TEST_F(InputGuardTest, InputMadeBeforeTheAlertCouldBeReadIsLostToIt) {
    struct Input {
        // A key (its text) or a click on a button (its title).
        Qt::Key key;
        const char* text;
        double made;
        double delivered;
    };
    constexpr Qt::Key kClick = Qt::Key_unknown;
    Alert outcome = Alert::notice("委托已成交");
    outcome.outcome = true;
    const Alert notice = Alert::notice("请输入委托价格");
    // Each alert is shown at 100.0 and on the screen at `onScreen`; kInputGuardSeconds later (at
    // 100.5 unless said) it takes input.
    const struct {
        const char* name;
        Alert alert;
        std::vector<Input> inputs;
        std::vector<int> answers;
        double onScreen = 100;
    } rows[] = {
        {"a Return typed ahead, delivered late",
         Alert::confirmation("交易确认"),
         {{Qt::Key_Return, "\r", 99.9, 100.6}},
         {}},
        {"a Return in the first moment, delivered late",
         Alert::confirmation("交易确认"),
         {{Qt::Key_Return, "\r", 100.3, 100.6}},
         {}},
        {"a Return once it could be read",
         Alert::confirmation("交易确认"),
         {{Qt::Key_Return, "\r", 99.9, 100.6}, {Qt::Key_Return, "\r", 100.6, 100.6}},
         {AlertDefault}},
        {"an Escape typed ahead",
         Alert::confirmation("交易确认"),
         {{Qt::Key_Escape, "\x1b", 100.1, 100.7}},
         {}},
        {"a click typed ahead, then one once read",
         Alert::confirmation("交易确认"),
         {{kClick, "取消", 100.2, 100.6}, {kClick, "取消", 100.7, 100.7}},
         {AlertAlternate}},
        {"200 and Return typed into it",
         Alert::confirmation("交易确认"),
         {{Qt::Key_2, "2", 100.6, 100.6},
          {Qt::Key_0, "0", 100.7, 100.7},
          {Qt::Key_0, "0", 100.8, 100.8},
          {Qt::Key_Return, "\r", 100.9, 100.9},
          // Its guard started again with the last digit, until 101.3.
          {Qt::Key_Return, "\r", 101.2, 101.4}},
         {}},
        {"a Return half a second after the last digit",
         Alert::confirmation("交易确认"),
         {{Qt::Key_9, "9", 100.6, 100.6}, {Qt::Key_Return, "\r", 101.2, 101.2}},
         {AlertDefault}},
        {"the outcome under a double Return", outcome, {{Qt::Key_Return, "\r", 100.08, 100.08}}, {}},
        {"the outcome under a double Return, delivered late",
         outcome,
         {{Qt::Key_Return, "\r", 100.08, 100.9}},
         {}},
        {"a notice under a Return typed ahead", notice, {{Qt::Key_Return, "\r", 99.9, 100.0}}, {}},
        {"a notice under two Returns 80 ms apart",
         notice,
         {{Qt::Key_Return, "\r", 100.0, 100.0}, {Qt::Key_Return, "\r", 100.08, 100.08}},
         {}},
        {"a notice under a Return in its first moment", notice, {{Qt::Key_Return, "\r", 100.45, 100.45}}, {}},
        {"a notice, then a Return once it could be read",
         notice,
         {{Qt::Key_Return, "\r", 100.3, 100.3}, {Qt::Key_Return, "\r", 100.55, 100.55}},
         {AlertDefault}},
        {"a notice typed into",
         notice,
         {{Qt::Key_9, "9", 100.4, 100.4},
          // Its guard started again with the digit, until 100.9.
          {Qt::Key_Return, "\r", 100.6, 100.6},
          {Qt::Key_Return, "\r", 100.95, 100.95}},
         {AlertDefault}},
        {"a notice on the screen a second late, a Return made before",
         notice,
         {{Qt::Key_Return, "\r", 100.9, 100.9}},
         {},
         101},
        {"a notice on the screen a second late, a Return made before, delivered after its moment",
         notice,
         {{Qt::Key_Return, "\r", 100.9, 101.7}},
         {},
         101},
        {"a notice on the screen a second late, a Return in its first moment there",
         notice,
         {{Qt::Key_Return, "\r", 101.3, 101.3}},
         {},
         101},
        {"a notice on the screen a second late, a Return once it could be read",
         notice,
         {{Qt::Key_Return, "\r", 101.3, 101.3}, {Qt::Key_Return, "\r", 101.55, 101.55}},
         {AlertDefault},
         101},
        {"a question on the screen a second late, typed into before",
         Alert::confirmation("交易确认"),
         {{Qt::Key_2, "2", 100.7, 100.7}, {Qt::Key_Return, "\r", 101.55, 101.55}},
         {AlertDefault},
         101},
    };
    MessageBoxPresenter presenter;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        now = 100;
        due.clear();
        deliverAtOnce();
        std::vector<int> answers;
        Alert alert = row.alert;
        alert.group = 1;
        presenter.open(alert, [&answers](int answer) { answers.push_back(answer); });
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QPointer<QMessageBox> alive(box);
        // The window system paints the box at `onScreen`: its moment starts then.
        EXPECT_TRUE(due.empty());
        bool onScreen = false;
        const auto paint = [&] {
            advanceTo(row.onScreen);
            QApplication::processEvents();
            EXPECT_EQ(due.size(), 1u);
            onScreen = true;
        };
        for (const Input& input : row.inputs) {
            if (!onScreen && input.delivered >= row.onScreen)
                paint();
            advanceTo(input.delivered);
            if (!alive)
                break;
            if (input.key == kClick) {
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QString::fromUtf8(input.text))
                        test_input::click(*button, input.made);
                }
            } else {
                test_input::keyClick(*box, input.key, QString::fromUtf8(input.text), input.made);
            }
            if (onScreen)
                QApplication::processEvents();
        }
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(presenter.anyOpen(), row.answers.empty());
        presenter.close(1);
        QApplication::processEvents();
    }
}

// The keys that an alert refuses reach no other window: neither those the window system still hands
// the form under it (shown, the alert is not yet active: the keys go where the focus was), nor those
// typed into it in its first moment, nor those for the form delivered late. The form's field keeps
// what it had.
TEST_F(InputGuardTest, KeysAnAlertRefusesReachNoOtherWindow) {
    QWidget form;
    auto* field = new QLineEdit(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(runMainLoopUntil([&] { return form.isActiveWindow(); }, 10));
    field->setFocus();
    QTest::keyClick(form.windowHandle(), Qt::Key_1);
    ASSERT_EQ(field->text(), QStringLiteral("1"));
    deliverAtOnce();

    MessageBoxPresenter presenter;
    std::vector<int> answers;
    presenter.open(Alert::notice("请输入委托价格"), [&answers](int answer) { answers.push_back(answer); });
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QTest::keyClick(form.windowHandle(), Qt::Key_9);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    advanceTo(100.2);
    test_input::keyClick(*box, Qt::Key_9, QStringLiteral("9"), 100.2);
    advanceTo(100.3);
    test_input::keyClick(*box, Qt::Key_Return, QStringLiteral("\r"), 100.3);
    QTest::keyClick(form.windowHandle(), Qt::Key_8);
    QApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(box && box->isVisible());

    advanceTo(100.8);
    test_input::keyClick(*box, Qt::Key_Return, QStringLiteral("\r"), 100.8);
    QApplication::processEvents();
    EXPECT_EQ(answers, std::vector<int>{AlertDefault});
    EXPECT_EQ(field->text(), QStringLiteral("1"));
}

// An alert that opens while a question is in front (the connection's question over 交易确认) stays
// when the program closes the question (the lock falls): it waits for the user's answer, and gets it.
// Whether it opens waiting or not.
TEST(MessageBoxPresenter, AnAlertOverAQuestionStaysWhenTheQuestionIsClosed) {
    const auto visibleBox = [](const char* text) {
        QPointer<QMessageBox> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->text() == QString::fromUtf8(text))
                found = box;
        }
        return found;
    };
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "waiting" : "open");
        MessageBoxPresenter presenter(noGuard);
        installAlertPresenter(&presenter);
        std::vector<int> answers;
        QPointer<QMessageBox> over;
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> question = visibleBox("是否下单?");
            ASSERT_TRUE(question);
            // The offscreen platform activates a shown window through the event queue.
            question->activateWindow();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), question.data());
            QTimer::singleShot(0, [&] {
                over = visibleBox("连接交易服务器失败");
                ASSERT_TRUE(over);
                closeAlerts(1);
                QApplication::processEvents();
                if (waits) {
                    ASSERT_TRUE(over && over->isVisible());
                    whenTheBoxTakesInput([](QMessageBox& box) { box.buttons().front()->click(); });
                }
            });
            if (waits) {
                answers.push_back(runAlert(Alert::notice("连接交易服务器失败")));
            } else {
                openAlert(Alert::notice("连接交易服务器失败"),
                          [&answers](int answer) { answers.push_back(answer); });
            }
        });
        Alert question = Alert::confirmation("是否下单?");
        question.group = 1;
        EXPECT_EQ(runAlert(question), AlertClosed);
        QApplication::processEvents();
        if (!waits) {
            EXPECT_TRUE(answers.empty());
            ASSERT_TRUE(over && over->isVisible()) << "closed with the question";
            ASSERT_TRUE(runMainLoopUntil([&] { return over && takesInput(*over); }, 10));
            over->buttons().front()->click();
            QApplication::processEvents();
        }
        EXPECT_EQ(answers, std::vector<int>{AlertDefault});
        EXPECT_FALSE(presenter.anyOpen());
        installAlertPresenter(nullptr);
    }
}

// Alerts that wait for their answer close by their group too: closed while it waits, an alert answers
// AlertClosed to the code under it, and what was held back for it runs; another group's closing, or
// that of group 0, leaves it to the user's answer. So with the message box and with the script.
TEST(AlertGroups, AWaitingAlertClosesWithItsGroup) {
    const struct {
        int closed;
        int answer;
    } rows[] = {{1, AlertClosed}, {2, AlertAlternate}, {0, AlertAlternate}};
    for (const bool messageBox : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(messageBox ? "message box" : "script") + ", group " +
                         std::to_string(row.closed) + " closed");
            MessageBoxPresenter box(noGuard);
            ScriptedAlertPresenter script;
            const auto meanwhile = [&] {
                closeAlerts(row.closed);
                // The user's answer, to the box that is still up.
                if (auto* up = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    for (QAbstractButton* button : up->buttons()) {
                        if (button->text() == QStringLiteral("取消"))
                            button->click();
                    }
                }
            };
            if (messageBox) {
                installAlertPresenter(&box);
                whenTheBoxTakesInput([&](QMessageBox&) { meanwhile(); });
            } else {
                installAlertPresenter(&script);
                script.answerNext(AlertAlternate);
                script.whileWaiting([&](const Alert&) { meanwhile(); });
            }
            bool held = false;
            afterAlerts([&held] { held = true; });
            Alert alert = Alert::confirmation("撤单确认");
            alert.group = 1;
            EXPECT_EQ(runAlert(alert), row.answer);
            EXPECT_EQ(alertsWaiting(), 0);
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(held);
            if (!messageBox) {
                EXPECT_EQ(script.closedAlerts().size(), row.answer == AlertClosed ? 1u : 0u);
                // A closed alert took no answer from the script: the next one gets it.
                script.whileWaiting({});
                EXPECT_EQ(runAlert(Alert::notice("下一个")),
                          row.answer == AlertClosed ? AlertAlternate : AlertDefault);
            }
            installAlertPresenter(nullptr);
        }
    }
}

// The end of a group (the session's) closes its questions and leaves its notices up, which the user
// may be reading: each stays until answered, then answers AlertClosed to the code that showed it,
// whose subject is gone; a window held for the open alerts waits for them. So with alerts that wait
// for their answer and those that do not, with the message box and with the script.
TEST(AlertGroups, ANoticeStaysUntilAnsweredWhenItsGroupCloses) {
    for (const bool messageBox : {true, false}) {
        for (const bool waits : {false, true}) {
            SCOPED_TRACE(std::string(messageBox ? "message box" : "script") +
                         (waits ? ", waiting" : ", open"));
            MessageBoxPresenter box(noGuard);
            ScriptedAlertPresenter script;
            script.keepOpen(true);
            installAlertPresenter(messageBox ? static_cast<AlertPresenter*>(&box) : &script);
            const auto shown = [&] { return shownTexts(messageBox, script); };
            std::vector<std::pair<std::string, int>> heard;
            std::vector<std::string> steps;
            const auto alert = [](const char* text, int group, bool question) {
                Alert a = question ? Alert::confirmation(text) : Alert::notice(text);
                a.group = group;
                return a;
            };
            const Alert notice = alert("查询证券信息失败,请重新输入证券代码", 1, false);
            // The session ends: its question goes, its notice stays, the login window waits.
            const auto sessionEnds = [&] {
                closeAlerts(1);
                afterOpenAlerts([&] { steps.push_back("login window"); });
                if (messageBox || !waits) {
                    EXPECT_EQ(shown(), std::vector<std::string>{notice.message});
                }
                std::vector<std::string> closed;
                for (const Alert& a : script.closedAlerts())
                    closed.push_back(a.message);
                EXPECT_EQ(closed, messageBox || waits ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"撤单确认"});
                EXPECT_TRUE(steps.empty());
            };
            if (waits) {
                script.whileWaiting([&](const Alert& up) {
                    if (up.message == notice.message)
                        sessionEnds();
                });
                if (messageBox) {
                    QTimer::singleShot(0, [&] {
                        sessionEnds();
                        whenTheBoxTakesInput([](QMessageBox& up) { up.buttons().front()->click(); });
                    });
                }
                heard.emplace_back(notice.message, runAlert(notice));
            } else {
                for (const Alert& a : {alert("撤单确认", 1, true), notice}) {
                    openAlert(a,
                              [&heard, text = a.message](int answer) { heard.emplace_back(text, answer); });
                }
                QCoreApplication::sendPostedEvents();
                sessionEnds();
                EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"撤单确认", AlertClosed}}));
                heard.clear();
                if (messageBox) {
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        auto* up = qobject_cast<QMessageBox*>(widget);
                        if (up && up->isVisible()) {
                            ASSERT_TRUE(runMainLoopUntil([up] { return takesInput(*up); }, 10));
                            up->buttons().front()->click();
                        }
                    }
                } else {
                    script.answerOpen(0, AlertDefault);
                }
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(shown().empty());
            EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{notice.message, AlertClosed}}));
            EXPECT_EQ(steps, std::vector<std::string>{"login window"});
            script.whileWaiting({});
            installAlertPresenter(nullptr);
        }
    }
}

// An outcome alert (what became of a request) stays in front until the user answers it: alerts opened
// meanwhile wait behind it and show once it is answered, those whose group closes first answer
// AlertClosed unshown, and a window held for the open alerts waits for all of them. So with the
// message box and with the script.
TEST(AlertGroups, AnOutcomeAlertHoldsTheLaterOnesBehindIt) {
    for (const bool messageBox : {true, false}) {
        SCOPED_TRACE(messageBox ? "message box" : "script");
        MessageBoxPresenter box(noGuard);
        ScriptedAlertPresenter script;
        script.keepOpen(true);
        installAlertPresenter(messageBox ? static_cast<AlertPresenter*>(&box) : &script);
        const auto shown = [&] { return shownTexts(messageBox, script); };
        // The user answers the one alert up.
        const auto answer = [&] {
            if (!messageBox) {
                script.answerOpen(0, AlertDefault);
                return;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* up = qobject_cast<QMessageBox*>(widget); up && up->isVisible()) {
                    ASSERT_TRUE(runMainLoopUntil([up] { return takesInput(*up); }, 10));
                    up->buttons().front()->click();
                }
            }
        };
        std::vector<std::pair<std::string, int>> answers;
        const auto open = [&](const char* text, int group, bool outcome) {
            Alert alert = Alert::notice(text);
            alert.group = group;
            alert.outcome = outcome;
            openAlert(alert, [&answers, text](int result) { answers.emplace_back(text, result); });
        };
        std::vector<std::string> steps;
        open("委托已受理", 0, true);
        open("连接确认", 1, false);
        open("交易断线重连成功", 2, false);
        afterOpenAlerts([&] { steps.push_back("login window"); });
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(shown(), std::vector<std::string>{"委托已受理"});
        closeAlerts(2);
        closeAlerts(0);
        EXPECT_EQ(answers, (std::vector<std::pair<std::string, int>>{{"交易断线重连成功", AlertClosed}}));
        EXPECT_EQ(shown(), std::vector<std::string>{"委托已受理"});
        EXPECT_TRUE(steps.empty());

        answer();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(shown(), std::vector<std::string>{"连接确认"});
        EXPECT_TRUE(steps.empty());
        answer();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(steps, std::vector<std::string>{"login window"});
        EXPECT_EQ(answers, (std::vector<std::pair<std::string, int>>{{"交易断线重连成功", AlertClosed},
                                                                     {"委托已受理", AlertDefault},
                                                                     {"连接确认", AlertDefault}}));
        EXPECT_TRUE(script.closedAlerts().empty());
        installAlertPresenter(nullptr);
    }
}

}  // namespace
