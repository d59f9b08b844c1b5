// What a quote page says of its figures while it waits: a refresh keeps them bright until its answer
// is overdue, a wait the customer asked for or a lost answer greys them at once, and the words are
// the status bar's: no connection only while the bar says so.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/views/base/FakeAppClock.h"
#include "tests/views/base/QuietMainView.h"
#include "views/base/EUBase.h"
#include "views/base/KeptFigures.h"

namespace {

class StatusBarSays : public QuietMainView {
public:
    bool quoteLineDown() override { return down; }
    bool down = false;
};

class KeptFiguresTest : public ::testing::Test {
protected:
    KeptFiguresTest() { page.setOperProcessDelegate(&main); }

    // What the page shows: "current", or the words over greyed figures.
    std::string shown() const { return kept.notCurrent() ? kept.words() : "current"; }

    FakeAppClock clock{FakeAppClock::TimePoint{}};
    StatusBarSays main;
    EUBase page{ui::Rect{0, 0, 100, 100}};
    int changes = 0;
    KeptFigures kept{page, &clock, [this] { ++changes; }};
};

constexpr const char* kWaiting = "正在等待行情主站应答...";
constexpr const char* kNoConnection = "未连接到行情主站";

TEST_F(KeptFiguresTest, ARefreshStaysBrightUntilItsAnswerIsOverdue) {
    kept.refreshing();
    clock.advance(KeptFigures::kOverdueSeconds - 0.1);
    EXPECT_EQ(shown(), "current");
    // A second refresh does not put the time off.
    kept.refreshing();
    clock.advance(0.1);
    EXPECT_EQ(shown(), kWaiting);
    kept.answered();
    EXPECT_EQ(shown(), "current");

    // Answered in time: nothing greys later.
    kept.refreshing();
    clock.advance(KeptFigures::kOverdueSeconds - 0.5);
    kept.answered();
    clock.advance(KeptFigures::kOverdueSeconds);
    EXPECT_EQ(shown(), "current");
}

TEST_F(KeptFiguresTest, AWaitOrAFailureGreysAtOnceAndOnlyAnswersEndIt) {
    struct Case {
        const char* name;
        std::function<void()> event;
        bool greyed;
    };
    const std::vector<Case> cases = {
        {"a wait", [&] { kept.waiting(); }, true},
        {"a time-out", [&] { kept.failed(QuoteFailure::TimedOut); }, true},
        {"no connection", [&] { kept.failed(QuoteFailure::NotConnected); }, true},
        {"a stream out of step", [&] { kept.failed(QuoteFailure::OutOfStep); }, true},
        // Asked again once the line is free: still owed, still in time.
        {"replaced in the queue", [&] { kept.failed(QuoteFailure::Replaced); }, false},
        {"an unreadable reply", [&] { kept.failed(QuoteFailure::Unreadable); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kept.answered();
        kept.refreshing();
        c.event();
        EXPECT_EQ(shown(), c.greyed ? kWaiting : "current");
        // A refresh changes nothing of greyed figures.
        kept.refreshing();
        EXPECT_EQ(shown(), c.greyed ? kWaiting : "current");
    }
    clock.advance(KeptFigures::kOverdueSeconds);
    kept.answered();
    EXPECT_EQ(shown(), "current");
}

TEST_F(KeptFiguresTest, TheWordsAreTheStatusBars) {
    kept.waiting();
    EXPECT_EQ(shown(), kWaiting);
    // The bar says that no connection is up: figures held are not current, waited for or not.
    main.down = true;
    kept.answered();
    const int before = changes;
    kept.lineChanged();
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(shown(), kNoConnection);
    // Back: the page waits for the site's answer until it comes.
    main.down = false;
    kept.lineChanged();
    EXPECT_EQ(changes, before + 2);
    EXPECT_EQ(shown(), kWaiting);
    kept.answered();
    EXPECT_EQ(shown(), "current");
    // Connected, the bar's word changes nothing of current figures.
    kept.lineChanged();
    EXPECT_EQ(shown(), "current");
}

}  // namespace
