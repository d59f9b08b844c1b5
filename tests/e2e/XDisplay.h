#pragma once
// The X server as its own tools see it (xdotool, xwininfo, xprop), for the end-to-end tests that
// check what a window manager shows in front and type real keys there; and that window manager.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace e2e {

class XDisplay {
public:
    XDisplay(QString xdotool, QString xwininfo, QString xprop)
        : xdotool_(std::move(xdotool)), xwininfo_(std::move(xwininfo)), xprop_(std::move(xprop)) {}

    QString run(const QString& program, const QStringList& args) const;
    void xdotool(const QStringList& args) const;

    // "IsViewable", "IsUnMapped", "IsUnviewable", or empty for a window that is gone.
    QString mapState(qulonglong id) const;
    qulonglong active() const;
    // The window manager's clients, bottom to top.
    std::vector<qulonglong> stacking() const;
    bool managed() const;

    // Mapped, on top of every other window and the one that has the keyboard.
    bool inFront(qulonglong id) const;
    QString describe(qulonglong id) const;

private:
    QString xdotool_, xwininfo_, xprop_;
};

// Starts openbox with its settings and cache folders under `home`, and waits until it manages the
// display; false when it ends first.
bool startWindowManager(QProcess& windowManager, const QString& openbox, const QString& home,
                        const XDisplay& x);

}  // namespace e2e
