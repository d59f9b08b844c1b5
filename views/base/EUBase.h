#pragma once
// The base of every page: the hub, the page's window indices with both reply receivers, the stock it
// shows and the main view it asks for anything beyond itself; the hooks a page overrides.
//
// A page is signed up with a receiver only as long as it exists: the registrations are members and
// end with the page, so that a reply arriving after the page is gone reaches nobody.

#include <cstdint>
#include <optional>
#include <string>

#include "net/AsyncRecver.h"
#include "net/ReplyRegistration.h"
#include "platform/ui/View.h"
#include "quote/HqResultData.h"
#include "quote/QuotePageLink.h"

class EGetData;
class ParseRecv;
class OperProcessDelegate;
class OperZXGDelegate;

class EUBase : public ui::View, public AsyncRecvTarget {
public:
    // A page that takes no replies (no hub, window index 0).
    explicit EUBase(const ui::Rect& frame);
    // Keeps the hub and signs up for quote replies; the hub must outlive the page. Without a quote
    // connection the window index stays 0 and every quote request of the page fails at once.
    EUBase(const ui::Rect& frame, EGetData& hub);
    ~EUBase() override;
    EUBase(const EUBase&) = delete;
    EUBase& operator=(const EUBase&) = delete;

    // Trade pages sign up a second time, with the trade connection's receiver, and keep the index in
    // tradeindex. Needs the hub's trade connection; a second call keeps the first registration.
    std::int32_t registerForTradeReplies();

    // The page's quote link: its typed calls answer each request once with the parsed records or a
    // failure, and nothing once the page is gone; none without a quote connection.
    QuotePageLink* quoteLink() { return quoteLink_ ? &*quoteLink_ : nullptr; }
    // Requests sent and not yet answered.
    std::size_t waitingQuoteRequests() const { return quoteLink_ ? quoteLink_->waiting() : 0; }

    // Hooks.
    // The main window tells its main view the new content size.
    virtual void OnScreenSizeChange(float width, float height);
    // Pages take quote replies only through their link's calls: the raw quote hook ends here (the
    // base is signed up with no quote receiver, and no page can override it).
    bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) final;
    // A trade reply (or local failure reply) to request reqIndex; the base takes it and ignores it.
    bool OnReceiveData(int reqIndex, const ParseRecv& parser) override;
    // Nothing calls it; pages keep it for keys handed to them directly.
    virtual void OnReceiveKeyBoardEvent(const ui::KeyEvent& event);
    // The keys the main view does not keep, handed back to the page.
    virtual void dealKeyBoardEvent(const ui::KeyEvent& event);
    // Every key goes to the main view unchanged, which decides.
    void keyDown(const ui::KeyEvent& event) override;
    // Paints the dirty rectangle black while drawFlag is set.
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    virtual bool acceptsFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool becomeFirstResponder() { return true; }

    EGetData* eGetData() const { return eGetData_; }
    std::int32_t windindex() const { return windindex_; }
    std::int32_t tradeindex() const { return tradeindex_; }
    bool drawFlag() const { return drawFlag_; }
    void setDrawFlag(bool flag) { drawFlag_ = flag; }
    const std::string& gpcode() const { return gpcode_; }
    void setGpcode(std::string code) { gpcode_ = std::move(code); }
    std::int32_t setcode() const { return setcode_; }
    void setSetcode(std::int32_t market) { setcode_ = market; }
    OperProcessDelegate* operProcessDelegate() const { return operProcessDelegate_; }
    void setOperProcessDelegate(OperProcessDelegate* delegate) { operProcessDelegate_ = delegate; }
    OperZXGDelegate* operZXGDelegate() const { return operZXGDelegate_; }
    void setOperZXGDelegate(OperZXGDelegate* delegate) { operZXGDelegate_ = delegate; }
    float offset_X() const { return offset_X_; }
    void setOffset_X(float x) { offset_X_ = x; }
    float offset_Y() const { return offset_Y_; }
    void setOffset_Y(float y) { offset_Y_ = y; }

private:
    EGetData* eGetData_ = nullptr;
    std::int32_t windindex_ = 0;
    std::int32_t tradeindex_ = 0;
    bool drawFlag_ = false;
    std::string gpcode_;
    std::int32_t setcode_ = 0;
    OperProcessDelegate* operProcessDelegate_ = nullptr;
    OperZXGDelegate* operZXGDelegate_ = nullptr;
    float offset_X_ = 0;
    float offset_Y_ = 0;
    // Last: they end first, before anything a late reply could touch.
    std::optional<QuotePageLink> quoteLink_;
    std::optional<ReplyRegistration<AsyncRecvTarget>> tradeRegistration_;
};
