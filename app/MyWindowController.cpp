#include "app/MyWindowController.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "quote/EGetData.h"
#include "views/base/EUBase.h"
#include "views/base/showBodyDelegate.h"

namespace {

const char* const kWindowKeysName = "windowKeys";

// The keys the main view takes whatever has the focus in the window: the application's filter hears
// a key before the control it is for (a field, a button, the menu bar that an Esc left in keyboard
// mode, or the window itself when no control has the focus), as a menu's key equivalent is heard.
// A modal window in front keeps its keys.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(ui::Window& window) : QObject(&window), window_(window) {
        setObjectName(kWindowKeysName);
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &window_) {
            return false;
        }
        const QWidget* modal = QApplication::activeModalWidget();
        auto* view = dynamic_cast<EUMainView*>(window_.contentView());
        if ((modal != nullptr && modal != &window_) || view == nullptr ||
            !view->takeWindowKey(ui::toKeyEvent(*static_cast<QKeyEvent*>(event)))) {
            return false;
        }
        event->accept();
        return true;
    }

private:
    ui::Window& window_;
};

// The window keeps to the smallest size its main view can be shown whole at: the main view's
// minimum size hint, which it renews (with a layout request to the window) when it changes.
class WindowMinimum : public QObject {
public:
    explicit WindowMinimum(ui::Window& window) : QObject(&window), window_(window) {
        window_.installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::LayoutRequest) {
            follow();
        }
        return false;
    }

private:
    void follow() {
        const QWidget* content = window_.contentView();
        const QSize hint = content != nullptr ? content->minimumSizeHint() : QSize();
        if (!hint.isValid()) {
            return;
        }
        // What the window has above its content (the menu bar) comes on top of the content's least.
        const int aboveContent = content != nullptr ? window_.height() - content->height() : 0;
        const QSize minimum(hint.width(), hint.height() + std::max(0, aboveContent));
        if (minimum != window_.minimumSize()) {
            window_.setMinimumSize(minimum);
        }
    }

    ui::Window& window_;
};

}  // namespace

MyWindowController::MyWindowController(ui::Window& window, EGetData& hub, EUMainView::Settings settings)
    : window_(window), mainGetdata_(&hub) {
    window_.setDelegate(this);
    initPara(std::move(settings));
    new WindowKeys(window_);
    new WindowMinimum(window_);
}

MyWindowController::~MyWindowController() {
    delete window_.findChild<QObject*>(kWindowKeysName, Qt::FindDirectChildrenOnly);
    if (window_.delegate() == this) {
        window_.setDelegate(nullptr);
    }
}

void MyWindowController::initPara(EUMainView::Settings settings) {
    auto* view = new EUMainView({0, 0, 1024, 680}, *mainGetdata_, std::move(settings));
    view->setControllerDelegate(this);
    setMainView(view);
    window_.setAcceptsMouseMovedEvents(true);
}

void MyWindowController::setShowDelegate(showBodyDelegate* delegate) {
    showDelegate_ = delegate;
    if (EUMainView* view = euMainView()) {
        view->setShowDelegate(delegate);
    }
}

void MyWindowController::setMainView(EUBase* view) {
    mainView_ = view;
    window_.setContentView(view);
}

void MyWindowController::windowDidResize(ui::Window& window) {
    // The content's own size, below the menu bar, whatever height the platform gives that bar.
    const ui::Rect content = window.contentRect();
    mainView_->OnScreenSizeChange(static_cast<float>(content.width), static_cast<float>(content.height));
}

void MyWindowController::windowWillClose(ui::Window&) {
    if (mainGetdata_->tradeLoginFlag()) {
        // The application ends: the hub does not set its client state up again.
        mainGetdata_->setBexitsysflag(true);
        logOutOfTrading();
    }
    if (showDelegate_) {
        showDelegate_->closeApp();
    } else {
        ui::Application::terminate();
    }
}

void MyWindowController::logOutOfTrading() {
    if (EUMainView* view = euMainView()) {
        view->closeButtonClick();
    } else {
        mainGetdata_->logoutTrade();
    }
}

void MyWindowController::windowMouseMoved(ui::Window&, const ui::MouseEvent&) {
    mainGetdata_->jyhasoper();
}

void MyWindowController::dealFullScreen() {
    if (!fullScreenFlag_) {
        fullScreenFlag_ = true;
        mainView_->enterFullScreenMode();
        const ui::Rect screen = ui::Application::mainScreenFrame();
        mainView_->OnScreenSizeChange(static_cast<float>(screen.width), static_cast<float>(screen.height));
    } else {
        fullScreenFlag_ = false;
        mainView_->exitFullScreenMode();
        const ui::Rect content = window_.contentRect();
        mainView_->OnScreenSizeChange(static_cast<float>(content.width), static_cast<float>(content.height));
    }
    window_.makeFirstResponder(mainView_);
}
