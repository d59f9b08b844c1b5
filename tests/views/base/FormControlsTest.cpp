/*
 * Sends synthetic Qt key, focus and mouse events to the form controls and checks what they report,
 * what they keep and how they draw. RecordingForm is the delegate of the controls under test: each
 * callback adds a line to one list, so a test compares a whole sequence, and a report made twice
 * or out of order shows up as surely as a missing one. The table tests pass in a FakeAppClock, so
 * a delayed click report comes out when the test advances the time. Delegates, data sources and
 * clocks are handed over by address or reference and are therefore declared before the controls
 * that use them.
 */
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/ui/Mouse.h"
#include "tests/views/base/FakeAppClock.h"
#include "views/base/CustomButton.h"
#include "views/base/CustomSecureTextField.h"
#include "views/base/CustonComboBox.h"
#include "views/base/CustonTableView.h"
#include "views/base/CustonTextField.h"
#include "views/base/CustonTextView.h"
#include "views/base/customTextFieldFormatter.h"
#include "views/base/myTableView2.h"

namespace {

// A form that writes down what its controls report.
class RecordingForm : public getFocusDelegate, public getTableClickDelegate {
public:
    std::vector<std::string> heard;
    std::vector<ui::KeyEvent> keyUps;
    std::vector<ui::MouseEvent> clicks;
    // Runs inside getEnter after the "enter" line is written, so whatever it adds to the list
    // stands behind that line. It may stay empty.
    std::function<void(int)> onEnter;

