#include "platform/ui/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <utility>

#include "platform/ui/InputTime.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

AlertPresenter* installed = nullptr;

int waiting = 0;
std::vector<std::function<void()>> heldBack;
// Held back by afterOpenAlerts.
std::vector<std::function<void()>> heldForOpen;

// Alerts of openAlert that wait behind an open outcome alert.
struct HeldAlert {
    Alert alert;
    std::function<void(int)> answered;
};
std::vector<HeldAlert> heldBehindOutcome;

// A notice of a group on the screen: the presenter shows it in no group, for its group's end does
// not take it away; the code under it hears of that end with its answer.
struct KeptNotice {
    int group = 0;
    bool groupClosed = false;
};
std::vector<std::shared_ptr<KeptNotice>> keptNotices;

std::shared_ptr<KeptNotice> keepTillAnswered(Alert& alert) {
    if (alert.group == 0 || alert.buttons.size() > 1)
        return nullptr;
    auto kept = std::make_shared<KeptNotice>(KeptNotice{alert.group});
    alert.group = 0;
    keptNotices.push_back(kept);
    return kept;
}

bool noticeOutlivedItsGroup() {
    return std::any_of(keptNotices.begin(), keptNotices.end(),
                       [](const auto& kept) { return kept->groupClosed; });
}

bool holdsModalWindows() {
    return alertPresenter().anyOpen() || !heldBehindOutcome.empty() || noticeOutlivedItsGroup();
}

