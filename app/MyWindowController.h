#pragma once
// The main window's controller: builds the main view as the window's content, passes the window's
// size on to it, switches full screen, logs out of trading and ends the application when the window
// closes, and stamps the last trade activity when the mouse moves over the window.

#include "app/EUMainView.h"
#include "platform/ui/Window.h"

class EGetData;
class EUBase;
class showBodyDelegate;

class MyWindowController : public ui::WindowDelegate {
public:
    // The window and the hub must outlive the controller.
    MyWindowController(ui::Window& window, EGetData& hub,
                       EUMainView::Settings settings = EUMainView::Settings());
    ~MyWindowController() override;
    MyWindowController(const MyWindowController&) = delete;
    MyWindowController& operator=(const MyWindowController&) = delete;

    ui::Window& window() const { return window_; }
    EGetData* mainGetdata() const { return mainGetdata_; }
    EUBase* mainView() const { return mainView_; }
    // The main view, unless a test replaced it.
    EUMainView* euMainView() const { return dynamic_cast<EUMainView*>(mainView_); }
    // Replaces the main view (the window takes it over); for tests that watch what it is told.
    void setMainView(EUBase* view);
    showBodyDelegate* showDelegate() const { return showDelegate_; }
    // Also the main view's.
    void setShowDelegate(showBodyDelegate* delegate);

    // Logs out of trading through the main view, which drops the trade panel.
    void logOutOfTrading();
    void dealFullScreen();
    bool getFullScreenFlag() const { return fullScreenFlag_; }

    void windowDidResize(ui::Window&) override;
    void windowWillClose(ui::Window&) override;
    void windowMouseMoved(ui::Window&, const ui::MouseEvent&) override;

private:
    void initPara(EUMainView::Settings settings);

    ui::Window& window_;
    EGetData* mainGetdata_;
    EUBase* mainView_ = nullptr;
    showBodyDelegate* showDelegate_ = nullptr;
    bool fullScreenFlag_ = false;
};
