/*
 * Sends made-up mouse events straight to a widget, synchronously, with click and doubleClick built
 * from single sends.
 */
#pragma once
// Synthetic mouse input for the view tests.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testmouse {

inline void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    // Qt's buttons() gives the state after the event, so a release reports none held.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void click(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    send(target, QEvent::MouseButtonPress, at, button);
    send(target, QEvent::MouseButtonRelease, at, button);
}

inline void doubleClick(QWidget* target, QPoint at) {
    click(target, at);
    // Qt delivers the second press of a double click as this type instead of another press.
    send(target, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

}  // namespace testmouse
