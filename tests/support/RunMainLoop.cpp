#include "tests/support/RunMainLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#include "platform/RunLoop.h"

// Waits in the event loop and checks done() after each batch of events. (The overload of
// processEvents with a time limit never waits: it drops WaitForMoreEvents, so a loop around it spins.)
// A coarse 10 ms timer wakes the wait, so that a done() made true without an event is still seen,
// and the deadline timer ends it on time.
bool runMainLoopUntil(const std::function<bool()>& done, double timeoutSeconds) {
    QDeadlineTimer deadline(toMilliseconds(timeoutSeconds), Qt::PreciseTimer);
    if (done()) {
        return true;
    }
    QTimer wake;
    wake.setInterval(10);
    wake.start();
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    end.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 2000000000)));
    // At least one pass over what is pending, even when the process got the processor back only
    // after the deadline: a loaded machine must not make the loop skip its work.
    bool passed = false;
    while (!done()) {
        if (passed && deadline.hasExpired()) {
            return done();
        }
        passed = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void runMainLoopFor(double seconds) {
    runMainLoopUntil([] { return false; }, seconds);
}
