#include "views/trade/FastTradeWTWindowController.h"

#include "quote/EGetData.h"
#include "views/base/showBodyDelegate.h"

namespace {

// The window's body while it holds no order form: Esc closes the window.
class EmptyQuickOrderBody : public ui::View {
public:
    EmptyQuickOrderBody(const ui::Rect& frame, FastTradeWTWindowController& controller)
        : ui::View(frame), controller_(controller) {
        setAcceptsFirstResponder(true);
    }
    void keyDown(const ui::KeyEvent& event) override {
        if (event.keyCode != ui::key::Escape) {
            passToNextResponder();
            return;
        }
        if (controller_.showDelegate != nullptr) {
            controller_.showDelegate->closeFastWT();
        } else {
            controller_.closeFastWT();
        }
    }

private:
    FastTradeWTWindowController& controller_;
};

}  // namespace

std::unique_ptr<ui::Window> FastTradeWTWindowController::makeWindow() {
    return std::make_unique<ui::Window>(kContentRect, ui::Titled | ui::Closable);
}

FastTradeWTWindowController::FastTradeWTWindowController(std::unique_ptr<ui::Window> window, EGetData& hub,
                                                         std::unique_ptr<TradePage> form)
    : mainGetdata_(hub), window_(std::move(window)) {
    window_->setDelegate(this);
    const ui::Rect content{0, 0, kContentRect.width, kContentRect.height};
    if (form) {
        fastWTView_ = form.release();
        // The window gives the form its content size, not a new layout: the form keeps the rows of
        // the frame it was made with, whose first row ends at the content's top edge and whose
        // order button stands 2 points above its bottom edge.
        fastWTView_->ui::View::setFrame(content);
        window_->setContentView(fastWTView_);
    } else {
        window_->setContentView(new EmptyQuickOrderBody(content, *this));
    }
    window_->setAcceptsMouseMovedEvents(true);
}

FastTradeWTWindowController::~FastTradeWTWindowController() {
    window_->setDelegate(nullptr);
}

bool FastTradeWTWindowController::showFastWT(const std::string& gpcode, std::int32_t bsFlag,
                                             const std::string& gpPrice) {
    const auto& state = mainGetdata_.clientinfos();
    if (state && state->m_blocking()) {
        return false;
    }
    if (fastWTView_ != nullptr) {
        fastWTView_->cleanscreen();
        fastWTView_->setTag(bsFlag);
    }
    window_->setTitle(bsFlag == 0 ? kBuyTitle : kSellTitle);
    if (fastWTView_ != nullptr) {
        if (!gpcode.empty()) {
            fastWTView_->setGpcodeText(gpcode);
        }
        if (!gpPrice.empty()) {
            fastWTView_->setGppriceText(gpPrice);
        }
    }
    // A second opening only refills and retitles the window.
    if (!window_->inModalSession()) {
        window_->beginModalSession();
    }
    window_->makeFirstResponder(window_->contentView());
    if (fastWTView_ != nullptr) {
        fastWTView_->onviewWillAppear();
    }
    return true;
}

void FastTradeWTWindowController::closeFastWT() {
    window_->closeWindow();
}

void FastTradeWTWindowController::closeFastWTSession() {
    window_->endModalSession();
}

void FastTradeWTWindowController::windowWillClose(ui::Window&) {
    if (showDelegate != nullptr) {
        showDelegate->closeFastWTSession();
    } else {
        closeFastWTSession();
    }
}
