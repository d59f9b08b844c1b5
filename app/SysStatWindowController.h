#pragma once
// The system-status sheet's window controller: puts the status view into the window as its content.

#include "app/EUSysStat.h"
#include "platform/ui/Window.h"

class EGetData;
class showBodyDelegate;

class SysStatWindowController {
public:
    static constexpr double kWidth = 300;
    static constexpr double kHeight = 150;

    // Fills the window; the window and the hub must outlive the controller.
    SysStatWindowController(ui::Window& window, EGetData& eGetData);
    SysStatWindowController(const SysStatWindowController&) = delete;
    SysStatWindowController& operator=(const SysStatWindowController&) = delete;

    ui::Window& window() const { return window_; }
    // The content, owned by the window.
    EUSysStat* mainView() const { return mainView_; }
    // Also the view's show delegate.
    void setShowDelegate(showBodyDelegate* delegate);

private:
    ui::Window& window_;
    EUSysStat* mainView_ = nullptr;
};
