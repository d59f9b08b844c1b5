#pragma once
// The end-to-end tests' hand on the running program: its test command socket, through which a test
// types, clicks and answers as a user does and reads what is on screen, and the program started
// with an empty data folder and that socket.

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace e2e {

// The login window bears the broker's name; the main window's title goes on with the page shown.
extern const QString kLogin;
extern const QString kMain;

// A step that does not reach what it waits for.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command socket of the program: one command a line, one line of JSON back.
class Hook {
public:
    bool connectTo(const QString& path, const QProcess& client);
    QJsonObject call(const QStringList& args);
    // An input; it must have found its target.
    void act(const QStringList& args);

private:
    QLocalSocket socket_;
};

// What the program shows, through its socket, and the waits on it.
class Screen {
public:
    explicit Screen(Hook& hook) : hook_(hook) {}

    // Every text a window shows: the controls', the tables' headers and visible cells, and the
    // texts its views draw.
    QStringList texts(const QString& window);
    QJsonArray items(const QString& window) { return hook_.call({"texts", window})["items"].toArray(); }
    bool shows(const QString& window, const QString& text) { return texts(window).contains(text); }
    // The front alert's text; empty when none is up.
    QString alert() { return hook_.call({"alert"})["alert"].toObject()["text"].toString(); }
    // Whether the alert up takes an answer: none does in its first moment on the screen (its buttons
    // are disabled then).
    bool alertTakesInput() { return hook_.call({"alert"})["alert"].toObject()["enabled"].toBool(); }
    // The first window shown whose title begins with `title`; empty when none.
    QJsonObject window(const QString& title);
    bool windowShown(const QString& title) { return !window(title).isEmpty(); }

    void waitUntil(const char* what, const std::function<bool()>& done);
    void waitForText(const QString& window, const QString& text);
    // Waits for an alert whose text holds `part`, and answers it.
    QString answerAlert(const QString& part, const QString& button);

    Hook& hook() { return hook_; }

private:
    Hook& hook_;
};

// The digits of the login panel's check-code picture, as it draws them one by one.
QString checkCode(Screen& screen);

// Logs in at the login window on screen with the demo account; `typed` runs once the fields are
// filled, before 登 录.
void logIn(Screen& screen, const std::function<void()>& typed = {});

// Starts the program from its copy with its data folders and socket folder under `folder`; the
// socket's path is `folder`/hook/socket, its stderr `folder`/stderr.txt. HVMB_E2E_WRAPPER, when set,
// is a command line the program runs under (a memory checker).
void startProgram(QProcess& client, const QString& hvmb, const QString& folder);
QString socketPath(const QString& folder);

// The lines of the program's stderr that tell of a fault: sanitizer reports, Qt's warnings and the
// runtime's failed checks.
QStringList stderrProblems(const QString& stderrText);

}  // namespace e2e
