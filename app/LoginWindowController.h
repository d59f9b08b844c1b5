#pragma once
// The login window's controller: puts the login panel into the window as its content and tells the
// application delegate when the window closes.

#include "app/EULogin.h"
#include "platform/ui/Window.h"

class AppClock;
class EGetData;
class showBodyDelegate;

class LoginWindowController : public ui::WindowDelegate {
public:
    // Becomes the window's delegate and fills it; the window, the hub and the clock must outlive the
    // controller.
    LoginWindowController(ui::Window& window, EGetData& eGetData, AppClock& clock);
    ~LoginWindowController() override;
    LoginWindowController(const LoginWindowController&) = delete;
    LoginWindowController& operator=(const LoginWindowController&) = delete;

    ui::Window& window() const { return window_; }
    // The panel, owned by the window.
    EULogin* mainView() const { return mainView_; }

    void windowWillClose(ui::Window& window) override;

    // The application delegate; not owned.
    showBodyDelegate* showDelegate = nullptr;

private:
    void initPara(AppClock& clock);

    ui::Window& window_;
    EGetData& mainGetdata;
    EULogin* mainView_ = nullptr;
};
