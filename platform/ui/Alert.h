#pragma once
// Modal alerts. Every alert goes through the installed presenter: the real one runs a message box,
// a test installs a scripted one that answers from a queue and keeps what was shown.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace ui {

struct Alert {
    std::string title = "提示";
    std::string message;
    std::string informativeText;
    // The first button is the default one.
    std::vector<std::string> buttons{"确定"};
    // Alerts of one group (not 0) tell of one thing, which closeAlerts ends: its questions close then,
    // those that wait for their answer (runAlert) as those that do not (openAlert); its notices stay
    // until the user has answered them (see closeAlerts).
    int group = 0;
    // Tells what became of something the user asked for (an order taken, its outcome not known): the
    // user must read it. Shown by openAlert, in no group, nothing but the user's answer ends it, and
    // the alerts that openAlert shows meanwhile wait behind it until it has been answered.
    bool outcome = false;
    // Shown in place of a question that closed under the user, who may be answering it at this very
    // moment.
    bool replacesQuestion = false;
    // Tells that a request the user confirmed did not go out.
    bool notSent = false;

    // The usual notice: "确定" alone.
    static Alert notice(const std::string& message, const std::string& informativeText = {});
    // The usual question: "确定" and "取消".
    static Alert confirmation(const std::string& message, const std::string& informativeText = {});
};

// An alert takes no key or click made before it was on the screen (mapped and painted, which under
// a busy window system comes well after it was asked to show) or in its first kInputGuardSeconds
// there, by the moment the user made it (InputTime.h), however late it is delivered: its buttons
// stay disabled meanwhile. A key typed into it as into a form (a digit, a letter, '.') tells that
// the user is still typing and has not read it: it takes no input again for as long from that key
// on, so that the Return ending what was typed does not answer it. Input refused so is lost: the
// alert stays open, and the window under it, which the alert keeps modal, gets none of it.
// About as long as browsers hold their security prompts' buttons: shorter than a reading, longer than
// a keystroke already on its way.
inline constexpr double kInputGuardSeconds = 0.5;

// Answers: the default (first) button, the alternate (second) one, and a third.
// AlertClosed: the alert's group closed (closeAlerts) before the user answered: a question closes
// then, a notice answers so once the user has answered it.
enum AlertAnswer : int { AlertDefault = 1, AlertAlternate = 0, AlertOther = -1, AlertClosed = -2 };

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert modally and returns the answer; AlertClosed when close() of its group came first.
    virtual int present(const Alert& alert) = 0;
    // Shows the alert modally without waiting for it: `answered` gets the answer once given, or
    // AlertClosed when close() came first. By default it waits (present) and then answers.
    virtual void open(const Alert& alert, std::function<void(int)> answered);
    // Closes the open alerts of the group, waiting (present) or not (open); each answers AlertClosed.
    // (closeAlerts hands it no notice in a group: those stay.)
    virtual void close(int /*group*/) {}
    // Whether an alert shown by open() is still waiting for its answer; an outcome one.
    virtual bool anyOpen() const { return false; }
    virtual bool outcomeOpen() const { return false; }
};

// A message box over the active window.
class MessageBoxPresenter : public AlertPresenter {
public:
    // Runs fn once, `seconds` from now, on the run loop.
    using DelayedCall = std::function<void(double seconds, std::function<void()> fn)>;
    // The input guard ends through `later` (inputLater() by default); the moments of input are read
    // on inputNow()'s clock.
    explicit MessageBoxPresenter(DelayedCall later = {});
    ~MessageBoxPresenter() override;
    int present(const Alert& alert) override;
    void open(const Alert& alert, std::function<void(int)> answered) override;
    void close(int group) override;
    bool anyOpen() const override;
    bool outcomeOpen() const override;

private:
    struct Opened;
    void guardInput(QMessageBox& box);
    QWidget* parentForBox() const;
    std::vector<std::shared_ptr<Opened>> opened_;
    DelayedCall later_;
};

// The presenter in use (a message box presenter unless another was installed). The installed one is
// not owned and must outlive its use; nullptr restores the message box. The alerts that wait behind an
// outcome alert of the one replaced, and its notices that outlived their group, go unanswered with it.
AlertPresenter& alertPresenter();
void installAlertPresenter(AlertPresenter* presenter);

// Runs an alert through the presenter in use and returns its answer (AlertClosed when its group was
// closed first).
int runAlert(const Alert& alert);
// How many alerts of runAlert wait for their answer now (and of openAlert, with a presenter that
// waits inside open()). The run loop goes on under them (a message box runs its own), and the code
// that raised each goes on once it is answered.
int alertsWaiting();
// Runs fn from the run loop once no alert of runAlert waits for its answer (on the next turn when none
// waits): what the code under an alert uses must not go before the alert is answered.
void afterAlerts(std::function<void()> fn);
// Opens an alert through the presenter in use without waiting for its answer. While an outcome alert
// is open, any other waits behind it: shown once the last outcome alert has been answered, or answered
// AlertClosed unshown should its group close first.
void openAlert(const Alert& alert, std::function<void(int)> answered = {});
// Ends a group: its open questions close, and its alerts that wait behind an outcome alert, unshown,
// go. A notice (one button) of the group that is on the screen stays: the program never takes away
// unanswered what the user may be reading, nor lets the Return meant for it fall on what comes next.
// Answered, it answers AlertClosed to the code that showed it, for what it told of is over; until
// then the modal windows that afterOpenAlerts holds back wait for it too.
void closeAlerts(int group);
// Runs fn at once when no alert of openAlert is open or waits to open, nor a notice that outlived its
// group, else from the run loop once the last of them has been answered or closed. A window that opens modally goes this way: over an open
// alert (what became of a request when its session ended, say) it would take the alert's input and
// could hide it.
void afterOpenAlerts(std::function<void()> fn);

}  // namespace ui
