/*
 * Keeps y-up frames on top of Qt's y-down geometry and turns Qt's events into hook calls.
 * setWidgetFrame() stores the asked-for frame on the widget and applyFrame() flips it against the
 * parent's height; when a widget changes size, its children are placed again from their stored
 * frames. Input handlers build an event in window coordinates and run the hook through deliver(),
 * where passedOn_ decides whether Qt offers the event to the parent.
 */
#include "platform/ui/View.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

// Holds the frame as given, unrounded. A child without it was never placed by setWidgetFrame(),
// and layoutChildren() leaves it where it is.
constexpr const char* kFrameProperty = "uiFrame";

// Window coordinates are measured in the central widget, so a menu bar above it does not shift
// them. A widget outside it, or the window itself, is measured in the top-level widget.
QWidget* contentOf(const QWidget& widget) {
    QWidget* top = widget.window();
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->centralWidget()) {
        QWidget* content = main->centralWidget();
        if (content == &widget || content->isAncestorOf(&widget))
            return content;
    }
    return top;
}

// Declared early because applyFrame() and layoutChildren() call each other down the tree.
void applyFrame(QWidget& widget, const Rect& f);

// Children keep their y-up frames: their distance from the bottom edge stays. Done at once, since a
// hidden widget hears of its new size only when it is shown.
void layoutChildren(QWidget& widget) {
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        QVariant stored = child->property(kFrameProperty);
        if (stored.isValid()) {
            QRectF r = stored.toRectF();
            applyFrame(*child, {r.x(), r.y(), r.width(), r.height()});
        }
    }
}

void applyFrame(QWidget& widget, const Rect& f) {
    QWidget* parent = widget.parentWidget();
    // In a parent 200 high, a frame with y 10 and height 50 gets its top at 140; once the parent
    // is 300 high, at 240, still 10 from the bottom. A top-level widget's y is not flipped.
    double y = parent && !widget.isWindow() ? parent->height() - f.y - f.height : f.y;
    QSize before = widget.size();
    widget.setGeometry(int(std::lround(f.x)), int(std::lround(y)), int(std::lround(f.width)),
                       int(std::lround(f.height)));
    // A mere move leaves the children's places valid, so the recursion ends where a size stays the
    // same.
    if (widget.size() != before)
        layoutChildren(widget);
}

unsigned modifierFlags(Qt::KeyboardModifiers mods) {
    unsigned flags = 0;
    if (mods & Qt::ShiftModifier)
        flags |= ShiftKey;
    if (mods & Qt::ControlModifier)
        flags |= ControlKey;
    if (mods & Qt::AltModifier)
        flags |= OptionKey;
    if (mods & Qt::MetaModifier)
        flags |= CommandKey;
    return flags;
}

}  // namespace

void setWidgetFrame(QWidget& widget, const Rect& frame) {
    // Later layouts start from this stored frame and not from the rounded geometry, so rounding
    // errors do not add up over many resizes.
    widget.setProperty(kFrameProperty, QRectF(frame.x, frame.y, frame.width, frame.height));
    applyFrame(widget, frame);
}

