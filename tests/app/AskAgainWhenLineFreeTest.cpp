// The quote connection keeps one request in flight and one waiting, and a newer request from any page
// replaces the waiting one. A page on show whose request was replaced asks again as soon as the
// connection has room, so that its figures come within the answers its own requests wait for, not
// at the next refresh. Shown by order: every answer of the simulated broker is held at a gate and let
// go one at a time, and the refresh timers (on the app's clock) never run.

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/ReplyGate.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "views/quote/EUF10.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"

namespace {

using simbroker::QuoteRequestRecord;

constexpr double kW = 1024;
constexpr double kH = 680;

class AskAgainWhenLineFreeTest : public ::testing::Test {
protected:
    AskAgainWhenLineFreeTest() {
        driver.quoteBroker().setResponder([answer = simbroker::marketResponder(market), gate = gate,
                                           hold = hold](const QuoteRequestRecord& r) {
            if (hold->load()) {
                gate->pass();
            }
            return answer(r);
        });
    }
    ~AskAgainWhenLineFreeTest() override { gate->open(); }

    void SetUp() override {
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(float(kW), float(kH));
        settleBroker();
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUF10& f10() { return dynamic_cast<EUF10&>(view().euF10()->view()); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    EComm& comm() { return *driver.hub().g_pEComm(); }
    void key(int keyCode) { pressKey(view(), keyCode, "\xef\x9c\x80"); }
    bool f10Shows(const std::string& code, std::size_t section) {
        const std::vector<F10Title_Unit>& titles = f10().titleValue();
        return f10().gpcode() == code && static_cast<std::size_t>(f10().selectIndex()) == section &&
               section < titles.size() &&
               f10().textView().string().rfind("【" + titles[section].sTitle + "】", 0) == 0;
    }
    // Runs the loop until the client has nothing in flight or waiting, and nothing posted would send.
    void settleBroker() { ASSERT_TRUE(driver.settleQuoteLine()); }
    // From now on every answer waits at the gate.
    void holdAnswers() {
        hold->store(true);
        seen_ = driver.quoteBroker().requests().size();
        released_ = 0;
    }
    // Nothing in flight, nothing waiting: only a refresh could ask for anything now.
    bool quiet() { return driver.quoteLineQuiet(); }
    // The newest request the client sent is held at the gate, unanswered.
    bool held() {
        return gate->waiting() == 1 && driver.quoteBroker().requests().size() == seen_ + released_ + 1;
    }
    // Lets the held answers go one at a time until `done` holds; how many went. None when the client
    // falls quiet first.
    std::optional<int> answersUntil(const std::function<bool()>& done) {
        const int before = released_;
        for (;;) {
            if (!AppDriver::waitUntil([&] { return done() || held() || quiet(); })) {
                return std::nullopt;
            }
            AppDriver::settle();
            if (done()) {
                return released_ - before;
            }
            if (!held()) {
                if (quiet()) {
                    return std::nullopt;
                }
                continue;
            }
            gate->release();
            ++released_;
        }
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(false);
    simbroker::SimMarket market{1, simbroker::clockStartingAt(10 * 3600)};
    AppDriver driver;
    std::size_t seen_ = 0;
    int released_ = 0;
};

// Each case: what the user does at once under the held answers, and what must then show within how
// many answers. Without asking again the connection falls quiet before, and only the next refresh
// (seconds away; here never) would bring it.
TEST_F(AskAgainWhenLineFreeTest, APageOnShowAsksAgainOnceTheLineIsFree) {
    struct Case {
        const char* name;
        // Before the held answers: where the user starts.
        std::function<void()> start;
        // Under the held answers: what is done at once; it may let answers go itself.
        std::function<void()> act;
        std::function<bool()> shown;
        // The answers from the end of `act` until `shown`.
        int within;
        // A page off the screen whose request was replaced: it asks nothing again.
        bool f10Gone = false;
    };
    // 600001 typed, Return and F10: the stock page's load goes out, F10's section list waits behind it,
    // and the stock page (no longer on show) sends its information titles when its load comes, which
    // replaces the section list.
    const auto typedThenF10 = [&] {
        typeKeys(view(), "600001");
        key(ui::key::Return);
        key(ui::key::F10);
    };
    const auto stockPage = [&] {
        view().getHQProcess("600001", 1, EUMainView::kStockPage, 1, -1);
        ASSERT_TRUE(AppDriver::waitUntil([&] { return zst().currInfo().gpcode == "600001"; }));
    };
    const Case cases[] = {
        {"600001 typed, Return and F10 at once: F10's text", [] {}, typedThenF10,
         [&] { return f10Shows("600001", 0); }, 5},
        {"a section title clicked while the first text is on its way", [] {},
         [&] {
             typedThenF10();
             ASSERT_TRUE(answersUntil([&] { return f10().titleValue().size() > 3; }));
             ASSERT_TRUE(comm().isRequestInFlight());
             QTest::mouseClick(&f10(), Qt::LeftButton, {}, f10().titleField(3).geometry().center());
             ASSERT_EQ(f10().selectIndex(), 3);
         },
         [&] { return f10Shows("600001", 3); }, 2},
        // F10's section list goes out; back on the stock page its load waits behind it, and F10 (no
        // longer on show) asks for its first text when the list comes, which replaces the load.
        {"F10 and Esc at once on the stock page: the page's chart and panel", stockPage,
         [&] {
             key(ui::key::F10);
             key(ui::key::Escape);
             ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kStockPage);
         },
         [&] { return zst().zst().dataFlag() && zst().hq().showFlag(); }, 3},
        // F10's request, replaced while it waited, is not asked for once F10 has gone from the screen;
        // the list that replaced it, itself replaced by the stock page's titles, is.
        {"F10 left for the quote list before the line was free: the list's rows", [] {},
         [&] {
             typedThenF10();
             view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
             ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kQuoteList);
         },
         [&] { return !grid().gridArray().empty(); }, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
        c.start();
        settleBroker();
        if (view().getHQCurrFunc() == EUMainView::kStockPage) {
            // Nothing of the page's load stays to be seen but what the case brings.
            ASSERT_TRUE(zst().zst().dataFlag());
        }
        holdAnswers();
        c.act();
        const std::optional<int> answers = answersUntil(c.shown);
        EXPECT_TRUE(answers) << "the connection fell quiet first";
        EXPECT_LE(answers.value_or(c.within + 1), c.within);
        // Nothing went out twice, and F10 off the screen asked for nothing.
        const std::vector<QuoteRequestRecord> sent = driver.quoteBroker().requests();
        for (std::size_t i = seen_; i < sent.size(); ++i) {
            for (std::size_t j = seen_; j < i; ++j) {
                EXPECT_FALSE(sent[i].mainID == sent[j].mainID && sent[i].payload == sent[j].payload)
                    << "command " << sent[i].command << " twice";
            }
            if (c.f10Gone) {
                EXPECT_NE(sent[i].mainID, f10().windindex()) << "command " << sent[i].command;
            }
        }
        hold->store(false);
        gate->open();
        settleBroker();
        gate->close();
    }
}

}  // namespace
