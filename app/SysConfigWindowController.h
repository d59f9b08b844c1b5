#pragma once
// The settings sheet's window controller: puts the settings view into the window as its content.

#include "app/EUSysConfig.h"
#include "platform/ui/Window.h"

class EGetData;
class showBodyDelegate;

class SysConfigWindowController {
public:
    // Fills the window; the window and the hub must outlive the controller.
    SysConfigWindowController(ui::Window& window, EGetData& eGetData);
    SysConfigWindowController(const SysConfigWindowController&) = delete;
    SysConfigWindowController& operator=(const SysConfigWindowController&) = delete;

    ui::Window& window() const { return window_; }
    // The content, owned by the window.
    EUSysConfig* mainView() const { return mainView_; }
    // Also the view's show delegate.
    void setShowDelegate(showBodyDelegate* delegate);

private:
    ui::Window& window_;
    EUSysConfig* mainView_ = nullptr;
};
