#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

Qt::WindowFlags flagsFor(unsigned style) {
    Qt::WindowFlags flags = Qt::Window;
    if (style == Borderless)
        return flags | Qt::FramelessWindowHint;
    flags |= Qt::CustomizeWindowHint;
    if (style & Titled)
        flags |= Qt::WindowTitleHint;
    if (style & Closable)
        flags |= Qt::WindowCloseButtonHint;
    if (style & Miniaturizable)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & Resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

double screenHeight() {
    return Application::mainScreenFrame().height;
}

}  // namespace

Window::Window(const Rect& contentRect, unsigned style)
    : QMainWindow(nullptr, flagsFor(style)), style_(style) {
    setContentView(new View({0, 0, contentRect.width, contentRect.height}));
    setContentSize(contentRect.size());
    setFrameOrigin(contentRect.origin());
}

Window::~Window() {
    if (sheetParent_)
        sheetParent_->sheet_ = nullptr;
    if (sheet_)
        sheet_->sheetParent_ = nullptr;
}

void Window::setTitle(const std::string& title) {
    setWindowTitle(detail::toQString(title));
}
std::string Window::title() const {
    return windowTitle().toStdString();
}

void Window::setContentView(View* view) {
    Size size = content_ ? Size{double(content_->width()), double(content_->height())}
                         : Size{double(view->width()), double(view->height())};
    content_ = view;
    setCentralWidget(view);  // deletes the previous one
    view->setMouseTracking(true);
    view->resize(int(size.width), int(size.height));
}

Rect Window::frame() const {
    return {double(x()), screenHeight() - y() - height(), double(width()), double(height())};
}

Rect Window::contentRect() const {
    QWidget* c = centralWidget();
    if (!c)
        return frame();
    QPoint topLeft = c->mapTo(this, QPoint(0, 0)) + pos();
    return {double(topLeft.x()), screenHeight() - topLeft.y() - c->height(), double(c->width()),
            double(c->height())};
}

void Window::setContentSize(Size size) {
    int extra = menuBar_ ? menuBar_->sizeHint().height() : 0;
    QSize total(int(std::lround(size.width)), int(std::lround(size.height)) + extra);
    if (style_ & Resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(total);
    } else {
        setFixedSize(total);
    }
}

void Window::setFrameOrigin(Point origin) {
    move(int(std::lround(origin.x)), int(std::lround(screenHeight() - origin.y - height())));
}

void Window::center() {
    Rect screen = Application::mainScreenFrame();
    setFrameOrigin({(screen.width - width()) / 2, (screen.height - height()) / 2});
}

void Window::fillVisibleScreen() {
    const Rect visible = Application::mainScreenVisibleFrame();
    // The frame before maximising is what the window returns to when the user restores it: its
    // title bar starts at the visible area's top (move() places the frame, setGeometry() would place
    // the content there and the title bar above the screen). Decorations not yet known count as 0.
    const QMargins decorations = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    resize(int(visible.width) - decorations.left() - decorations.right(),
           int(visible.height) - decorations.top() - decorations.bottom());
    move(int(visible.x), int(screenHeight() - visible.maxY()));
    setWindowState(windowState() | Qt::WindowMaximized);
}

void Window::makeKeyAndOrderFront() {
    show();
    raise();
    activateWindow();
}

void Window::orderOut() {
    hide();
}

void Window::closeWindow() {
    close();
}

void Window::setAcceptsMouseMovedEvents(bool accepts) {
    acceptsMouseMoved_ = accepts;
    setMouseTracking(accepts);
}

