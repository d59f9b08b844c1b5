/*
 * Sets up the processes of an end-to-end test and polls for their progress. The ports parsed from
 * the broker's output are what the program's copied configuration is rewritten to, so the broker
 * has to be listening before the copy is prepared. Failures come back as false, with nothing
 * cleaned up: a half-made folder or a running broker is left to the caller.
 */
#include "tests/e2e/ProgramCopy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

namespace e2e {

bool waitFor(const std::function<bool()>& done, int boundMs) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // bound of 0.
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Lets QProcess deliver output and state changes that `done` may look at; the sleep below
        // keeps an idle loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

void startXTool(QProcess& tool, const QString& program, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    tool.setProcessEnvironment(env);
    tool.start(program, args);
}

namespace {

int portOf(const QByteArray& listening, const char* side) {
    const QRegularExpression line(QString(side) + R"( \S+ (\d+))");
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(listening));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

bool startBroker(QProcess& broker, const QString& simbroker, const QString& log, int& quotePort,
                 int& tradePort, const QStringList& extra) {
    broker.start(simbroker, QStringList{"--quote-port", QString::number(quotePort), "--trade-port",
                                        QString::number(tradePort), "--log", log, "--clock", "10:00"} +
                                extra);
    QByteArray listening;
    const bool said = waitFor([&] {
        // Each read drains the buffer, so the pieces are gathered. A broker that exits ends the
        // wait early, and its missing ports then fail the check below.
        listening += broker.readAllStandardOutput();
        return listening.contains("quote ") || broker.state() == QProcess::NotRunning;
    });
    quotePort = portOf(listening, "quote");
    tradePort = portOf(listening, "trade");
    return said && quotePort > 0 && tradePort > 0;
}

bool prepareProgram(const QString& hvmb, const QString& folder, int quotePort, int tradePort, QString& copy) {
    const QString bin = folder + "/bin";
    const QString resources = bin + "/resources";
    // The bundle the build placed beside the program, as the program reads it.
    const QString source = QFileInfo(hvmb).absolutePath() + "/resources";
    // The program refuses a bundle that others could write, or could swap on the way down from
    // FOLDER, whatever the umask made of it.
    const auto fileMode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto folderMode = fileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!QDir().mkpath(resources) || !QFile::setPermissions(bin, folderMode) ||
        !QFile::setPermissions(resources, folderMode))
        return false;
    // QFile::copy never overwrites, so a folder already holding a bundle fails here. Subfolders
    // are not copied.
    for (const QString& name : QDir(source).entryList(QDir::Files)) {
        if (!QFile::copy(source + "/" + name, resources + "/" + name) ||
            !QFile::setPermissions(resources + "/" + name, fileMode))
            return false;
    }
    QFile config(resources + "/vIdari.xml");
    if (!config.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(config.readAll());
    config.close();
    // With quotePort 40123, Port="17003" becomes Port="40123"; 17100 to 17109 and 17200 to 17209
    // take the trade port below.
    text.replace(QRegularExpression(R"(Port="1700\d")"), QString("Port=\"%1\"").arg(quotePort));
    text.replace(QRegularExpression(R"(Port="17[12]0\d")"), QString("Port=\"%1\"").arg(tradePort));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(text.toUtf8()) < 0)
        return false;
    config.close();
    copy = bin + "/hvmb";
    return QFile::copy(hvmb, copy) &&
           QFile::setPermissions(copy, QFile::permissions(hvmb) | QFileDevice::ExeOwner);
}

}  // namespace e2e
