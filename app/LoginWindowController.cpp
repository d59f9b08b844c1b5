/*
 * Builds the login panel as wide as the window's content when the controller is constructed, and
 * reports the window's closing to the application delegate.
 */
#include "app/LoginWindowController.h"

#include "views/base/showBodyDelegate.h"

LoginWindowController::LoginWindowController(ui::Window& window, EGetData& eGetData, AppClock& clock)
    : window_(window), mainGetdata(eGetData) {
    window_.setDelegate(this);
    initPara(clock);
}

LoginWindowController::~LoginWindowController() {
    // Another delegate may have replaced this one meanwhile and must keep its place; otherwise the
    // window would hold a pointer to a destroyed controller.
    if (window_.delegate() == this) {
        window_.setDelegate(nullptr);
    }
}

void LoginWindowController::initPara(AppClock& clock) {
    const ui::Rect content = window_.contentRect();
    mainView_ = new EULogin({0, 0, content.width, EULogin::kHeight}, mainGetdata, clock);
    mainView_->setDrawFlag(false);
    mainView_->registerForTradeReplies();
    window_.setContentView(mainView_);
    window_.setAcceptsMouseMovedEvents(true);
}

void LoginWindowController::windowWillClose(ui::Window&) {
    mainView_->bshowFlag = false;
    if (showDelegate != nullptr) {
        showDelegate->closeSession();
    }
}
