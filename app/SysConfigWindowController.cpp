/*
 * Makes a settings view the size of the window's content area, hands it to the window and passes
 * the show delegate on to it.
 */
#include "app/SysConfigWindowController.h"

SysConfigWindowController::SysConfigWindowController(ui::Window& window, EGetData& eGetData)
    : window_(window) {
    const ui::Rect content = window_.contentRect();
    mainView_ = new EUSysConfig({0, 0, content.width, content.height}, eGetData);
    window_.setContentView(mainView_);
}

void SysConfigWindowController::setShowDelegate(showBodyDelegate* delegate) {
    mainView_->showDelegate = delegate;
}
