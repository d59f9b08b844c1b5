#pragma once
// Top-level windows: title, content view and size, style, placement on the main screen, the
// delegate's close, resize and mouse-move notifications, sheets, modal sessions and full screen.
// Screen positions are y-up from the bottom of the main screen, like the views' coordinates.

#include <QMainWindow>

#include <functional>

#include "platform/ui/Events.h"
#include "platform/ui/Geometry.h"

class QMenuBar;

namespace ui {

class View;
class Window;

enum WindowStyle : unsigned {
    Borderless = 0,
    Titled = 1u << 0,
    Closable = 1u << 1,
    Miniaturizable = 1u << 2,
    Resizable = 1u << 3,
};

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual void windowWillClose(Window&) {}
    virtual void windowDidResize(Window&) {}
    // Mouse moves over the window that no view kept, while the window accepts them.
    virtual void windowMouseMoved(Window&, const MouseEvent&) {}
};

class Window : public QMainWindow {
public:
    Window(const Rect& contentRect, unsigned style);
    ~Window() override;

    void setTitle(const std::string& title);
    std::string title() const;
    unsigned style() const { return style_; }

    // The window takes the view over; a previous content view is deleted.
    void setContentView(View* view);
    View* contentView() const { return content_; }

    // The whole window (with its menu bar), and the content area.
    Rect frame() const;
    Rect contentRect() const;
    void setContentSize(Size size);
    void setFrameOrigin(Point origin);
    // Centres the window on the main screen.
    void center();

    void makeKeyAndOrderFront();
    void orderOut();
    // Closes as the close box does: the delegate hears windowWillClose first.
    void closeWindow();
    bool isKeyWindow() const { return isActiveWindow(); }

    void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }
    WindowDelegate* delegate() const { return delegate_; }

    void setAcceptsMouseMovedEvents(bool accepts);
    bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }

    // Gives `responder` the keyboard focus (nullptr: the window itself); false when it refuses.
    bool makeFirstResponder(QWidget* responder);
    QWidget* firstResponder() const;

    // Fills the screen's visible area with the whole window, the window manager's title bar and
    // borders included (a maximised window); the content is smaller by their size.
    void fillVisibleScreen();

    // Full screen on the main screen, and back to the window's former state (maximised or not) and frame.
    void setFullScreen(bool on);

    // Shows the application's main menu in this window.
    void setShowsMainMenu(bool shows);

    // Sheets: `sheet` is shown over this window, which takes no input until the sheet ends.
    // endSheet() hands the return code to the end handler, which as a rule orders the sheet out.
    void beginSheet(Window& sheet, std::function<void(int returnCode)> endHandler);
    void endSheet(Window& sheet, int returnCode);
    Window* attachedSheet() const { return sheet_; }

    // A modal session: while it runs, other windows take no input. The event loop stays the same.
    // While an alert of openAlert is open, the window shows only once the last is answered or closed;
    // the session counts from the call.
    void beginModalSession();
    void endModalSession();
    bool inModalSession() const { return modal_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncMenuBar();
    void placeAsSheetOf(const Window& parent);

    unsigned style_;
    View* content_ = nullptr;
    WindowDelegate* delegate_ = nullptr;
    bool acceptsMouseMoved_ = false;
    bool modal_ = false;
    // Waiting for the open alerts to end before it shows.
    bool modalHeld_ = false;
    bool maximisedBeforeFullScreen_ = false;
    Window* sheet_ = nullptr;
    Window* sheetParent_ = nullptr;
    std::function<void(int)> sheetEnd_;
    QMenuBar* menuBar_ = nullptr;
};

}  // namespace ui
