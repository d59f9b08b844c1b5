#include "platform/ui/TextField.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/InputTime.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using namespace ui;

// An order form's code, price and quantity; the price holds what the form put in.
struct Form {
    Window window{{0, 0, 300, 120}, Titled};
    TextField* code = new TextField({10, 80, 120, 24});
    TextField* price = new TextField({10, 50, 120, 24}, "10.08");
    TextField* quantity = new TextField({10, 20, 120, 24});

    Form() {
        for (TextField* field : {code, price, quantity}) {
            field->setParent(window.contentView());
            field->setFormatter({.maxLength = 9, .allowsDecimalPoint = field == price});
        }
        code->setNextKeyView(price);
        window.makeKeyAndOrderFront();
        QApplication::setActiveWindow(&window);
        window.makeFirstResponder(code);
        QApplication::processEvents();
    }
};

// Whether the field's text is wholly selected, or else where the caret is.
std::string selection(const TextField& field) {
    if (field.hasSelectedText())
        return field.selectedText() == field.text() ? "all" : "part";
    return "caret at " + std::to_string(field.cursorPosition());
}

// A price field takes the focus from the program (the form's move once the code is answered, or on
// Enter), from Tab, or from a first click: its whole text is selected, and what is typed replaces
// the price the form put in. A click in the field that has the focus places the caret.
TEST(TextField, SelectsItsWholeTextWhenItTakesTheFocus) {
    const struct {
        const char* name;
        std::function<void(Form&)> focus;
        const char* typed;
        const char* selection;
        const char* reads;
    } rows[] = {
        {"the program's move", [](Form& f) { f.window.makeFirstResponder(f.price); }, "9.90", "all", "9.90"},
        {"the program's move back to the field it has",
         [](Form& f) {
             f.window.makeFirstResponder(f.price);
             f.price->end(false);
             f.window.makeFirstResponder(f.price);
         },
         "9.90", "all", "9.90"},
        {"Tab", [](Form& f) { QTest::keyClick(f.code, Qt::Key_Tab); }, "9.90", "all", "9.90"},
        {"a first click", [](Form& f) { QTest::mouseClick(f.price, Qt::LeftButton, {}, QPoint(110, 12)); },
         "9.90", "all", "9.90"},
        {"a second click, past the end",
         [](Form& f) {
             QTest::mouseClick(f.price, Qt::LeftButton, {}, QPoint(110, 12));
             QTest::mouseClick(f.price, Qt::LeftButton, {}, QPoint(110, 12));
         },
         "1", "caret at 5", "10.081"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        row.focus(form);
        QApplication::processEvents();
        ASSERT_EQ(form.window.firstResponder(), form.price);
        EXPECT_EQ(selection(*form.price), row.selection);
        QTest::keyClicks(form.price, row.typed);
        EXPECT_EQ(form.price->stringValue(), row.reads);
    }
}

// A key the field's formatter refuses is not lost unseen: the field beeps and shows a red frame for
// a moment. A key it takes, and a text the program sets, show nothing.
TEST(TextField, ShowsThatItRefusedAKey) {
    std::vector<std::pair<double, std::function<void()>>> due;
    installInputClock(
        [] { return 0.0; },
        [&due](double seconds, std::function<void()> fn) { due.emplace_back(seconds, std::move(fn)); });
    Form form;
    form.window.makeFirstResponder(form.quantity);
    const auto frameIsRed = [&] {
        const QImage image = form.quantity->grab().toImage();
        const QColor edge = image.pixelColor(image.width() / 2, image.height() - 1);
        return edge.red() > 180 && edge.green() < 100 && edge.blue() < 100;
    };

    QTest::keyClicks(form.quantity, "99");
    form.quantity->setStringValue("9.90");  // the program's
    form.quantity->setStringValue("99");
    EXPECT_FALSE(form.quantity->showsRefusal());
    EXPECT_FALSE(frameIsRed());
    EXPECT_TRUE(due.empty());

    QTest::keyClick(form.quantity, Qt::Key_Period);
    EXPECT_EQ(form.quantity->stringValue(), "99");
    EXPECT_TRUE(form.quantity->showsRefusal());
    EXPECT_TRUE(frameIsRed());
    QTest::keyClick(form.quantity, Qt::Key_A);  // a second refusal keeps the frame its moment
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].first, TextField::kRefusalSeconds);
    due[0].second();
    EXPECT_TRUE(form.quantity->showsRefusal());
    due[1].second();
    EXPECT_FALSE(form.quantity->showsRefusal());
    EXPECT_FALSE(frameIsRed());
    installInputClock({});
}

}  // namespace
