#pragma once
// Modal alerts. Every alert goes through the installed presenter: the real one runs a message box,
// a test installs a scripted one that answers from a queue and keeps what was shown.

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct Alert {
    std::string title = "提示";
    std::string message;
    std::string informativeText;
    // The first button is the default one.
    std::vector<std::string> buttons{"确定"};

    // The usual notice: "确定" alone.
    static Alert notice(const std::string& message, const std::string& informativeText = {});
    // The usual question: "确定" and "取消".
    static Alert confirmation(const std::string& message, const std::string& informativeText = {});
};

// Answers: the default (first) button, the alternate (second) one, and a third.
enum AlertAnswer : int { AlertDefault = 1, AlertAlternate = 0, AlertOther = -1 };

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert modally and returns the answer.
    virtual int present(const Alert& alert) = 0;
};

// A message box over the active window.
class MessageBoxPresenter : public AlertPresenter {
public:
    int present(const Alert& alert) override;
};

// Answers alerts from a script, in order; with the script used up it answers the default button.
class ScriptedAlertPresenter : public AlertPresenter {
public:
    void answerNext(int answer) { answers_.push_back(answer); }
    int present(const Alert& alert) override;
    const std::vector<Alert>& shown() const { return shown_; }
    void clear() {
        shown_.clear();
        answers_.clear();
    }

private:
    std::deque<int> answers_;
    std::vector<Alert> shown_;
};

// The presenter in use (a message box presenter unless another was installed). The installed one is
// not owned and must outlive its use; nullptr restores the message box.
AlertPresenter& alertPresenter();
void installAlertPresenter(AlertPresenter* presenter);

// Runs an alert through the presenter in use and returns its answer.
int runAlert(const Alert& alert);

}  // namespace ui