void postToLoop(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void releaseHeldForOpen() {
    if (holdsModalWindows())
        return;
    std::vector<std::function<void()>> calls;
    calls.swap(heldForOpen);
    // Held again if another alert has opened by the time it runs.
    for (auto& call : calls)
        postToLoop([call = std::move(call)]() mutable { afterOpenAlerts(std::move(call)); });
}

// From the run loop, once the last outcome alert has been answered: ahead of what afterOpenAlerts
// held, which then waits for these too.
void openHeldBehindOutcome() {
    if (alertPresenter().outcomeOpen())
        return;
    std::vector<HeldAlert> held;
    held.swap(heldBehindOutcome);
    for (HeldAlert& entry : held)
        openAlert(entry.alert, std::move(entry.answered));
    releaseHeldForOpen();
}

// A short text would make a box so narrow that a window manager cuts its title away.
constexpr int kMinimumAlertWidth = 300;

using Buttons = std::vector<std::pair<QAbstractButton*, int>>;

// The box's title, its texts (never read as markup) and buttons in order, the first the default.
Buttons fill(QMessageBox& box, const Alert& alert) {
    box.setWindowTitle(detail::toQString(alert.title));
    // Alerts show server and user texts: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(detail::toQString(alert.message));
    box.setInformativeText(detail::toQString(alert.informativeText));
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    const int answers[] = {AlertDefault, AlertAlternate, AlertOther};
    Buttons buttons;
    for (std::size_t i = 0; i < alert.buttons.size() && i < 3; ++i) {
        QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* button = box.addButton(detail::toQString(alert.buttons[i]), role);
        if (i == 0)
            box.setDefaultButton(button);
        buttons.emplace_back(button, answers[i]);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(kMinimumAlertWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return buttons;
}

int answerOf(const QMessageBox& box, const Buttons& buttons) {
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    // Closed without a button: the last button (the cancel one) answers, or the default when alone.
    return buttons.empty() ? AlertDefault : buttons.back().second;
}

// The rule of kInputGuardSeconds for one box. Closed, it keeps every key and click of the window
// system from the box, and its close button; open, those made before it opened. Its buttons are
// disabled while it is closed, which keeps the mouse and the default button's Return away too and
// shows that the box takes no answer yet. Its time starts with the box's first painting: the window
// system paints a window once it is mapped, however long after show() that is.
class InputGuard : public QObject {
public:
    InputGuard(QMessageBox& box, MessageBoxPresenter::DelayedCall later)
        : QObject(&box), box_(box), later_(std::move(later)) {
        // Keys reach the button in focus first, clicks the button under the mouse.
        box.installEventFilter(this);
        for (QWidget* child : box.findChildren<QWidget*>())
            child->installEventFilter(this);
        setButtonsEnabled(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Paint:
                if (!onScreen_) {
                    onScreen_ = true;
                    close();
                }
                return false;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                if (!event->spontaneous())
                    return false;
                const double made = inputTimeOf(static_cast<const QInputEvent&>(*event));
                if (event->type() == QEvent::KeyPress && typesText(static_cast<const QKeyEvent&>(*event))) {
                    // Before the box is on the screen its time has not started.
                    if (onScreen_)
                        close();
                    return true;
                }
                return !open_ || made < openedAt_;
            }
            case QEvent::Close:
                return event->spontaneous() && !open_;
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    // A key that types into a form: the user is typing, not answering.
    static bool typesText(const QKeyEvent& key) {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key.text();
        return !text.isEmpty() &&
               std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
    }

    void setButtonsEnabled(bool enabled) {
        for (QAbstractButton* button : box_.buttons())
            button->setEnabled(enabled);
    }

    void close() {
        open_ = false;
        setButtonsEnabled(false);
        // Only the last closing opens it.
        const int round = ++rounds_;
        later_(kInputGuardSeconds, [guard = QPointer<InputGuard>(this), round] {
            if (guard && guard->rounds_ == round)
                guard->open();
        });
    }

    void open() {
        open_ = true;
        openedAt_ = inputNow();
        setButtonsEnabled(true);
        if (QPushButton* button = box_.defaultButton())
            button->setFocus();
    }

    QMessageBox& box_;
    MessageBoxPresenter::DelayedCall later_;
    bool onScreen_ = false;
    bool open_ = false;
    double openedAt_ = 0;
    int rounds_ = 0;
};

}  // namespace

void AlertPresenter::open(const Alert& alert, std::function<void(int)> answered) {
    const int answer = present(alert);
    if (answered)
        answered(answer);
}

Alert Alert::notice(const std::string& message, const std::string& informativeText) {
    Alert alert;
    alert.message = message;
    alert.informativeText = informativeText;
    return alert;
}

Alert Alert::confirmation(const std::string& message, const std::string& informativeText) {
    Alert alert;
    alert.message = message;
    alert.informativeText = informativeText;
    alert.buttons = {"确定", "取消"};
    return alert;
}

struct MessageBoxPresenter::Opened {
    QPointer<QMessageBox> box;
    int group = 0;
    Buttons buttons;
    std::function<void(int)> answered;
    bool closing = false;
    // Shown by present(), whose own loop runs under it until it is done.
    bool waits = false;
    bool outcome = false;
};

MessageBoxPresenter::MessageBoxPresenter(DelayedCall later) : later_(std::move(later)) {
    if (!later_)
        later_ = inputLater;
}

MessageBoxPresenter::~MessageBoxPresenter() = default;

void MessageBoxPresenter::guardInput(QMessageBox& box) {
    new InputGuard(box, later_);
}

// The window in front, unless it is one of the alerts: the program may close that one (a question
// closed by the lock or the session's end), and would take the alert over it along, unanswered.
QWidget* MessageBoxPresenter::parentForBox() const {
    QWidget* window = QApplication::activeWindow();
    const auto isAlert = [this](const QWidget* widget) {
        return std::any_of(opened_.begin(), opened_.end(),
                           [widget](const auto& entry) { return entry->box.data() == widget; });
    };
    while (window != nullptr && isAlert(window)) {
        window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    }
    return window;
}

int MessageBoxPresenter::present(const Alert& alert) {
    // On the heap: what runs under it may take its parent window away.
    QPointer<QMessageBox> box = new QMessageBox(parentForBox());
    auto opened = std::make_shared<Opened>();
    opened->buttons = fill(*box, alert);
    guardInput(*box);
    opened->box = box;
    opened->group = alert.group;
    opened->waits = true;
    opened_.push_back(opened);
    box->exec();
    std::erase(opened_, opened);
    if (opened->closing || !box) {
        delete box.data();
        return AlertClosed;
    }
    const int answer = answerOf(*box, opened->buttons);
    delete box.data();
    return answer;
}

void MessageBoxPresenter::open(const Alert& alert, std::function<void(int)> answered) {
    auto opened = std::make_shared<Opened>();
    auto* box = new QMessageBox(parentForBox());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal as the waiting kind is, without an event loop of its own under which the program's
    // later steps would run.
    box->setWindowModality(Qt::ApplicationModal);
    opened->buttons = fill(*box, alert);
    guardInput(*box);
    opened->box = box;
    opened->group = alert.group;
    opened->outcome = alert.outcome;
    opened->answered = std::move(answered);
    opened_.push_back(opened);
    QObject::connect(box, &QDialog::finished, box, [this, weak = std::weak_ptr<Opened>(opened)](int) {
        const std::shared_ptr<Opened> done = weak.lock();
        if (!done)
            return;
        const int answer = done->closing || !done->box ? AlertClosed : answerOf(*done->box, done->buttons);
        std::erase(opened_, done);
        if (auto tell = std::move(done->answered))
            tell(answer);
    });
    // A box that goes with the window under it (one the program closes) is answered closed: what
    // waits for its answer must not wait for good.
    QObject::connect(box, &QObject::destroyed, [this, weak = std::weak_ptr<Opened>(opened)] {
        const std::shared_ptr<Opened> done = weak.lock();
        if (!done)
            return;
        std::erase(opened_, done);
        if (auto tell = std::move(done->answered))
            tell(AlertClosed);
    });
    box->show();
}

bool MessageBoxPresenter::anyOpen() const {
    return std::any_of(opened_.begin(), opened_.end(),
                       [](const auto& entry) { return !entry->waits && entry->box; });
}

bool MessageBoxPresenter::outcomeOpen() const {
    return std::any_of(opened_.begin(), opened_.end(),
                       [](const auto& entry) { return entry->outcome && entry->box; });
}

void MessageBoxPresenter::close(int group) {
    if (group == 0)
        return;
    const auto opened = opened_;
    for (const auto& entry : opened) {
        if (entry->group != group)
            continue;
        entry->closing = true;
        if (entry->box) {
            // A waiting one's present() answers once its loop has ended.
            entry->box->done(0);
        } else if (!entry->waits) {
            std::erase(opened_, entry);
            if (auto tell = std::move(entry->answered))
                tell(AlertClosed);
        }
    }
}

AlertPresenter& alertPresenter() {
    static MessageBoxPresenter messageBox;
    return installed ? *installed : messageBox;
}

void installAlertPresenter(AlertPresenter* presenter) {
    installed = presenter;
    // Those waiting behind an outcome alert of the presenter replaced go with it, as its open notices
    // do.
    heldBehindOutcome.clear();
    keptNotices.clear();
    releaseHeldForOpen();
}

namespace {

void doneWaiting() {
    if (--waiting == 0) {
        std::vector<std::function<void()>> calls;
        calls.swap(heldBack);
        for (auto& call : calls) {
            postToLoop(std::move(call));
        }
    }
}

// The answer the code under the alert hears.
int heardAnswer(const std::shared_ptr<KeptNotice>& kept, int answer) {
    if (!kept)
        return answer;
    std::erase(keptNotices, kept);
    if (!kept->groupClosed)
        return answer;
    releaseHeldForOpen();
    return AlertClosed;
}

}  // namespace

int runAlert(const Alert& alert) {
    Alert shown = alert;
    const std::shared_ptr<KeptNotice> kept = keepTillAnswered(shown);
    ++waiting;
    const int answer = alertPresenter().present(shown);
    doneWaiting();
    return heardAnswer(kept, answer);
}

int alertsWaiting() {
    return waiting;
}

void afterAlerts(std::function<void()> fn) {
    if (waiting == 0) {
        postToLoop(std::move(fn));
    } else {
        heldBack.push_back(std::move(fn));
    }
}

void openAlert(const Alert& alert, std::function<void(int)> answered) {
    if (!alert.outcome && (alertPresenter().outcomeOpen() || !heldBehindOutcome.empty())) {
        heldBehindOutcome.push_back({alert, std::move(answered)});
        return;
    }
    Alert shown = alert;
    std::shared_ptr<KeptNotice> kept = keepTillAnswered(shown);
    // A presenter that waits for the answer inside open() runs the loop under it as runAlert does.
    ++waiting;
    alertPresenter().open(shown, [outcome = alert.outcome, kept = std::move(kept),
                                  answered = std::move(answered)](int answer) {
        answer = heardAnswer(kept, answer);
        if (answered)
            answered(answer);
        if (outcome && !heldBehindOutcome.empty())
            postToLoop(openHeldBehindOutcome);
        releaseHeldForOpen();
    });
    doneWaiting();
}

void closeAlerts(int group) {
    std::vector<HeldAlert> closing;
    if (group != 0) {
        for (auto it = heldBehindOutcome.begin(); it != heldBehindOutcome.end();) {
            if (it->alert.group == group) {
                closing.push_back(std::move(*it));
                it = heldBehindOutcome.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& kept : keptNotices)
        kept->groupClosed = kept->groupClosed || kept->group == group;
    alertPresenter().close(group);
    for (HeldAlert& entry : closing) {
        if (entry.answered)
            entry.answered(AlertClosed);
    }
    if (!closing.empty())
        releaseHeldForOpen();
}

void afterOpenAlerts(std::function<void()> fn) {
    if (holdsModalWindows()) {
        heldForOpen.push_back(std::move(fn));
    } else {
        fn();
    }
}

}  // namespace ui
