/*
 * Builds the status view at the window's content size, installs it as the content and forwards the
 * show delegate to it.
 */
#include "app/SysStatWindowController.h"

SysStatWindowController::SysStatWindowController(ui::Window& window, EGetData& eGetData) : window_(window) {
    const ui::Rect content = window_.contentRect();
    mainView_ = new EUSysStat({0, 0, content.width, content.height}, eGetData);
    window_.setContentView(mainView_);
}

void SysStatWindowController::setShowDelegate(showBodyDelegate* delegate) {
    mainView_->showDelegate = delegate;
}