    void getFocus(int tag) override { heard.push_back("focus " + std::to_string(tag)); }
    void getEnter(int tag) override {
        heard.push_back("enter " + std::to_string(tag));
        if (onEnter)
            onEnter(tag);
    }
    void getEsc(int tag) override { heard.push_back("esc " + std::to_string(tag)); }
    void getKeyUp(const ui::KeyEvent& event) override {
        heard.push_back("keyUp " + std::to_string(event.keyCode));
        keyUps.push_back(event);
    }
    void getClick(const ui::MouseEvent& event) override {
        heard.push_back("click");
        clicks.push_back(event);
    }
};

// Delivers one key event straight to the widget and returns once it is handled, so neither focus
// nor a visible window is needed. The text is chosen for Escape and A; any other key gets a
// carriage return, so a test that needs another character has to extend the choice first.
void key(QWidget* target, QEvent::Type type, Qt::Key qtKey, bool repeat = false) {
    // In Qt, Key_Return is the main key and Key_Enter the one on the keypad, which carries the
    // keypad modifier. Tests use both so that the controls treat them alike.
    const bool keypad = qtKey == Qt::Key_Enter;
    const QString text = qtKey == Qt::Key_Escape ? QString(QChar(27)) : qtKey == Qt::Key_A ? "a" : "\r";
    QKeyEvent event(type, qtKey, keypad ? Qt::KeypadModifier : Qt::NoModifier, text, repeat);
    QApplication::sendEvent(target, &event);
}

void press(QWidget* target, Qt::Key qtKey) {
    key(target, QEvent::KeyPress, qtKey);
    key(target, QEvent::KeyRelease, qtKey);
}

// A superview that notes the key-ups that reach it.
class Superview : public ui::View {
public:
    Superview() : View({0, 0, 300, 200}) {}
    int keyUps = 0;
    void keyUp(const ui::KeyEvent&) override { ++keyUps; }
};

TEST(FormFields, EnterIsReportedOnceWhenTheKeyComesUp) {
    RecordingForm form;
    Superview superview;
    auto* field = new CustonTextField({10, 10, 100, 24});
    superview.addSubview(field);
    field->setTag(3);
    field->focusDelegate = &form;

    // Press and release are sent apart here, not through press(), so that the list can be looked
    // at between the two.
    key(field, QEvent::KeyPress, Qt::Key_Return);
    EXPECT_TRUE(form.heard.empty());  // nothing on the way down
    key(field, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(form.heard, std::vector<std::string>{"enter 3"});

    // A held key repeats its press and release; it is still one Return.
    form.heard.clear();
    key(field, QEvent::KeyPress, Qt::Key_Enter);
    // Four releases arrive in all, three of them marked as repeats, and one report is expected.
    // The field has to pass over the repeated releases and answer the last one, or the list would
    // hold "enter 3" four times.
    for (int i = 0; i < 3; ++i) {
        key(field, QEvent::KeyRelease, Qt::Key_Enter, true);
        key(field, QEvent::KeyPress, Qt::Key_Enter, true);
    }
    key(field, QEvent::KeyRelease, Qt::Key_Enter);
    EXPECT_EQ(form.heard, std::vector<std::string>{"enter 3"});

    press(field, Qt::Key_Escape);
    press(field, Qt::Key_A);
    // The list was not cleared since the held key, so its "enter 3" still leads; Escape adds one
    // line and the letter adds none.
    EXPECT_EQ(form.heard, (std::vector<std::string>{"enter 3", "esc 3"}));
    EXPECT_EQ(field->stringValue(), "a");  // other keys edit as usual
    EXPECT_EQ(superview.keyUps, 0);        // no key-up goes on
}

// Escape is sent first and must leave the list empty; the Return after it shows that the delegate
// is connected, so the silence is the field's own.
TEST(FormFields, TheSecureFieldReportsEnterButNeverEsc) {
    RecordingForm form;
    CustomSecureTextField password({0, 0, 100, 24});
    password.setTag(5);
    password.focusDelegate = &form;
    press(&password, Qt::Key_Escape);
    EXPECT_TRUE(form.heard.empty());
    press(&password, Qt::Key_Return);
    EXPECT_EQ(form.heard, std::vector<std::string>{"enter 5"});
}

TEST(FormFields, FocusIsReportedWithTheTag) {
    RecordingForm form;
    QWidget window;
    auto* account = new CustonTextField({0, 0, 100, 24});
    auto* password = new CustomSecureTextField({0, 30, 100, 24});
    auto* site = new CustonComboBox({0, 60, 100, 24}, false);
    // The window becomes the Qt parent of the three controls and deletes them with itself, which
    // is why they are created with new and not deleted here.
    for (QWidget* w :
         {static_cast<QWidget*>(account), static_cast<QWidget*>(password), static_cast<QWidget*>(site)})
        w->setParent(&window);
    account->setTag(1);
    password->setTag(2);
    site->setTag(3);
    account->focusDelegate = password->focusDelegate = site->focusDelegate = &form;
    window.show();
    // Qt gives keyboard focus to widgets of the active window, so the window is activated by hand
    // and the pending events are run before the list is cleared.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    form.heard.clear();  // the window gave its first field the focus
    // The round starts at the combo box because the account field already has the focus, and
    // setFocus on a focused widget sends no event. In this order each call is a real change and
    // gives one line.
    for (QWidget* w :
         {static_cast<QWidget*>(site), static_cast<QWidget*>(account), static_cast<QWidget*>(password)}) {
        w->setFocus();
        QApplication::processEvents();
    }
    EXPECT_EQ(form.heard, (std::vector<std::string>{"focus 3", "focus 1", "focus 2"}));
}

TEST(FormFields, TheComboBoxReportsOnTheWayDownAndTheNextFieldDoesNotRepeatIt) {
    RecordingForm form;
    CustonComboBox branch({0, 0, 150, 26}, true);
    CustonTextField account({0, 30, 100, 24});
    branch.setTag(1);
    account.setTag(2);
    branch.focusDelegate = account.focusDelegate = &form;
    // The form moves on to the account field when Return is pressed in the branch box; the key
    // then comes up in the account field.
    form.onEnter = [&](int tag) {
        // Nothing moves the focus for real. The line marks the moment, and the test itself sends
        // the release to the other field below.
        if (tag == 1)
            form.heard.push_back("focus moves to 2");
    };

    // The box built with true is typed into through its line edit, so the keys go there. The
    // second press is a repeat and must add nothing. The account field then gets a release without
    // a press of its own and must stay silent, or one Return would act on two controls.
    key(branch.lineEdit(), QEvent::KeyPress, Qt::Key_Return);
    key(branch.lineEdit(), QEvent::KeyPress, Qt::Key_Return, true);
    key(&account, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(form.heard, (std::vector<std::string>{"enter 1", "focus moves to 2"}));

    form.heard.clear();
    CustonComboBox mode({0, 0, 150, 26}, false);
    mode.setTag(4);
    mode.focusDelegate = &form;
    // The box built with false takes the keys itself. Its Return is reported on the press, and
    // Escape, though pressed too, leaves no line.
    key(&mode, QEvent::KeyPress, Qt::Key_Enter);
    key(&mode, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(form.heard, std::vector<std::string>{"enter 4"});
}

TEST(FormFields, TheTextViewHandsOnEveryKeyUpAndColoursItsSelection) {
    RecordingForm form;
    CustonTextView text({0, 0, 300, 200});
    text.focusDelegate = &form;
    text.setString("公司概况 主营业务");
    press(&text, Qt::Key_A);
    // Escape comes up here without having gone down, and the text view still hands it on, where
    // the text field above needs its own press first. The list shows key code 0 for A and 53 for
    // Escape.
    key(&text, QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_EQ(form.heard, (std::vector<std::string>{"keyUp 0", "keyUp 53"}));

    // A range is a start and a length. {0, 4} covers characters 0 to 3, so 2 is blue and 6 has no
    // colour yet; {5, 2} covers 5 and 6, so 6 turns blue and 2 falls back to the normal colour.
    text.setSelectedRange({0, 4});
    ui::Color color;
    ASSERT_TRUE(text.temporaryColorAt(2, color));
    EXPECT_EQ(color, ui::Color::blue());
    EXPECT_FALSE(text.temporaryColorAt(6, color));
    text.setSelectedRange({5, 2});
    ASSERT_TRUE(text.temporaryColorAt(2, color));
    EXPECT_EQ(color, CustonTextView::normalTextColor());  // the old selection goes back to dark yellow
    ASSERT_TRUE(text.temporaryColorAt(6, color));
    EXPECT_EQ(color, ui::Color::blue());
    // Neither the A pressed earlier nor the colouring may alter the text.
    EXPECT_EQ(text.string(), "公司概况 主营业务");

    // A new text, shorter than the old selection's end, starts uncoloured.
    text.setString("股东研究");
    EXPECT_TRUE(text.extraSelections().isEmpty());
    EXPECT_FALSE(text.temporaryColorAt(0, color));
    text.setSelectedRange({1, 2});
    ASSERT_TRUE(text.temporaryColorAt(2, color));
    EXPECT_EQ(color, ui::Color::blue());
    // One entry means that the selection which ended at 7 left no range behind in the
    // four-character text.
    EXPECT_EQ(text.extraSelections().size(), 1);
}

// Five rows whose text is the row number in whatever column is asked for.
struct Rows : ui::TableDataSource {
    int numberOfRows(ui::TableView&) override { return 5; }
    std::string objectValue(ui::TableView&, const std::string&, int row) override {
        return std::to_string(row);
    }
};

const auto kMorning = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{2};

TEST(FormTables, AClickIsReportedATenthOfASecondLaterWithTheMouseDownEvent) {
    FakeAppClock clock(kMorning);
    RecordingForm page;
    Rows rows;
    CustonTableView table({0, 0, 200, 100}, clock);
    table.addColumn("price", "价格", 100);
    table.setHeaderVisible(false);
    table.setRowHeight(16);
    table.setDataSource(&rows);
    table.reloadData();
    table.clickDelegate = &page;
    table.show();

    // With the header hidden and rows 16 high, y = 21 lies in the second row, which spans 16 to 31
    // and has index 1.
    const QPoint second(20, 16 + 5);
    testmouse::click(table.viewport(), second);
    EXPECT_EQ(table.selectedRow(), 1);  // the standard handling is done at once
    EXPECT_TRUE(page.clicks.empty());
    // The report is due after 0.1 seconds. The first half must bring nothing, and 0.05 + 0.05 is
    // exactly 0.1 in double, so the second step reaches the due time.
    clock.advance(0.05);
    EXPECT_TRUE(page.clicks.empty());
    clock.advance(0.05);
    ASSERT_EQ(page.clicks.size(), 1u);
    EXPECT_EQ(page.clicks[0].locationInWindow, ui::locationInWindow(*table.viewport(), QPointF(second)));
    EXPECT_EQ(page.clicks[0].clickCount, 1);
}

TEST(FormTables, ATableGoneBeforeItsReportReportsNothing) {
    FakeAppClock clock(kMorning);
    RecordingForm page;
    Rows rows;
    auto table = std::make_unique<CustonTableView>(ui::Rect{0, 0, 200, 100}, clock);
    table->addColumn("price", "价格", 100);
    table->setDataSource(&rows);
    table->reloadData();
    table->clickDelegate = &page;
    // Two clicks leave two reports pending at once; the second does not replace the first. The
    // table must cancel both when it is destroyed, since a timer firing later would call into a
    // table that no longer exists.
    testmouse::click(table->viewport(), {20, 30});
    testmouse::click(table->viewport(), {20, 50});
    EXPECT_EQ(clock.pendingTimers(), 2u);
    table.reset();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(1);
    EXPECT_TRUE(page.clicks.empty());
}

TEST(FormTables, SelectedRowsAreGreyExceptInTheSourceListStyle) {
    Rows rows;
    myTableView2 table({0, 0, 200, 100});
    table.addColumn("code", "代码", 200);
    table.setHeaderVisible(false);
    table.setRowHeight(16);
    table.setDataSource(&rows);
    table.reloadData();
    table.selectRow(0);
    table.show();
    // The sampled point is half-way down the 16-high first row and clear of its one-digit text, so
    // it shows the selection's fill.
    const QColor grey = table.grab().toImage().pixelColor(150, 8);
    EXPECT_EQ(grey, QColor(187, 187, 187));
    table.setSelectionHighlightStyle(myTableView2::SourceList);
    EXPECT_FALSE(table.selectionHighlightColor().has_value());
    EXPECT_NE(table.grab().toImage().pixelColor(150, 8), grey);
}

struct FormatterCase {
    customTextFieldFormatter formatter;
    std::string proposed;
    bool accepted;
};

customTextFieldFormatter withDot() {
    customTextFieldFormatter f;
    f.showDot = true;
    return f;
}
customTextFieldFormatter withLetters() {
    customTextFieldFormatter f;
    f.showalpha = true;
    return f;
}
// Replaces the default limit, which the cases below put at 100 characters, with 6.
customTextFieldFormatter sixLong() {
    customTextFieldFormatter f;
    f.maxLength = 6;
    return f;
}

TEST(FormButton, ActsAndDrawsAsTheStandardButton) {
    const ui::Rect frame{0, 0, 90, 30};
    CustomButton custom(frame, "确定");
    ui::Button standard(frame, "确定");
    int clicks = 0;
    // The action reads the tag when it runs, so the tag set afterwards counts: one click adds 3.
    custom.setAction([&](ui::Button& b) { clicks += b.tag(); });
    custom.setTag(3);
    custom.performClick();
    EXPECT_EQ(clicks, 3);
    const QImage drawn = custom.grab().toImage();
    // Two null images compare equal, so without this check a failed grab could pass for a match.
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn, standard.grab().toImage());
}

TEST(FormFormatter, DecidesEveryEditAsAWhole) {
    // Each string is the text the field would hold after the edit. Empty text passes, so a field
    // can be cleared, and a lone "." passes with showDot although it is no number yet. showalpha
    // adds the ASCII letters to the digits but no dot, sign, space or letter outside ASCII.
    const FormatterCase cases[] = {
        {{}, "", true},
        {{}, std::string(100, '9'), true},
        {{}, std::string(101, '9'), false},
        {{}, "1.5", false},  // no "." without showDot
        {{}, "12a4", false},
        {withDot(), "12.50", true},
        {withDot(), "12.5.0", false},
        {withDot(), ".", true},
        {withDot(), "1a", false},
        {sixLong(), "123456", true},
        {sixLong(), "1234567", false},
        {withLetters(), "AZaz09", true},
        {withLetters(), "a.b", false},
        {withLetters(), "a_b", false},
        {withLetters(), "a-b", false},
        {withLetters(), "a b", false},
        {withLetters(), "ä", false},
        {withLetters(), "股", false},
    };
    for (const FormatterCase& c : cases) {
        EXPECT_EQ(c.formatter.isPartialStringValid(c.proposed), c.accepted) << '"' << c.proposed << '"';
    }
}

TEST(FormFormatter, ARefusedEditLeavesTheFieldAsItWas) {
    CustonTextField price({0, 0, 100, 24});
    price.setFormatter(withDot());
    // The text grows 1, 12, 12., 12.5; the second dot would give 12.5. with two dots and is
    // refused, 0 makes 12.50, and x is refused. Editing goes on normally after a refusal.
    for (QString c : {"1", "2", ".", "5", ".", "0", "x"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QApplication::sendEvent(&price, &press);
    }
    EXPECT_EQ(price.stringValue(), "12.50");
}

}  // namespace
