#pragma once
// The messages the body of the trade panel, the main view and the quick-order window send to the
// trading pages (order form, query grid, cancel page, bank page, password page). Each page answers
// the share that concerns it; the rest do nothing.

#include <cstdint>
#include <string>

#include "views/base/EUBase.h"

class BodyDelegate;
class showBodyDelegate;

class TradePage : public EUBase {
public:
    using EUBase::EUBase;

    // The function of the page: the order kind, the query code or the bank function.
    std::int32_t tag() const { return tag_; }
    virtual void setTag(std::int32_t tag) { tag_ = tag; }

    // The page is being shown: prepares its fields for its function and takes the focus.
    virtual void onviewWillAppear() {}
    // The page is shown: shows its data, from its cache or by querying.
    virtual void onviewDidAppear(std::int32_t) {}
    // Full page with its query tool bar, or a side grid without it.
    virtual void setToolbarShowFlag(bool) {}
    // Clears the inputs.
    virtual void cleanscreen() {}
    // Drops the rows and data held.
    virtual void cleardsdata() {}

    // The order form.
    virtual void setBDelegates(BodyDelegate*) {}
    // The application delegate, which the quick-order window's form asks to close the window.
    virtual void setShowDelegate(showBodyDelegate*) {}
    virtual void setM_brefreshflag(bool) {}
    virtual void setGpcodeText(const std::string&) {}
    virtual void setGppriceText(const std::string&) {}
    virtual void setMaxbuysellText(const std::string&) {}
    // Repeats the quote request of the stock in the form.
    virtual void refreshHqData() {}
    // Asks for the data of a cash repayment.
    virtual void getXJHKData() {}

    // The query grid: queries again (after an accepted order), or from the first page (refresh),
    // each unless busy.
    virtual void refreshpage() {}
    virtual void refreshpage2() {}

    // The cancel page: today's-orders mode and cancel kind (0 orders, 1 collateral transfers).
    virtual void setM_bdrwtcx(bool) {}
    virtual void setM_ncdType(std::int32_t) {}

    // No new request starts while the page is busy.
    virtual bool IsCanQueryOther() { return true; }

    // Whether the queries the page starts from now on are the customer's (a failure of the link is
    // told in an alert) or the client's own (the page shown at login, asked again once the link is
    // back, refreshed after an order): a failure of those shows on the page only. The caller sets
    // it back to true once it has asked.
    virtual void setAskedByUser(bool) {}

private:
    std::int32_t tag_ = 0;
};
