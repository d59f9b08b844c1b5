#include "app/MyWindowController.h"

#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "quote/EGetData.h"
#include "views/base/EUBase.h"
#include "views/base/showBodyDelegate.h"

namespace {

// The content of the window's frame-to-content rule: the frame's height less the status strip's
// 20 points.
constexpr float kFrameToContent = 20;

}  // namespace

MyWindowController::MyWindowController(ui::Window& window, EGetData& hub, EUMainView::Settings settings)
    : window_(window), mainGetdata_(&hub) {
    window_.setDelegate(this);
    initPara(std::move(settings));
}

MyWindowController::~MyWindowController() {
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
    const ui::Rect frame = window.frame();
    mainView_->OnScreenSizeChange(static_cast<float>(frame.width),
                                  static_cast<float>(frame.height) - kFrameToContent);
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
        const ui::Rect frame = window_.frame();
        mainView_->OnScreenSizeChange(static_cast<float>(frame.width),
                                      static_cast<float>(frame.height) - kFrameToContent);
    }
    window_.makeFirstResponder(mainView_);
}
