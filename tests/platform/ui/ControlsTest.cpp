/*
 * Checks the controls through their own calls, through Qt events and signals, and through clicks
 * on their child widgets. Several tests hang a recording lambda or an overriding subclass on a
 * control, change it and compare the recorded list, so the order and the number of reports both
 * count. Setters such as a combo box's selectItemAtIndex, a stepper's setValue or setDateValue
 * change state silently, while clicks, steps and emitted signals run the handler. TextView's
 * selection hook differs: it also hears setSelectedRange.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Mouse.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

using namespace ui;

// A login form's fields report focus, Return and Esc by tag, the way the forms use the hooks.
struct Reporter {
    std::vector<std::string> events;
};

// Holds the Reporter by reference, so the Reporter must outlive the field. The tag goes into each
// event string, which lets one list serve several fields.
class ReportingField : public TextField {
public:
    ReportingField(Reporter& r, int tag) : TextField({0, 0, 100, 24}), reporter_(r) { setTag(tag); }
    void becameFirstResponder() override { reporter_.events.push_back("focus " + std::to_string(tag())); }
    // Reports on release, not on press, and takes the main Return key and the keypad's Enter
    // alike; other keys are ignored.
    void keyUp(const KeyEvent& e) override {
        if (e.keyCode == key::Return || e.keyCode == key::KeypadEnter) {
            reporter_.events.push_back("enter " + std::to_string(tag()));
        }
    }

private:
    Reporter& reporter_;
};

// The form is declared after the reporter and therefore destroyed first, taking its child fields
// with it while the reference they hold is still good.
TEST(Controls, FieldHooksSeeFocusAndKeyCodes) {
    Reporter reporter;
    QWidget form;
    auto* account = new ReportingField(reporter, 2);
    auto* password = new SecureTextField({0, 30, 100, 24});
    account->setParent(&form);
    password->setParent(&form);
    account->setNextKeyView(password);
    form.show();
    // Qt gives keyboard focus only within the active window, so without this step setFocus would
    // not lead to a "focus 2" event.
    QApplication::setActiveWindow(&form);
    account->setFocus();
    QApplication::processEvents();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier, "\r");
    QApplication::sendEvent(account, &release);
    EXPECT_EQ(reporter.events, (std::vector<std::string>{"focus 2", "enter 2"}));
    // setNextKeyView has to show up in Qt's own focus chain, which is what the Tab key follows.
    EXPECT_EQ(account->nextInFocusChain(), password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

// Answers from the live vector, so a change to names reaches a box when it next asks. The at()
// call throws on an index outside the list instead of reading past it.
struct Sites : ComboBoxDataSource {
    std::vector<std::string> names{"上海电信", "深圳联通", "北京移动"};
    int numberOfItems(ComboBox&) override { return int(names.size()); }
    std::string itemAt(ComboBox&, int index) override { return names.at(std::size_t(index)); }
};

TEST(Controls, ComboBoxTakesItsEntriesFromTheDataSource) {
    Sites sites;
    ComboBox box({0, 0, 150, 26}, false);
    // Starts at -2 because -1 already means "nothing selected"; the two later checks can then tell
    // a handler that never ran from one that saw no selection.
    int picked = -2;
    box.setSelectionHandler([&](ComboBox& b) { picked = b.indexOfSelectedItem(); });
    box.setDataSource(&sites);
    box.reloadData();
    EXPECT_EQ(box.numberOfItems(), 3);
    box.selectItemAtIndex(1);
    EXPECT_EQ(box.stringValue(), "深圳联通");
    EXPECT_EQ(picked, -2);  // the program's choice is not the user's
    sites.names.pop_back();
    box.reloadData();
    // Two entries remain after the pop, so index 1 is still valid and the selection survives the
    // reload.
    EXPECT_EQ(box.indexOfSelectedItem(), 1);
    // Index 5 is beyond the two entries and clears the selection rather than keeping the old one.
    box.selectItemAtIndex(5);
    EXPECT_EQ(box.indexOfSelectedItem(), -1);
    // Emitting the signal stands in for the user's choice but does not move the current index, so
    // the handler runs and reads -1, not 0.
    emit box.activated(0);
    EXPECT_EQ(picked, -1);
}

TEST(Controls, ButtonsKeepTheirStateAndAct) {
    std::vector<int> clicked;
    Button toggle({0, 0, 80, 30}, "行情+交易", Button::Type::PushOnPushOff);
    toggle.setTag(7);
    // Packs tag and state into one number. The action runs after the state has flipped: from 1 the
    // first click gives 7 * 10 + 0 = 70, the second 71.
    toggle.setAction([&](Button& b) { clicked.push_back(b.tag() * 10 + b.state()); });
    toggle.setState(1);
    toggle.performClick();
    toggle.performClick();
    Button momentary({0, 0, 80, 30}, "登 录");
    momentary.setAction([&](Button& b) { clicked.push_back(b.state()); });
    momentary.performClick();
    CheckBox remember({0, 0, 80, 26}, "记住帐号");
    remember.setState(1);
    EXPECT_EQ(remember.state(), 1);
    EXPECT_EQ(clicked, (std::vector<int>{70, 71, 0}));
}

TEST(Controls, PopUpSegmentedStepperAndDatePicker) {
    std::vector<int> tags;
    PopUpButton period({0, 0, 60, 20});
    for (auto [title, tag] : {std::pair{"日线", 4}, {"周线", 5}, {"月线", 6}}) {
        period.addItem(title, tag, [&](MenuItem& item) { tags.push_back(item.tag()); });
    }
    // The first entry added becomes the selection without being chosen, and its action has not
    // run.
    EXPECT_EQ(period.indexOfSelectedItem(), 0);
    period.menu()->itemAt(2).trigger();  // the user's choice runs the entry and selects it
    EXPECT_EQ(tags, (std::vector<int>{6}));
    EXPECT_EQ(period.indexOfSelectedItem(), 2);
    EXPECT_EQ(period.text().toStdString(), "月线");
    EXPECT_TRUE(period.selectItemWithTag(5));
    EXPECT_FALSE(period.selectItemWithTag(9));
    // The failed search for tag 9 leaves the selection made by the search for tag 5.
    EXPECT_EQ(period.selectedItem()->tag(), 5);

    SegmentedControl segment({0, 0, 200, 26}, 1);
    segment.setLabel(0, "    股  票    ");
    segment.setWidth(0, 195);
    EXPECT_EQ(segment.tabRect(0).width(), 195);
    EXPECT_EQ(segment.selectedSegment(), 0);

    Stepper stepper({0, 0, 19, 27});
    stepper.setMinValue(0);
    stepper.setMaxValue(2);
    std::vector<double> values;
    stepper.setAction([&](Stepper& s) { values.push_back(s.value()); });
    // From 0 within 0 to 2 the steps give 1, 2, 2, 1: the third is held at the maximum, yet the
    // action still runs and records 2 again.
    for (int d : {1, 1, 1, -1})
        stepper.step(d);
    stepper.setValueWraps(true);
    stepper.setValue(2);
    // With wrapping on, a step up from the maximum lands on the minimum, hence the final 0. The
    // setValue(2) before it adds no entry to the list.
    stepper.step(1);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 2, 1, 0}));

    DatePicker date({0, 0, 120, 24});
    int actions = 0;
    date.setAction([&](DatePicker&) { ++actions; });
    date.setMaxDate(20261214);
    date.setDateValue(20261201);
    EXPECT_EQ(date.dateValue(), 20261201);
    date.setDateValue(20270101);  // past the latest date
    // A date beyond the maximum is pulled back to it, not refused; a refusal would have left the
    // earlier date.
    EXPECT_EQ(date.dateValue(), 20261214);
    EXPECT_EQ(actions, 0);
}

TEST(Controls, StepperTellsWhichArrowWasPressedAtItsLimit) {
    Stepper stepper({0, 0, 19, 27});
    stepper.setMaxValue(1);
    EXPECT_EQ(stepper.lastDirection(), 0);
    std::vector<int> directions;
    stepper.setAction([&](Stepper& s) { directions.push_back(s.lastDirection()); });
    // The arrows themselves, as a click reaches them; the second upper click leaves the value at
    // its limit.
    auto arrows = stepper.findChildren<QToolButton*>();
    // Guards the indexing below. The first arrow found is the upper one, the second the lower.
    ASSERT_EQ(arrows.size(), 2);
    for (int i : {0, 0, 1}) {
        arrows[i]->click();
    }
    // The value goes 0, 1, 1, 0. The directions still show two upper clicks, which the value alone
    // could not reveal.
    EXPECT_EQ(stepper.value(), 0);
    EXPECT_EQ(directions, (std::vector<int>{1, 1, -1}));
}

// Forms make their steppers with an empty frame and place them later; a click where the arrows
// are drawn steps the value, whatever frame the stepper was made with.
TEST(Controls, StepperArrowsFollowItsFrame) {
    // Pairs the frame given at construction with the one set later; an empty frame, a normal one
    // that is moved, and an empty one that grows large are covered.
    const struct {
        Rect made;
        Rect placed;
    } cases[] = {{{}, {190, 4, 20, 22}}, {{0, 0, 19, 27}, {10, 10, 20, 22}}, {{}, {0, 0, 30, 40}}};
    for (const auto& c : cases) {
        View form({0, 0, 300, 60});
        auto* stepper = new Stepper(c.made);
        stepper->setValue(50);
        stepper->setMaxValue(100);
        form.addSubview(stepper);
        form.show();
        setWidgetFrame(*stepper, c.placed);
        QApplication::processEvents();
        std::vector<int> directions;
        stepper->setAction([&](Stepper& s) { directions.push_back(s.lastDirection()); });
        // The user's click lands on whatever the form shows at that point.
        const auto clickAt = [&](double yFromTop) {
            const QPoint at = stepper->mapTo(&form, QPoint(stepper->width() / 2, int(yFromTop)));
            QWidget* hit = form.childAt(at);
            // ASSERT_NE returns from the lambda only, so a miss skips this click and the checks
            // after the three clicks still run.
            ASSERT_NE(hit, nullptr);
            testmouse::click(hit, hit->mapFrom(&form, at));
        };
        const double h = c.placed.height;
        // A quarter of the height lies in the upper arrow and three quarters in the lower, so the
        // value goes 50, 51, 52, 51.
        clickAt(h / 4);
        clickAt(h / 4);
        clickAt(h * 3 / 4);
        EXPECT_EQ(directions, (std::vector<int>{1, 1, -1})) << c.placed.width << "x" << h;
        EXPECT_EQ(stepper->value(), 51);
        for (auto* arrow : stepper->findChildren<QToolButton*>()) {
            EXPECT_EQ(arrow->width(), int(c.placed.width));
            EXPECT_GE(arrow->height(), int(h) / 2);
        }
    }
}

TEST(Controls, TemporaryColoursLeaveTheTextAlone) {
    TextView text({0, 0, 300, 200});
    text.setString("公司概况\n主营业务");
    std::string before = text.toHtml().toStdString();
    text.addTemporaryColor({0, 4}, Color::calibrated(192 / 255.0, 192 / 255.0, 0));
    text.addTemporaryColor({2, 2}, Color::blue());
    Color c;
    // Both ranges cover position 3, and the colour added later wins there.
    ASSERT_TRUE(text.temporaryColorAt(3, c));
    EXPECT_EQ(c, Color::blue());
    ASSERT_TRUE(text.temporaryColorAt(0, c));
    EXPECT_EQ(c.b, 0);
    // A range is a start and a length, so this clears positions 1 and 2. What remains is yellow at
    // 0, yellow at 3 and blue at 3, which makes the three selections counted below.
    text.removeTemporaryColor({1, 2});
    EXPECT_TRUE(text.temporaryColorAt(0, c));
    EXPECT_FALSE(text.temporaryColorAt(1, c));
    EXPECT_TRUE(text.temporaryColorAt(3, c));
    EXPECT_EQ(text.extraSelections().size(), 3);  // the yellow range is cut in two
    // Equal HTML shows that the colours lie over the document and never enter its own formatting.
    EXPECT_EQ(text.toHtml().toStdString(), before);
    EXPECT_EQ(text.string(), "公司概况\n主营业务");

    struct Watcher : TextView {
        using TextView::TextView;
        std::vector<std::pair<TextRange, TextRange>> changes;
        void selectionChanged(TextRange old, TextRange now) override { changes.emplace_back(old, now); }
    } watched({0, 0, 300, 200});
    watched.setString("abcdef");
    watched.setSelectedRange({1, 2});
    watched.setSelectedRange({3, 1});
    // Only the two setSelectedRange calls count; the first setString added nothing.
    ASSERT_EQ(watched.changes.size(), 2u);
    EXPECT_EQ(watched.changes[1].first, (TextRange{1, 2}));
    EXPECT_EQ(watched.changes[1].second, (TextRange{3, 1}));

    // A new text ends the selection unheard: Qt reports it from inside the document's own edit,
    // where the hook must not run. The next selection is reported from the new text's start.
    watched.changes.clear();
    watched.setString("uvwxyz");
    EXPECT_TRUE(watched.changes.empty());
    EXPECT_EQ(watched.selectedRange(), (TextRange{0, 0}));
    watched.setSelectedRange({2, 1});
    ASSERT_EQ(watched.changes.size(), 1u);
    EXPECT_EQ(watched.changes[0].first, (TextRange{0, 0}));
}

TEST(Controls, ScrollViewsFitTablesAndWrapOtherDocuments) {
    ScrollView scroll({0, 0, 200, 100});
    auto* table = new TableView({0, 0, 10, 10});
    scroll.setDocumentView(table);
    scroll.setHasVerticalScroller(true);
    // A table scrolls by itself, so it becomes a direct child that fills the scroll view, and its
    // own scroll bars take over the scroller settings.
    EXPECT_EQ(table->parentWidget(), &scroll);
    EXPECT_EQ(table->size(), QSize(200, 100));
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A resize moves the table's remembered frame with it, not only its geometry.
    scroll.resize(300, 80);
    // Qt holds back the resize event of a widget that is not shown, so the test delivers it by
    // hand.
    QResizeEvent resized(QSize(300, 80), QSize(200, 100));
    QApplication::sendEvent(&scroll, &resized);
    EXPECT_EQ(table->size(), QSize(300, 80));
    EXPECT_EQ(widgetFrame(*table), (Rect{0, 0, 300, 80}));

    ScrollView other({0, 0, 100, 100});
    auto* big = new View({0, 0, 100, 400});
    other.setDocumentView(big);
    // A plain view cannot scroll itself: it sits under an intermediate widget, while documentView
    // still returns the view itself.
    EXPECT_NE(big->parentWidget(), &other);
    EXPECT_EQ(other.documentView(), big);
}

TEST(Controls, LabelsAndImageViews) {
    Label label({20, 0, 120, 30}, "登录方式");
    label.setAlignment(Alignment::Right);
    label.setFontSize(15);
    // Tests a single flag because the alignment may also carry a vertical part.
    EXPECT_TRUE(label.alignment() & Qt::AlignRight);
    EXPECT_EQ(label.font().pixelSize(), 15);

    QImage red(2, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ImageView image({0, 0, 10, 10}, Image(red));
    // grab() renders the view without showing it; the sampled pixel lies in the middle.
    EXPECT_EQ(QColor(image.grab().toImage().pixel(5, 5)), QColor(Qt::red));
}

}  // namespace
