#pragma once
// What a quote page says about the figures it shows while it waits for the quote server: whether
// they are greyed, and the words that say why. One for the quote list's rows, one for the stock
// page's panel, ticks and minute chart, one for the K-line's bars.
//
// Figures are current once their answer has come. A refresh keeps them bright until its answer is
// overdue; figures shown again while their answer is awaited (the customer came back to them, or
// their answer was lost) are greyed at once. While greyed, and on a page that has nothing to show
// while it waits, the words are "未连接到行情主站" when the status bar says that no quote connection is up
// and "正在等待行情主站应答..." otherwise.

#include <functional>

#include "quote/HqResultData.h"
#include "views/base/AppClock.h"

class EUBase;

class KeptFigures {
public:
    static constexpr const char* kNoConnectionText = "未连接到行情主站";
    static constexpr const char* kWaitingText = "正在等待行情主站应答...";
    // An answer comes within a second or two even with a request or two queued ahead of it on a slow
    // line; one later than this is not one the customer can be expected to wait for.
    static constexpr double kOverdueSeconds = 5;

    // `page` tells through its main view what the status bar says of the connection; `changed` hears
    // every change of notCurrent() and words(). Without a clock a refresh is overdue only once it
    // failed. The page and the clock must outlive the object.
    KeptFigures(EUBase& page, AppClock* clock, std::function<void()> changed);
    ~KeptFigures();
    KeptFigures(const KeptFigures&) = delete;
    KeptFigures& operator=(const KeptFigures&) = delete;

    // A refresh of the figures shown went out: they stay as they are until its answer is overdue
    // (counted from the oldest refresh still unanswered).
    void refreshing();
    // The figures shown (if any) are not the ones asked for, or no longer current: greyed now, under
    // the words, until the answer.
    void waiting();
    // The answer came: current, without words.
    void answered();
    // A request failed: one that found no connection or no answer greys the figures under the words;
    // one that a newer request replaced is still owed and changes nothing.
    void failed(QuoteFailure failure);
    // The status bar's word on the connection changed: without a connection the figures held are not
    // current whatever is awaited; the words follow the bar either way.
    void lineChanged();

    bool notCurrent() const { return notCurrent_; }
    // While not current the words, otherwise empty.
    const char* words() const;
    // Whether the status bar says that no quote connection is up.
    static bool lineDown(EUBase& page);

private:
    void setNotCurrent(bool notCurrent);
    void stopTimer();

    EUBase& page_;
    AppClock* clock_;
    std::function<void()> changed_;
    bool notCurrent_ = false;
    AppClock::TimerId overdue_ = 0;
};
