#include "app/MyWindowController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "quote/EGetData.h"
#include "views/base/EUBase.h"
#include "views/base/showBodyDelegate.h"

namespace {

// The content of the window's frame-to-content rule: the frame's height less the status strip's
// 20 points.
constexpr float kFrameToContent = 20;

// The main view's frame until the main view and its pages are built: it draws nothing and keeps
// only the main window's own keys, full screen on F7 and off again with Esc.
class MainViewFrame : public EUBase {
public:
    MainViewFrame(const ui::Rect& frame, MyWindowController& controller)
        : EUBase(frame), controller_(controller) {
        setAcceptsFirstResponder(true);
    }
    void keyDown(const ui::KeyEvent& event) override {
        if (event.keyCode == ui::key::F7 ||
            (event.keyCode == ui::key::Escape && controller_.getFullScreenFlag())) {
            controller_.dealFullScreen();
        }
    }

private:
    MyWindowController& controller_;
};

}  // namespace

MyWindowController::MyWindowController(ui::Window& window, EGetData& hub)
    : window_(window), mainGetdata_(&hub) {
    window_.setDelegate(this);
    initPara();
}

MyWindowController::~MyWindowController() {
    if (window_.delegate() == this) {
        window_.setDelegate(nullptr);
    }
}

void MyWindowController::initPara() {
    setMainView(new MainViewFrame({0, 0, 1024, 680}, *this));
    window_.setAcceptsMouseMovedEvents(true);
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
        logOutOfTrading();
    }
    if (showDelegate_) {
        showDelegate_->closeApp();
    } else {
        ui::Application::terminate();
    }
}

// The hub's part of closing the trade panel; the panel's own part comes with the main view.
void MyWindowController::logOutOfTrading() {
    mainGetdata_->bexitsysflag = true;
    mainGetdata_->logoutTrade();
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
