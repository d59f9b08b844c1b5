#include "platform/ui/InputTime.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QTimer>

#include <chrono>
#include <optional>
#include <utility>

namespace ui {

namespace {

InputNow installedNow;
InputLater installedLater;

// Our clock less the window system's, in seconds, as learnt so far.
std::optional<double> offset;
// The window system's time of the last event, in milliseconds.
double lastEventTime = 0;

// The window system's clock goes back when it wraps (a 32-bit count of milliseconds, every 49 days)
// or restarts; a second's tolerance for events of two devices a little out of order.
constexpr double kClockWentBackMs = 1000;

}  // namespace

void installInputClock(InputNow now, InputLater later) {
    installedNow = std::move(now);
    installedLater = std::move(later);
    offset.reset();
    lastEventTime = 0;
}

double inputNow() {
    if (installedNow)
        return installedNow();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void inputLater(double seconds, std::function<void()> fn) {
    if (installedLater) {
        installedLater(seconds, std::move(fn));
        return;
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(), std::move(fn));
}

double inputTimeOf(const QInputEvent& event) {
    const double now = inputNow();
    const double eventTime = static_cast<double>(event.timestamp());
    if (!event.spontaneous() || eventTime <= 0)
        return now;
    if (eventTime + kClockWentBackMs < lastEventTime)
        offset.reset();
    lastEventTime = eventTime;
    const double sample = now - eventTime / 1000;
    if (!offset || sample < *offset)
        offset = sample;
    return eventTime / 1000 + *offset;
}

}  // namespace ui
