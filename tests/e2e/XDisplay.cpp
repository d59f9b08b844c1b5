/*
 * Answers questions about the X server by running a command-line tool for each one and picking the
 * value out of the printed text. Window ids are handled as numbers, so the tools' hexadecimal
 * spelling and the decimal passed to xwininfo name the same window. The single queries are
 * combined into a front-window test and a one-line description, and the start of the window
 * manager is waited for through them too.
 */
#include "tests/e2e/XDisplay.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include "tests/e2e/HookDriver.h"
#include "tests/e2e/ProgramCopy.h"

namespace e2e {

// Throws on a hang or a crash but lets a nonzero exit code pass: the caller then gets whatever was
// printed, and mapState() returns empty when that holds no state.
QString XDisplay::run(const QString& program, const QStringList& args) const {
    QProcess tool;
    startXTool(tool, program, args);
    if (!tool.waitForFinished(kHangMs) || tool.exitStatus() != QProcess::NormalExit)
        throw StepFailed("the X tool did not answer: " + program.toStdString());
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Stricter than run(): no output goes back to the caller, so the exit code is the only sign that
// the keys or clicks failed.
void XDisplay::xdotool(const QStringList& args) const {
    QProcess tool;
    startXTool(tool, xdotool_, args);
    if (!tool.waitForFinished(kHangMs) || tool.exitCode() != 0)
        throw StepFailed("xdotool " + args.join(' ').toStdString() + " failed");
}

QString XDisplay::mapState(qulonglong id) const {
    static const QRegularExpression state("Map State: (\\w+)");
    return state.match(run(xwininfo_, {"-id", QString::number(id)})).captured(1);
}

qulonglong XDisplay::active() const {
    static const QRegularExpression id("window id # (0x[0-9a-f]+)");
    // With no match the captured text is empty and converts to 0, which is no window's id.
    return id.match(run(xprop_, {"-root", "_NET_ACTIVE_WINDOW"})).captured(1).toULongLong(nullptr, 16);
}

std::vector<qulonglong> XDisplay::stacking() const {
    static const QRegularExpression id("0x[0-9a-f]+");
    std::vector<qulonglong> ids;
    const QString list = run(xprop_, {"-root", "_NET_CLIENT_LIST_STACKING"});
    // Only the part after the first '#' is searched; when the property is absent there is no '#',
    // and the list comes out empty.
    for (auto it = id.globalMatch(list.section('#', 1)); it.hasNext();)
        ids.push_back(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

bool XDisplay::managed() const {
    return run(xprop_, {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id #");
}

bool XDisplay::inFront(qulonglong id) const {
    const std::vector<qulonglong> stack = stacking();
    return mapState(id) == "IsViewable" && !stack.empty() && stack.back() == id && active() == id;
}

QString XDisplay::describe(qulonglong id) const {
    const std::vector<qulonglong> stack = stacking();
    return QString("map state %1, active 0x%2, top 0x%3, the window 0x%4")
        .arg(mapState(id))
        .arg(active(), 0, 16)
        .arg(stack.empty() ? 0 : stack.back(), 0, 16)
        .arg(id, 0, 16);
}

bool startWindowManager(QProcess& windowManager, const QString& openbox, const QString& home,
                        const XDisplay& x) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own settings folder: openbox writes its session there.
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    windowManager.setProcessEnvironment(env);
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(openbox, {});
    // The wait ends at either outcome, so the process state is read again to tell a managed
    // display from an openbox that ended.
    return waitFor([&] { return x.managed() || windowManager.state() == QProcess::NotRunning; }) &&
           windowManager.state() != QProcess::NotRunning;
}

}  // namespace e2e
