#pragma once
// The end-to-end tests' set-up: the simulated broker started on free ports, and a copy of the
// program beside a copy of the bundle whose quote and trade sites are the broker's ports, so that
// nothing else listening on the demo's ports can answer it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace e2e {

// A generous bound on every wait; only a hang reaches it.
constexpr int kHangMs = 300000;

// Runs the event loop until `done` holds, looking again every few milliseconds; false at the
// bound (the hang bound unless given).
bool waitFor(const std::function<bool()>& done, int boundMs = kHangMs);

// Starts an X tool (xwininfo, xprop, xdotool) in a UTF-8 locale, whatever the caller's: the tools
// write window titles in the locale's encoding, which in the C locale cannot hold the program's.
void startXTool(QProcess& tool, const QString& program, const QStringList& args);

// Starts the broker with its request log and clock, and `extra` arguments (its faults), on the ports
// given (0: free ones), which it then sets to where it listens; false when it does not say so.
bool startBroker(QProcess& broker, const QString& simbroker, const QString& log, int& quotePort,
                 int& tradePort, const QStringList& extra = {});

// Copies the program to FOLDER/bin/hvmb beside FOLDER/bin/resources, the bundle's copy with its
// sites moved to the ports; `copy` is the program's path. FOLDER must be writable by its owner alone.
bool prepareProgram(const QString& hvmb, const QString& folder, int quotePort, int tradePort, QString& copy);

}  // namespace e2e
