#pragma once
// Keys and clicks as the window system delivers them: spontaneous, and carrying the moment they were
// made on the window system's clock (milliseconds). Here that clock is the test's input clock
// (ui::installInputClock) in milliseconds, so `madeAt` reads on the clock the kit's input rules read;
// an event delivered with madeAt == ui::inputNow() teaches the kit the clocks' offset exactly.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QWidget>

#include <cmath>

namespace test_input {

inline unsigned long windowSystemTime(double madeAt) {
    // Its own origin, as a window system's clock has: an event of time 0 would carry none.
    constexpr long long kOrigin = 1'000'000;
    return static_cast<unsigned long>(kOrigin + std::llround(madeAt * 1000));
}

// A key to the focus widget of `window` (the window itself when none has the focus).
inline void key(QWidget& window, QEvent::Type type, Qt::Key code, const QString& text, double madeAt,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent event(type, code, modifiers, text);
    event.setTimestamp(windowSystemTime(madeAt));
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(to, &event);
}

inline void keyClick(QWidget& window, Qt::Key code, const QString& text, double madeAt) {
    QPointer<QWidget> alive(&window);
    key(window, QEvent::KeyPress, code, text, madeAt);
    if (alive)
        key(window, QEvent::KeyRelease, code, text, madeAt);
}

// A left click in the middle of `widget`, made at madeAt.
inline void click(QWidget& widget, double madeAt) {
    QPointer<QWidget> alive(&widget);
    const QPointF local = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(local);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!alive)
            return;
        const bool press = type == QEvent::MouseButtonPress;
        QMouseEvent event(type, local, global, Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        event.setTimestamp(windowSystemTime(madeAt));
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(&widget, &event);
    }
}

}  // namespace test_input