Rect widgetFrame(const QWidget& widget) {
    QVariant stored = widget.property(kFrameProperty);
    if (stored.isValid()) {
        QRectF r = stored.toRectF();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    QWidget* parent = widget.parentWidget();
    // Without a parent to measure from, this height makes the flipped y 0: y 30 and height 40 give
    // 70, and 70 - 30 - 40 = 0.
    double parentHeight = parent && !widget.isWindow() ? parent->height() : widget.height() + widget.y();
    return detail::unflipRect(QRectF(widget.geometry()), parentHeight);
}

Point locationInWindow(const QWidget& widget, QPointF local) {
    QWidget* content = contentOf(widget);
    QPointF p = content == &widget ? local : widget.mapTo(content, local);
    return {p.x(), content->height() - p.y()};
}

View::View(const Rect& frame) {
    // Without tracking, Qt reports moves only while a button is down, and mouseMoved() would not
    // be called.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setWidgetFrame(*this, frame);
}

View::~View() = default;

void View::setFrame(const Rect& frame) {
    setWidgetFrame(*this, frame);
}

void View::addSubview(QWidget* view) {
    // Read before the parent changes, since a frame that was never stored is worked out from the
    // old parent's height. setParent() also hides the widget, hence the show() below.
    Rect f = widgetFrame(*view);
    view->setParent(this);
    setWidgetFrame(*view, f);
    view->show();
    view->raise();
}

void View::addSubview(QWidget* view, Place place, QWidget* sibling) {
    addSubview(view);
    // With no sibling here to go by, the view stays on top, where the plain addSubview() put it.
    if (!sibling || sibling->parentWidget() != this)
        return;
    if (place == Place::Below) {
        view->stackUnder(sibling);
    } else {
        // Just above the sibling: put it under whatever was directly above the sibling.
        const QObjectList& kids = children();
        // Qt keeps child widgets in stacking order, backmost first. With A, B and the new view V,
        // placing V above A finds B and gives A, V, B; above B nothing but V follows, and V stays
        // on top.
        qsizetype at = kids.indexOf(sibling);
        for (qsizetype i = at + 1; i < kids.size(); ++i) {
            auto* next = qobject_cast<QWidget*>(kids[i]);
            if (next && next != view && !next->isWindow()) {
                view->stackUnder(next);
                break;
            }
        }
    }
}

void View::removeFromSuperview() {
    if (!parentWidget())
        return;
    // Taken while the parent still gives the height to measure from, then stored again so that the
    // view can be added elsewhere at the same frame.
    Rect f = frame();
    hide();
    setParent(nullptr);
    setWidgetFrame(*this, f);
}

View* View::superview() const {
    return dynamic_cast<View*>(parentWidget());
}

std::vector<QWidget*> View::subviews() const {
    std::vector<QWidget*> out;
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            out.push_back(w);
    }
    return out;
}

void View::setNeedsDisplayInRect(const Rect& r) {
    // toAlignedRect() rounds outwards, so partly covered pixels are repainted too: x from 1.5 to
    // 3.5 becomes 1 to 4.
    update(detail::flipRect(r, height()).toAlignedRect());
}

Window* View::hostWindow() const {
    return dynamic_cast<Window*>(window());
}

QPointF widgetPointFromWindow(const QWidget& widget, Point inWindow) {
    QWidget* content = contentOf(widget);
    QPointF inContent(inWindow.x, content->height() - inWindow.y);
    return content == &widget ? inContent : widget.mapFrom(content, inContent);
}

Point View::convertFromWindow(Point p) const {
    QPointF local = widgetPointFromWindow(*this, p);
    return {local.x(), height() - local.y()};
}

void View::enterFullScreenMode() {
    if (Window* w = hostWindow())
        w->setFullScreen(true);
}

void View::exitFullScreenMode() {
    if (Window* w = hostWindow())
        w->setFullScreen(false);
}

bool View::isInFullScreenMode() const {
    Window* w = hostWindow();
    return w && w->isFullScreen();
}

void View::setAcceptsFirstResponder(bool accepts) {
    // Focus comes by click or from the program, not by the Tab key.
    setFocusPolicy(accepts ? Qt::ClickFocus : Qt::NoFocus);
}

void View::draw(Canvas&, const Rect&) {}

void View::rightMouseDown(const MouseEvent& event) {
    // The local pointer keeps the menu alive while it is up, even if the view is given another one
    // meanwhile.
    if (std::shared_ptr<Menu> menu = menuForEvent(event)) {
        menu->popUpContextMenu(event, this);
    } else {
        passToNextResponder();
    }
}

// Runs a hook and accepts the event unless the hook called passToNextResponder(); Qt offers an
// ignored key, mouse or wheel event to the parent widget. The flag is read after the hook, so the
// view must still exist then.
template <typename Hook>
void View::deliver(QEvent* event, Hook&& hook) {
    passedOn_ = false;
    hook();
    event->setAccepted(!passedOn_);
    passedOn_ = false;
}

