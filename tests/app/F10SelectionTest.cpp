// Text selected on the F10 page, then another section or stock chosen: the text is replaced whole,
// and nothing of the selection outlives it. No colour of the old selection is left on the new text,
// nothing touches the document while it is being replaced (Qt warns of a cursor set out of range
// when something does, and the release build's heap dies of it), and a selection in the new text is
// coloured as before.

#include <gtest/gtest.h>

#include <QTextEdit>

#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/F10Selections.h"
#include "views/base/KeptFigures.h"

namespace {

std::vector<std::string>* caughtWarnings = nullptr;

void catchWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && caughtWarnings != nullptr) {
        caughtWarnings->push_back(message.toStdString());
    }
}

class F10SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024, 680);
        caughtWarnings = &warnings;
        previousHandler = qInstallMessageHandler(catchWarning);
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        caughtWarnings = nullptr;
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUF10& f10() { return dynamic_cast<EUF10&>(view().euF10()->view()); }
    QTextEdit& text() { return f10().textView(); }
    // Every character of the text shown without a temporary colour.
    bool uncoloured() {
        ui::Color color;
        const int length = text().document()->characterCount();
        for (int i = 0; i < length; ++i) {
            if (f10().textView().temporaryColorAt(i, color)) {
                return false;
            }
        }
        return text().extraSelections().isEmpty();
    }
    void expectSelectionInBlue() {
        const ui::TextRange selected = f10().textView().selectedRange();
        ASSERT_GT(selected.length, 0);
        ui::Color color;
        ASSERT_TRUE(f10().textView().temporaryColorAt(selected.location, color));
        EXPECT_EQ(color, ui::Color::blue());
    }

    std::vector<std::string> warnings;
    QtMessageHandler previousHandler = nullptr;
    AppDriver driver;
};

TEST_F(F10SelectionTest, NoSelectionOutlivesTheTextItWasMadeIn) {
    struct Case {
        Leaving way;
        std::string code;
        int section;
    };
    const Case cases[] = {
        {Leaving::TitleClick, "600000", 2},
        {Leaving::SpaceKey, "600000", 1},
        {Leaving::Stock, "600004", 0},
    };
    for (Selecting selecting : {Selecting::Word, Selecting::Lines, Selecting::All}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(selecting)) + ", then " + nameOf(c.way));
            view().getHQProcess("600000", 1, EUMainView::kF10, -1, -1);
            ASSERT_TRUE(waitForSection(driver, f10(), "600000", 0));
            ASSERT_GT(text().document()->blockCount(), 5);
            select(text(), selecting);
            expectSelectionInBlue();

            leave(view(), f10(), c.way, c.code);
            // The text left is gone, and its selection and colours with it; the page says that it
            // waits.
            EXPECT_EQ(f10().textView().string(), KeptFigures::kWaitingText);
            EXPECT_EQ(f10().textView().selectedRange(), (ui::TextRange{0, 0}));
            EXPECT_TRUE(uncoloured());

            ASSERT_TRUE(waitForSection(driver, f10(), c.code, c.section));
            EXPECT_TRUE(uncoloured());
            select(text(), selecting);
            expectSelectionInBlue();
            EXPECT_EQ(warnings, std::vector<std::string>{});
            warnings.clear();
        }
    }
}

}  // namespace
