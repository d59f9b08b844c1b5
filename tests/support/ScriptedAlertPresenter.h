#pragma once
// The alert presenter of tests.

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "platform/ui/Alert.h"

namespace ui {

// Answers alerts from a script, in order; with the script used up it answers the default button.
// With keepOpen, alerts shown without waiting (open) stay open until answerOpen or close ends them,
// as they do on a screen whose user has not answered yet.
class ScriptedAlertPresenter : public AlertPresenter {
public:
    void answerNext(int answer) { answers_.push_back(answer); }
    // Runs while each alert of present() waits, before the script answers it: what goes on under a
    // message box before its user answers. An alert that close() ended meanwhile answers AlertClosed
    // and takes no answer from the script.
    void whileWaiting(std::function<void(const Alert&)> meanwhile) { whileWaiting_ = std::move(meanwhile); }
    int present(const Alert& alert) override;
    void open(const Alert& alert, std::function<void(int)> answered) override;
    void close(int group) override;
    bool anyOpen() const override { return !open_.empty(); }
    bool outcomeOpen() const override;
    const std::vector<Alert>& shown() const { return shown_; }
    // Forgets the alerts shown and closed so far, and the answers not used yet.
    void clear() {
        shown_.clear();
        answers_.clear();
        closed_.clear();
    }
    void keepOpen(bool keep) { keepOpen_ = keep; }
    // The alerts open now, oldest first, and those that close() ended since the last clear(), in order.
    std::vector<Alert> openAlerts() const;
    const std::vector<Alert>& closedAlerts() const { return closed_; }
    // The user answers the open alert at `index` (of openAlerts).
    void answerOpen(std::size_t index, int answer);
    // The open alerts, and those waiting behind them, go unanswered, as with the program that showed
    // them.
    void forgetOpen();

private:
    struct Opened {
        Alert alert;
        std::function<void(int)> answered;
    };
    struct Waiting {
        const Alert& alert;
        bool closed = false;
    };
    std::deque<int> answers_;
    std::vector<Alert> shown_;
    std::function<void(const Alert&)> whileWaiting_;
    std::vector<Waiting*> waiting_;
    bool keepOpen_ = false;
    std::vector<Opened> open_;
    std::vector<Alert> closed_;
};

}  // namespace ui
