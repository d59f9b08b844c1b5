/*
 * Counts the open callback scopes, nested ones included, and while any is open puts off deletion
 * through a call queued on the application.
 */
#include "platform/ui/detail/Callbacks.h"

#include <QCoreApplication>
#include <QPointer>

namespace ui::detail {

namespace {

int depth = 0;

}  // namespace

CallbackScope::CallbackScope() {
    ++depth;
}

CallbackScope::~CallbackScope() {
    --depth;
}

bool CallbackScope::active() {
    return depth > 0;
}

void destroyOutsideCallbacks(QObject* object) {
    if (object == nullptr) {
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is nothing to queue on, so the object goes at once.
    if (!CallbackScope::active() || app == nullptr) {
        delete object;
        return;
    }
    QMetaObject::invokeMethod(
        app, [doomed = QPointer<QObject>(object)] { delete doomed.data(); }, Qt::QueuedConnection);
}

}  // namespace ui::detail
