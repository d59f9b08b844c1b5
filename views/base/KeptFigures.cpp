/*
 * Tracks whether the figures shown are out of date, with one flag and at most one pending timer
 * that raises it. An answer, a wait or a failure other than a replaced request cancels the timer
 * before the flag is touched. The words are not stored but worked out from the connection state on
 * each call.
 */
#include "views/base/KeptFigures.h"

#include <utility>

#include "views/base/EUBase.h"
#include "views/base/OperProcessDelegate.h"

KeptFigures::KeptFigures(EUBase& page, AppClock* clock, std::function<void()> changed)
    : page_(page), clock_(clock), changed_(std::move(changed)) {}

KeptFigures::~KeptFigures() {
    stopTimer();
}

bool KeptFigures::lineDown(EUBase& page) {
    if (OperProcessDelegate* main = page.operProcessDelegate()) {
        return main->quoteLineDown();
    }
    // A page without a main view has no status bar: the connection's own word stands in for it.
    const QuotePageLink* link = page.quoteLink();
    return link == nullptr || link->lineLost();
}

const char* KeptFigures::words() const {
    if (!notCurrent_) {
        return "";
    }
    return lineDown(page_) ? kNoConnectionText : kWaitingText;
}

void KeptFigures::refreshing() {
    // A timer already running is not restarted: with refreshes at 0 s and 3 s and no answer, the
    // figures turn grey at 5 s, not 8 s.
    if (notCurrent_ || overdue_ != 0 || clock_ == nullptr) {
        return;
    }
    overdue_ = clock_->performAfterDelay(kOverdueSeconds, [this] {
        // Cleared before the callback runs, so that a stopTimer() reached from it does not
        // invalidate a timer that has already fired.
        overdue_ = 0;
        setNotCurrent(true);
    });
}

void KeptFigures::waiting() {
    stopTimer();
    setNotCurrent(true);
}

void KeptFigures::answered() {
    stopTimer();
    setNotCurrent(false);
}

void KeptFigures::failed(QuoteFailure failure) {
    if (failure == QuoteFailure::Replaced) {
        return;
    }
    stopTimer();
    // Any other failure ends the wait but leaves the flag as it was.
    if (isConnectionFailure(failure)) {
        setNotCurrent(true);
    }
}

void KeptFigures::lineChanged() {
    if (lineDown(page_)) {
        stopTimer();
        notCurrent_ = true;
    }
    if (changed_) {
        changed_();
    }
}

void KeptFigures::setNotCurrent(bool notCurrent) {
    notCurrent_ = notCurrent;
    // Told every time: the words may have changed with the status bar since the last time.
    if (changed_) {
        changed_();
    }
}

void KeptFigures::stopTimer() {
    if (overdue_ != 0 && clock_ != nullptr) {
        clock_->invalidate(overdue_);
    }
    overdue_ = 0;
}