MouseEvent View::toMouseEvent(const QMouseEvent& event, int clickCount) const {
    MouseEvent out;
    out.locationInWindow = locationInWindow(*this, event.position());
    out.button = event.button() == Qt::RightButton  ? MouseButton::Right
                 : event.button() == Qt::LeftButton ? MouseButton::Left
                                                    : MouseButton::Other;
    // A move has no button of its own, so the held ones decide: right if it is down, otherwise
    // left, even when none is.
    if (event.button() == Qt::NoButton) {
        out.button = (event.buttons() & Qt::RightButton) ? MouseButton::Right : MouseButton::Left;
    }
    out.clickCount = clickCount;
    out.modifierFlags = modifierFlags(event.modifiers());
    return out;
}

void View::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Canvas canvas(&painter, height());
    draw(canvas, detail::unflipRect(QRectF(event->rect()), height()));
}

void View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Covers sizes that did not come through applyFrame(), such as those the window gives its
    // content view.
    layoutChildren(*this);
}

void View::keyPressEvent(QKeyEvent* event) {
    KeyEvent e = toKeyEvent(*event);
    deliver(event, [&] { keyDown(e); });
}

void View::keyReleaseEvent(QKeyEvent* event) {
    KeyEvent e = toKeyEvent(*event);
    deliver(event, [&] { keyUp(e); });
}

void View::pressed(QMouseEvent* event, int clickCount) {
    // Kept for the release, so that mouseUp() reports the same count as its press.
    clickCount_ = clickCount;
    MouseEvent e = toMouseEvent(*event, clickCount_);
    if (event->button() == Qt::RightButton) {
        deliver(event, [&] { rightMouseDown(e); });
    } else {
        deliver(event, [&] { mouseDown(e); });
    }
}

void View::mousePressEvent(QMouseEvent* event) {
    pressed(event, 1);
}

// Qt reports the second press of a double click here; the views see it as a press with a count.
void View::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed(event, 2);
}

void View::mouseReleaseEvent(QMouseEvent* event) {
    // There is no hook for a right release; accepting it ends its way here.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    MouseEvent e = toMouseEvent(*event, clickCount_);
    deliver(event, [&] { mouseUp(e); });
}

void View::mouseMoveEvent(QMouseEvent* event) {
    MouseEvent e = toMouseEvent(*event, 1);
    if (event->buttons() != Qt::NoButton) {
        deliver(event, [&] { mouseDragged(e); });
        return;
    }
    Window* window = hostWindow();
    // Ignored moves climb through the parents to the window, which checks the same setting before
    // telling its delegate.
    if (!window || !window->acceptsMouseMovedEvents()) {
        event->ignore();
        return;
    }
    deliver(event, [&] { mouseMoved(e); });
}

void View::wheelEvent(QWheelEvent* event) {
    MouseEvent e;
    e.locationInWindow = locationInWindow(*this, event->position());
    e.modifierFlags = modifierFlags(event->modifiers());
    // Qt counts 120 for one notch of a common wheel, so a notch gives 1.0 and a finer step of 60
    // gives 0.5.
    e.deltaX = event->angleDelta().x() / 120.0;
    e.deltaY = event->angleDelta().y() / 120.0;
    deliver(event, [&] { scrollWheel(e); });
}

void View::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    becameFirstResponder();
}

void View::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    resignedFirstResponder();
}

// A context event from the keyboard is left unaccepted and goes on to the parent.
void View::contextMenuEvent(QContextMenuEvent* event) {
    // Right presses are handled as they happen (rightMouseDown); the later context event is spent.
    event->setAccepted(event->reason() == QContextMenuEvent::Mouse);
}

std::vector<std::string> recordDrawing(View& view) {
    std::vector<std::string> calls;
    // No painter is passed, just the list for the calls; the whole bounds count as dirty, so a
    // draw() that skips clean parts still records everything.
    Canvas canvas(nullptr, view.height(), &calls);
    view.draw(canvas, view.bounds());
    return calls;
}

}  // namespace ui
