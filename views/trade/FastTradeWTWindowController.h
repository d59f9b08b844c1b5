#pragma once
// The quick-order window: a small window of its own, run as a modal session over the main window,
// that holds a second order form for one buy or sell of a given stock without the trade panel. The
// application delegate makes it on the first quick order and keeps it for the rest of the run.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Window.h"
#include "views/trade/TradePage.h"

class EGetData;
class showBodyDelegate;

class FastTradeWTWindowController : public ui::WindowDelegate {
public:
    static constexpr ui::Rect kContentRect{300, 300, 236, 210};
    static constexpr const char* kBuyTitle = "闪电买入";
    static constexpr const char* kSellTitle = "闪电卖出";

    // The window of the quick orders: titled and closable, of the content rectangle above.
    static std::unique_ptr<ui::Window> makeWindow();

    // Takes the window over and becomes its delegate. `form` is the order form in its compact
    // layout; without one the window shows an empty body. The hub must outlive the controller.
    FastTradeWTWindowController(std::unique_ptr<ui::Window> window, EGetData& hub,
                                std::unique_ptr<TradePage> form = nullptr);
    ~FastTradeWTWindowController() override;

    // Shows the window for a buy (bsFlag 0) or a sell (any other) of the code at the price (either
    // may be empty): clears and refills the form, titles the window and begins a modal session
    // unless one is running. Refused (false) while the trade panel is locked.
    bool showFastWT(const std::string& gpcode, std::int32_t bsFlag, const std::string& gpPrice);
    // Closes the window, which ends its modal session.
    void closeFastWT();
    // Ends the modal session (the application delegate's closeFastWTSession).
    void closeFastWTSession();

    void windowWillClose(ui::Window& window) override;

    ui::Window& window() const { return *window_; }
    TradePage* fastWTView() const { return fastWTView_; }
    EGetData& mainGetdata() const { return mainGetdata_; }
    // The application delegate: hears closeFastWTSession when the window closes and closeFastWT on Esc.
    showBodyDelegate* showDelegate = nullptr;

private:
    EGetData& mainGetdata_;
    std::unique_ptr<ui::Window> window_;
    TradePage* fastWTView_ = nullptr;  // owned by the window as its content
};