bool Window::makeFirstResponder(QWidget* responder) {
    if (!responder) {
        if (QWidget* f = focusWidget())
            f->clearFocus();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (responder->window() != this || responder->focusPolicy() == Qt::NoFocus)
        return false;
    responder->setFocus(Qt::OtherFocusReason);
    // A text field given the focus selects its whole text, so that what is typed replaces what the
    // program put there; also when it had the focus already (the form's move back to a field).
    if (auto* field = qobject_cast<QLineEdit*>(responder))
        field->selectAll();
    return true;
}

QWidget* Window::firstResponder() const {
    return focusWidget();
}

void Window::setFullScreen(bool on) {
    if (on == isFullScreen()) {
        return;
    }
    // Back to the maximised state, or to the frame of a window that was not maximised, rather than
    // to a plain window. The state is remembered here: a window manager may report full screen
    // alone while it lasts.
    if (on) {
        maximisedBeforeFullScreen_ = isMaximized();
    }
    const Qt::WindowStates former = maximisedBeforeFullScreen_ ? Qt::WindowMaximized : Qt::WindowNoState;
    setWindowState(on ? former | Qt::WindowFullScreen : former);
    setVisible(true);
}

void Window::setShowsMainMenu(bool shows) {
    QMenu* main = Application::mainMenu().qmenu();
    if (shows && !menuBar_) {
        menuBar_ = menuBar();
        main->installEventFilter(this);
        syncMenuBar();
    } else if (!shows && menuBar_) {
        main->removeEventFilter(this);
        setMenuBar(nullptr);
        menuBar_ = nullptr;
    }
}

void Window::syncMenuBar() {
    if (!menuBar_)
        return;
    for (QAction* a : menuBar_->actions())
        menuBar_->removeAction(a);
    menuBar_->addActions(Application::mainMenu().qmenu()->actions());
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (menuBar_ && watched == Application::mainMenu().qmenu() &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)) {
        // Later, not now: a removal arrives while its action is being destroyed.
        QMetaObject::invokeMethod(
            this, [this] { syncMenuBar(); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void Window::beginSheet(Window& sheet, std::function<void(int)> endHandler) {
    sheet_ = &sheet;
    sheet.sheetParent_ = this;
    sheet.sheetEnd_ = std::move(endHandler);
    // A dialog to the window manager, which then keeps it above this window, as belonging to it.
    if (sheet.windowType() != Qt::Dialog) {
        sheet.setWindowFlags((sheet.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    winId();
    sheet.winId();
    sheet.windowHandle()->setTransientParent(windowHandle());
    sheet.hide();
    sheet.setWindowModality(Qt::WindowModal);
    sheet.placeAsSheetOf(*this);
    sheet.makeKeyAndOrderFront();
}

void Window::placeAsSheetOf(const Window& parent) {
    // Decorations of a sheet not yet shown are taken to be those of its parent.
    QMargins decorations = windowHandle()->frameMargins();
    if (decorations.isNull() && parent.windowHandle()) {
        decorations = parent.windowHandle()->frameMargins();
    }
    // Centred on the parent, just below its title bar, and the whole frame within the screen's
    // visible area (a maximised parent's frame starts at the area's top).
    const QRect content = parent.geometry();
    QRect framed(0, 0, width() + decorations.left() + decorations.right(),
                 height() + decorations.top() + decorations.bottom());
    framed.moveTopLeft({content.x() + (content.width() - framed.width()) / 2, content.y()});
    const Rect visible = Application::mainScreenVisibleFrame();
    const QRect area(int(visible.x), int(screenHeight() - visible.maxY()), int(visible.width),
                     int(visible.height));
    framed.moveLeft(std::max(area.left(), std::min(framed.left(), area.right() + 1 - framed.width())));
    framed.moveTop(std::max(area.top(), std::min(framed.top(), area.bottom() + 1 - framed.height())));
    // The content's place, not the frame's: a window manager may take a frame position for a window
    // not yet shown as its content's.
    setGeometry(framed.marginsRemoved(decorations));
}

void Window::endSheet(Window& sheet, int returnCode) {
    if (sheet.sheetParent_ != this)
        return;
    std::function<void(int)> end = std::move(sheet.sheetEnd_);
    sheet.sheetEnd_ = nullptr;
    sheet.sheetParent_ = nullptr;
    sheet_ = nullptr;
    if (end)
        end(returnCode);
    if (!sheet.isVisible())
        sheet.setWindowModality(Qt::NonModal);
}

void Window::beginModalSession() {
    modal_ = true;
    if (modalHeld_)
        return;
    // Only once no alert is open: the alert stays the one in use, in front, and is never shown anew
    // to come over this window (a window manager can lose a map that follows an unmap at once).
    modalHeld_ = true;
    afterOpenAlerts([window = QPointer<Window>(this)] {
        if (!window)
            return;
        window->modalHeld_ = false;
        if (!window->modal_)
            return;
        window->hide();
        window->setWindowModality(Qt::ApplicationModal);
        window->makeKeyAndOrderFront();
    });
}

void Window::endModalSession() {
    if (!modal_)
        return;
    modal_ = false;
    if (windowModality() == Qt::NonModal)
        return;  // the session never showed: an alert held it back
    bool visible = isVisible();
    hide();
    setWindowModality(Qt::NonModal);
    if (visible)
        show();
}

void Window::closeEvent(QCloseEvent* event) {
    if (delegate_)
        delegate_->windowWillClose(*this);
    event->accept();
}

void Window::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (delegate_)
        delegate_->windowDidResize(*this);
}

void Window::mouseMoveEvent(QMouseEvent* event) {
    if (acceptsMouseMoved_ && delegate_ && event->buttons() == Qt::NoButton) {
        MouseEvent e;
        e.locationInWindow = locationInWindow(*this, event->position());
        delegate_->windowMouseMoved(*this, e);
    }
    QMainWindow::mouseMoveEvent(event);
}

}  // namespace ui
