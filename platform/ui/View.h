#pragma once
// The base of every custom-drawn view. Frames are given in the superview's coordinates with the
// origin at the lower left and y upwards; the kit turns them into Qt's y-down geometry once, here,
// and keeps a subview at its distance from the superview's bottom edge when the superview resizes.
//
// Ownership: a superview owns its subviews (Qt parenthood); removeFromSuperview() hands a view back
// to whoever holds it.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "platform/ui/Geometry.h"

namespace ui {

class Menu;
class Window;

// Frame of any widget (a view or a control) in its parent's y-up coordinates.
void setWidgetFrame(QWidget& widget, const Rect& frame);
Rect widgetFrame(const QWidget& widget);

// Where a point of a widget lies in its window's content, y upwards.
Point locationInWindow(const QWidget& widget, QPointF local);
// The inverse: a point of the window's content as Qt's local point of the widget.
QPointF widgetPointFromWindow(const QWidget& widget, Point inWindow);

class View : public QWidget {
public:
    explicit View(const Rect& frame = {});
    ~View() override;

    Rect frame() const { return widgetFrame(*this); }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return {0, 0, double(width()), double(height())}; }

    // Adds on top of the other subviews, or just above or below `sibling`.
    void addSubview(QWidget* view);
    enum class Place { Above, Below };
    void addSubview(QWidget* view, Place place, QWidget* sibling);
    void removeFromSuperview();
    View* superview() const;
    std::vector<QWidget*> subviews() const;

    void setNeedsDisplay() { update(); }
    void setNeedsDisplayInRect(const Rect& r);

    // The kit window the view is in, if any.
    Window* hostWindow() const;
    Point convertFromWindow(Point p) const;

    // Full screen on the main screen for the view: its window goes full screen, which shows just the
    // view when it is the window's content. Without a window nothing happens.
    void enterFullScreenMode();
    void exitFullScreenMode();
    bool isInFullScreenMode() const;

    void setAcceptsFirstResponder(bool accepts);
    bool isFirstResponder() const { return hasFocus(); }

    // A menu to show on a right click, unless menuForEvent() says otherwise.
    void setMenu(std::shared_ptr<Menu> menu) { menu_ = std::move(menu); }
    virtual std::shared_ptr<Menu> menuForEvent(const MouseEvent&) { return menu_; }

    // Draws the view; `dirty` is the part that needs it. The base draws nothing.
    virtual void draw(Canvas& canvas, const Rect& dirty);

    // Event hooks. Unless overridden, an event goes on to the superview, and from the content view
    // to the window's delegate (mouse moves).
    virtual void keyDown(const KeyEvent&) { passToNextResponder(); }
    virtual void keyUp(const KeyEvent&) { passToNextResponder(); }
    virtual void mouseDown(const MouseEvent&) { passToNextResponder(); }
    virtual void mouseUp(const MouseEvent&) { passToNextResponder(); }
    virtual void mouseDragged(const MouseEvent&) { passToNextResponder(); }
    virtual void mouseMoved(const MouseEvent&) { passToNextResponder(); }
    virtual void rightMouseDown(const MouseEvent& event);
    virtual void scrollWheel(const MouseEvent&) { passToNextResponder(); }
    virtual void becameFirstResponder() {}
    virtual void resignedFirstResponder() {}

protected:
    // Inside an event hook: let the superview have the event too.
    void passToNextResponder() { passedOn_ = true; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MouseEvent toMouseEvent(const QMouseEvent& event, int clickCount) const;
    void pressed(QMouseEvent* event, int clickCount);
    template <typename Hook>
    void deliver(QEvent* event, Hook&& hook);

    std::shared_ptr<Menu> menu_;
    bool passedOn_ = false;
    int clickCount_ = 1;
};

// Draws a view (not its subviews) into a recording canvas and returns the calls.
std::vector<std::string> recordDrawing(View& view);

}  // namespace ui
