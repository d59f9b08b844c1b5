/*
 * Stands in for the user: present takes its answer from a script, while open either does the same
 * before it returns or, with keepOpen_ set, stores the alert and its callback for later. close
 * reaches both kinds, flagging alerts whose present call is still running and calling stored ones
 * back with AlertClosed. Callbacks may call the presenter again, so an entry leaves open_ before
 * its callback runs.
 */
#include "tests/support/ScriptedAlertPresenter.h"

#include <algorithm>
#include <utility>

namespace ui {

int ScriptedAlertPresenter::present(const Alert& alert) {
    shown_.push_back(alert);
    if (whileWaiting_) {
        Waiting waiting{alert};
        waiting_.push_back(&waiting);
        // Runs a copy, since the callback may itself call whileWaiting and replace the function
        // being run.
        const auto meanwhile = whileWaiting_;
        meanwhile(alert);
        // The entry lives in this stack frame, so its pointer must leave waiting_ before present
        // returns.
        std::erase(waiting_, &waiting);
        if (waiting.closed) {
            return AlertClosed;
        }
    }
    if (answers_.empty())
        return AlertDefault;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedAlertPresenter::open(const Alert& alert, std::function<void(int)> answered) {
    if (keepOpen_) {
        shown_.push_back(alert);
        open_.push_back({alert, std::move(answered)});
        return;
    }
    const int answer = present(alert);
    if (answered)
        answered(answer);
}

void ScriptedAlertPresenter::close(int group) {
    if (group == 0)
        return;
    for (Waiting* waiting : waiting_) {
        // An alert already flagged is skipped, so closing its group twice records it once.
        if (waiting->alert.group == group && !waiting->closed) {
            waiting->closed = true;
            closed_.push_back(waiting->alert);
        }
    }
    std::vector<Opened> closing;
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->alert.group == group) {
            closing.push_back(std::move(*it));
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
    for (Opened& entry : closing) {
        closed_.push_back(entry.alert);
        if (entry.answered)
            entry.answered(AlertClosed);
    }
}

void ScriptedAlertPresenter::forgetOpen() {
    open_.clear();
    // Installed anew, as a presenter that replaces another, it drops the alerts that waited behind
    // one of its outcome alerts.
    if (&alertPresenter() == this) {
        installAlertPresenter(this);
    }
}

bool ScriptedAlertPresenter::outcomeOpen() const {
    return std::any_of(open_.begin(), open_.end(), [](const Opened& entry) { return entry.alert.outcome; });
}

std::vector<Alert> ScriptedAlertPresenter::openAlerts() const {
    std::vector<Alert> alerts;
    for (const Opened& entry : open_)
        alerts.push_back(entry.alert);
    return alerts;
}

void ScriptedAlertPresenter::answerOpen(std::size_t index, int answer) {
    if (index >= open_.size())
        return;
    Opened entry = std::move(open_[index]);
    // Later alerts move down: once index 0 of three is answered, the old index 1 is 0.
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry.answered)
        entry.answered(answer);
}

}  // namespace ui
