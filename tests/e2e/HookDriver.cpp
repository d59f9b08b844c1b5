/*
 * Drives the program under test as a separate process. startProgram launches it with its folders
 * and socket path in the environment, and Hook then connects to that socket and trades one line
 * out for one JSON line back. Screen turns those answers into texts, windows and alerts, and polls
 * them until a condition holds, so a test waits on what is shown and not on fixed delays. A step
 * that runs out of time or is refused throws StepFailed. stderrProblems sifts the text the program
 * left on its stderr.
 */
#include "tests/e2e/HookDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "tests/e2e/ProgramCopy.h"

namespace e2e {

const QString kLogin = QString::fromUtf8("鹭桥证券网上交易");
// Screen::window matches by prefix, so the added space keeps a title that is just kLogin from
// passing for the main window. Must stay below kLogin, which it is built from at start-up.
const QString kMain = kLogin + " ";

bool Hook::connectTo(const QString& path, const QProcess& client) {
    return waitFor([&] {
               // A client that has ended also ends the wait, rather than letting it run out; the
               // socket state checked afterwards turns that case into false.
               if (client.state() == QProcess::NotRunning)
                   return true;
               socket_.abort();
               socket_.connectToServer(path);
               return socket_.waitForConnected(1000);
           }) &&
           socket_.state() == QLocalSocket::ConnectedState;
}

QJsonObject Hook::call(const QStringList& args) {
    // Tabs part the arguments and the newline ends the command, so no argument may hold either.
    socket_.write((args.join('\t') + "\n").toUtf8());
    if (!socket_.waitForBytesWritten(kHangMs))
        throw StepFailed("the command socket takes nothing: " + args.join(' ').toStdString());
    // A wake-up may bring only part of a line, hence the loop; kHangMs bounds each wait, not the
    // whole answer.
    while (!socket_.canReadLine()) {
        if (!socket_.waitForReadyRead(kHangMs))
            throw StepFailed("the command socket does not answer: " + args.join(' ').toStdString());
    }
    // An answer that is not a JSON object comes back empty, which act() takes as a refusal, "ok"
    // being absent.
    return QJsonDocument::fromJson(socket_.readLine()).object();
}

void Hook::act(const QStringList& args) {
    const QJsonObject answer = call(args);
    if (!answer["ok"].toBool())
        throw StepFailed(args.join(' ').toStdString() + ": " + answer["error"].toString().toStdString());
}

QStringList Screen::texts(const QString& window) {
    QStringList all;
    for (const QJsonValue& value : items(window)) {
        const QJsonObject item = value.toObject();
        // A missing key would read as an empty string and be listed as a text; the missing arrays
        // below simply add nothing.
        if (item.contains("text"))
            all << item["text"].toString();
        for (const QJsonValue& text : item["texts"].toArray())
            all << text.toString();
        for (const QJsonValue& column : item["columns"].toArray())
            all << column.toString();
        for (const QJsonValue& row : item["rows"].toArray())
            for (const QJsonValue& cell : row.toArray())
                all << cell.toString();
    }
    return all;
}

QJsonObject Screen::window(const QString& title) {
    for (const QJsonValue& w : hook_.call({"windows"})["windows"].toArray()) {
        if (w.toObject()["title"].toString().startsWith(title))
            return w.toObject();
    }
    return {};
}

void Screen::waitUntil(const char* what, const std::function<bool()>& done) {
    if (!waitFor(done))
        throw StepFailed(std::string("never came: ") + what);
}

void Screen::waitForText(const QString& window, const QString& text) {
    waitUntil(text.toUtf8().constData(), [&] { return shows(window, text); });
}

QString Screen::answerAlert(const QString& part, const QString& button) {
    QString text;
    waitUntil(part.toUtf8().constData(), [&] {
        text = alert();
        return !text.isEmpty() && text.contains(part) && alertTakesInput();
    });
    hook_.act({"answer", button});
    // Waits for the text to change, not for no alert at all, so a different alert that follows at
    // once does not hold it up.
    waitUntil("the alert to go", [&] { return alert() != text; });
    return text;
}

QString checkCode(Screen& screen) {
    for (const QJsonValue& value : screen.items(kLogin)) {
        const QJsonObject item = value.toObject();
        if (item["kind"].toString() != "drawn")
            continue;
        QString code;
        for (const QJsonValue& text : item["texts"].toArray())
            code += text.toString();
        // toInt gives 0 for what is no number, so "12a4" is passed over, while "0071" gives 71 and
        // is returned with its zeros.
        if (code.size() == 4 && code.toInt() > 0)
            return code;
    }
    return {};
}

void logIn(Screen& screen, const std::function<void()>& typed) {
    Hook& hook = screen.hook();
    screen.waitUntil("the login window", [&] { return screen.shows(kLogin, "登 录"); });
    // "#" and a number picks a field by its tag, other words a control by its text; the click
    // comes first because "type" names no field.
    hook.act({"click", kLogin, "#2"});
    hook.act({"type", "880012"});
    hook.act({"click", kLogin, "#4"});
    hook.act({"type", "123456"});
    QString code;
    screen.waitUntil("the check code", [&] { return !(code = checkCode(screen)).isEmpty(); });
    hook.act({"click", kLogin, "#5"});
    hook.act({"type", code});
    if (typed)
        typed();
    hook.act({"click", kLogin, "登 录"});
    screen.waitUntil("the main window after the login", [&] { return screen.windowShown(kMain); });
}

QString socketPath(const QString& folder) {
    return folder + "/hook/socket";
}

void startProgram(QProcess& client, const QString& hvmb, const QString& folder) {
    // The socket's folder: the user's alone.
    const QString socketFolder = folder + "/hook";
    QDir().mkpath(socketFolder);
    // Done before the start, so that the folder is already closed to others when the socket
    // appears in it.
    QFile::setPermissions(socketFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", folder + "/data");
    env.insert("XDG_STATE_HOME", folder + "/state");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.insert("XDG_CACHE_HOME", folder + "/cache");
    // Qt's own per-user folder: without it Qt warns and falls back to one under /tmp.
    env.insert("XDG_RUNTIME_DIR", socketFolder);
    env.insert("HVMB_TEST_SOCKET", socketPath(folder));
    client.setProcessEnvironment(env);
    // Appending keeps the earlier lines when the program is started again on the same folder.
    client.setStandardErrorFile(folder + "/stderr.txt", QIODevice::Append);
    client.setStandardOutputFile(QProcess::nullDevice());
    // A checker the program runs under (valgrind's memcheck), its words split at spaces.
    const QStringList wrapper = env.value("HVMB_E2E_WRAPPER").split(' ', Qt::SkipEmptyParts);
    if (wrapper.isEmpty())
        client.start(hvmb, {});
    else
        client.start(wrapper.front(), wrapper.mid(1) << hvmb);
}

QStringList stderrProblems(const QString& stderrText) {
    // The runtime's debug channel writes its developer notes to stderr too (the query pages' column
    // titles, the network status): those are no fault and pass.
    static const QRegularExpression fault(
        R"((AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:|^SUMMARY:|)"
        R"(VERIFY:|ASSERT:|^FIXME|^Q[A-Za-z]+(::|:)|^qt\.|[Ww]arning|[Ee]rror|[Cc]ritical))");
    QStringList problems;
    for (const QString& line : stderrText.split('\n', Qt::SkipEmptyParts)) {
        if (fault.match(line).hasMatch())
            problems << line;
    }
    return problems;
}

}  // namespace e2e
