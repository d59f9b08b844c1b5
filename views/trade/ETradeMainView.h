#pragma once
// The trade panel: the docked lower part of the main window while logged in to trading. The function
// tree at the left, the body with the page on show at the right, a strip of quick buttons, the title
// of the function on show and the panel buttons (lock, hide, enlarge, exit) across the top, and the
// lock overlay in place of tree and body while the panel is locked.
//
// The main view creates it after a trade login, registers it for trade replies, sets the delegates
// and gives it its frame; it asks every trade function of the program through its
// getTradeProcess(), and discards the panel at trade logout.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"
#include "trade/NSReconnObject.h"
#include "views/base/AppClock.h"
#include "views/base/EUBase.h"
#include "views/trade/ETradeBodyView.h"
#include "views/trade/ETradeFuncListView.h"
#include "views/trade/LockScreen.h"
#include "views/trade/detail/TimerSlot.h"

class TradeDelegate;

class ETradeMainView : public EUBase {
public:
    static constexpr const char* kExitQuestion = "你确定要退出交易系统吗？";
    static constexpr double kRefreshDelaySeconds = 1.0;

    // The hub and the clock must outlive the panel. `pages` are the body's trading pages; the tree
    // comes from the bundle's resource unless `info` is given.
    ETradeMainView(const ui::Rect& frame, EGetData& hub, AppClock& clock, TradePages pages = {},
                   std::optional<TradeFuncInfo> info = std::nullopt);
    ~ETradeMainView() override;

    // The main view: the panel's and the lock overlay's TradeDelegate.
    void setTradeDelegate(TradeDelegate* delegate);
    TradeDelegate* tradeDelegate() const { return tradeDelegate_; }
    // The main view for the panel, the tree, the body and the body's pages.
    void setOperProcessDelegates(OperProcessDelegate* delegate);
    // Runs once the overlay is up: the application closes the quick-order window with it.
    void setLockListener(std::function<void()> listener) { lockListener_ = std::move(listener); }

    // The hook the main view asks before it routes any trade function (the tree's, the strip's, the
    // menus', the keys', the quick-order window's): false while the panel is locked, and then the
    // lock overlay is what the panel shows; the main view shows the panel and routes nothing.
    bool tradeRouteAllowed();

    void setFrame(const ui::Rect& frame) override;
    // The narrowest width at which the strip shows every button.
    static double minimumWidth();
    // The title and the pressed quick button of a function (nothing while locked).
    void dealTitleAndButton(std::int32_t typeID, std::int32_t pareOne);
    // The lock overlay in place of tree and body (only while the lock flag is set), and back.
    void showlockscreen();
    void unlockscreen();
    bool lockShown() const { return lockShown_; }

    // The strip's actions.
    void buttonClick(std::int32_t tag);
    void refreshButtonClick();
    void refreshDelayed();
    void lockButtonClick();
    void minButtonClick();
    void changeSizeButtonClick();
    void closeButtonClick();
    void handleResult(int result);
    void resetAllButton();

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    ETradeFuncListView& funcList() const { return *funcList_; }
    ETradeBodyView& bodyView() const { return *bodyView_; }
    LockScreen& m_lockscreen() const { return *m_lockscreen_; }
    NSReconnObject& reconObject() const { return *reconObject_; }
    ui::Label& titleText() const { return *titleText_; }
    std::int32_t currIndex() const { return currIndex_; }
    bool creditAccount() const { return credit_; }

    ui::Button* buyButton;
    ui::Button* sellButton;
    ui::Button* RZbuyButton;
    ui::Button* RZsellButton;
    ui::Button* cancelButton;
    ui::Button* dealButton;
    ui::Button* chicangButton;
    ui::Button* refreshButton;
    ui::Button* transferButton;
    ui::Button* lockButton;
    ui::Button* closeButton;
    ui::Button* minButton;
    ui::Button* changeSizeButton;

private:
    bool locked() const;
    ui::Button* makeButton(const char* title, int tag, bool onOff, std::function<void()> action);
    void press(ui::Button* button, const ui::Color& color);
    void placeTitle();
    void showTitle(const std::string& title);

    EGetData& hub_;
    bool credit_;
    ui::Rect viewRect_;
    std::unique_ptr<NSReconnObject> reconObject_;
    std::unique_ptr<ETradeFuncListView> funcList_;
    std::unique_ptr<ETradeBodyView> bodyView_;
    std::unique_ptr<LockScreen> m_lockscreen_;
    ui::Label* titleText_;
    std::int32_t currIndex_ = -1;
    TradeDelegate* tradeDelegate_ = nullptr;
    std::function<void()> lockListener_;
    bool lockShown_ = false;
    // The panel's own controls that the overlay covers, with the focus they take when it goes.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> coveredFocus_;
    views_trade_detail::TimerSlot refresh_;
    views_trade_detail::TimerSlot exit_;
};
