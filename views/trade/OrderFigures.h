#pragma once
// What the order form knows of the code in its field, and the chain of requests that learns it: the
// lookup (market, decimals, the kind of code, the shareholder account that fits it), the stock
// information (name, funds), the quote (price levels, limit prices) and the most that can be ordered
// (the maximum query, or for a sell the holdings, which may also name the account that holds the
// stock). An answer counts only for the code and the figures it was asked under: typing another code,
// or choosing another account, makes every answer still on its way stale. No widget here: the form
// reads its fields and shows what comes back through OrderFigures::Form.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "config/GdInfo.h"
#include "runtime/PriceTicks.h"
#include "trade/TradePageLink.h"
#include "views/trade/OrderFormRules.h"

class EGetData;

class OrderFigures {
public:
    // What the customer has entered, read each time a request goes out or an answer comes in.
    struct Entry {
        std::string code;
        std::string price;
        std::string funds;
        std::string maximum;  // as the form shows it
        int kind = 0;         // the form's own kind (its tag)
        int tradeType = 0;    // the kind, or the panel's trade type for a form without one
        bool marketPrice = false;
        int priceTypeIndex = 0;
    };

    // The form's side. Every call comes from the run loop, in the order the answers arrive.
    class Form {
    public:
        virtual ~Form() = default;
        virtual Entry entry() const = 0;
        // Every figure of the code in the field is gone (a new code, a new lookup).
        virtual void figuresForgotten() = 0;
        // The name, or what became of the lookup, in red when it is no name.
        virtual void showName(const std::string& text, bool failure) = 0;
        virtual void showFunds(const std::string& funds) = 0;
        virtual void showMaximum(const std::string& text) = 0;
        // The account the figures now name, taken by the form's box.
        virtual void showAccount(const GdmxInfo& account) = 0;
        // The lookup told the code's market (`oldMarket` the one before), decimals, unit and kind.
        virtual void codeLookedUp(int oldMarket) = 0;
        // A pledge code's stock information is in: its price is fixed at 1.000.
        virtual void pledgeCode() = 0;
        // A quote is in: `first` for the lookup chain's own quote, not for a refresh.
        virtual void quoteIn(const ParseRecv& reply, bool first) = 0;
        // The maximum was asked (or told "0"): `forAnswer` when on an answer, not on an edit.
        virtual void maximumAsked(bool forAnswer) = 0;
        // What the figures await has changed: the lookup (it ended), the quote or the maximum.
        virtual void awaitedChanged() {}
    };

    // The hub, the link (when there is one) and the form must outlive the figures.
    OrderFigures(EGetData& hub, TradePageLink* link, Form& form);
    OrderFigures(const OrderFigures&) = delete;
    OrderFigures& operator=(const OrderFigures&) = delete;

    // The form is shown: answers count from now on, and the last maximum query is no repeat.
    void appeared();
    bool shown() const { return shown_; }
    // The next quote answer is a refresh (or, with false, the chain's first).
    void setRefresh(bool refresh) { refresh_ = refresh; }
    // Empties every figure of the code and makes every answer still on its way stale.
    void forget();
    // Forgets the lookup as well (an empty form).
    void clear();
    // Looks the code in the field up, and goes on down the chain with its answers.
    void lookUp();
    // The code's quote once more, unless one is on its way; none before the lookup found the code.
    void refreshQuote();
    // The most that can be ordered, for the entry as it stands; `forAnswer`: asked on an answer.
    void askMaximum(bool forAnswer = false);
    // The account the form starts with, taken as the customer's own choice was not.
    void takeAccount(const GdmxInfo& account);
    // The customer chose an account in the box: it stays where it fits the code, and the funds and
    // the maximum of the last account no longer stand.
    void chooseAccount(const GdmxInfo& account);
    // The customer's choice, if any.
    const std::optional<std::string>& chosenGddm() const { return chosenGddm_; }
    void forgetChoice() { chosenGddm_.reset(); }
    // The account of the code; none when the account list went with the session.
    const std::optional<GdmxInfo>& account() const { return account_; }
    void dropAccount() { account_.reset(); }
    // Whether the account fits the market of the code in the field: any account before its lookup.
    bool fitsCode(const GdmxInfo& account) const;

    // How the lookup of `code` stands; None for a code other than the last one looked up.
    orderform::Lookup lookupOf(const std::string& code) const;
    bool lookedUp(const std::string& code) const { return lookupOf(code) == orderform::Lookup::Found; }
    // A sell whose account the holdings' answer may still change: its answer for the code and the
    // account shown is not in. Asks for it when nothing is on its way.
    bool waitingForHoldings();
    // The code's price, or the most that can be ordered, is on its way: asked, or to be asked once the
    // answers before it in the chain are in.
    bool quoteAwaited() const { return quoteAwaited_; }
    bool maximumAwaited() const { return maximumAwaited_; }

    int market() const { return market_; }
    int decimals() const { return decimals_; }
    int unit() const { return unit_; }
    bool bond() const { return bond_; }
    bool repo() const { return repo_; }
    bool pledge() const { return pledgeOut_ || pledgeIn_; }
    orderform::CodeKind codeKind() const;
    // In whole ticks of decimals(); 0 for a code without limits or before its quote.
    std::int64_t limitUpTicks() const { return limitUp_; }
    std::int64_t limitDownTicks() const { return limitDown_; }
    double limitUp() const { return price_ticks::toValue(limitUp_, decimals_); }
    double limitDown() const { return price_ticks::toValue(limitDown_, decimals_); }
    // The maximum as the server told it for the code shown; none before its answer.
    const std::optional<std::int64_t>& maximum() const { return maximum_; }
    // The order flag of the entry's kind; a margin account's keeps the last known one.
    int orderFlag(const Entry& entry);
    bool creditAccount() const;
    // 融券卖出 of an ordinary code: what can be sold is what the broker lends, not the holdings.
    bool shortSale(const Entry& entry) const;

    // Request indexes of the chain.
    static constexpr std::int16_t kLookupRequest = 62;
    static constexpr std::int16_t kStockInfoRequest = 51;
    static constexpr std::int16_t kQuoteRequest = 4;
    static constexpr std::int16_t kMaximumRequest = 5;
    static constexpr std::int16_t kHoldingsRequest = 6;
    static constexpr std::int16_t kTransferMaximumRequest = 112;

private:
    void sendStockInfo();
    void sendQuote();
    // Runs `again` when the answer to `index` is in, instead of a second request the link would
    // refuse; true when a request of that index is waiting.
    bool laterIfWaiting(std::int16_t index, std::function<void()> again);
    void runLater(std::int16_t index);
    // The funds and the maximum of the account before no longer stand.
    void forgetAccountFigures();
    // Takes back the requests of the figures forgotten that have not gone out yet: the line is the
    // customer's, and their answers would not count.
    void withdrawUnsent();
    void setAwaited(bool quote, bool maximum);
    // Sends through `send` as a request the customer waits on: a query the program asked by itself,
    // in flight and unanswered, does not hold it for a whole time-out.
    void sendAwaited(const std::function<void()>& send);
    void showName(const std::string& text, bool failure = false);

    void onLookup(const std::string& code, std::uint64_t asked, const TradeAnswer& answer);
    void onStockInfo(const std::string& code, std::uint64_t asked, const TradeAnswer& answer);
    void onQuote(const std::string& code, std::uint64_t asked, const TradeAnswer& answer);
    void onMaximum(const std::string& code, std::uint64_t asked, const TradeAnswer& answer);
    void onHoldings(const std::string& code, std::uint64_t asked, const TradeAnswer& answer);
    // An answer to a request asked for the code in the field, since the figures were last forgotten.
    bool current(const std::string& code, std::uint64_t asked) const;

    EGetData& hub_;
    TradePageLink* const link_;
    Form& form_;

    bool shown_ = false;
    int market_ = 0;
    orderform::Lookup lookup_ = orderform::Lookup::None;  // of the code lastzqdm_
    std::string lastzqdm_;
    std::string name_;
    int decimals_ = 2;
    int unit_ = orderform::kShares;
    bool bond_ = false;
    bool repo_ = false;
    bool pledgeOut_ = false;
    bool pledgeIn_ = false;
    std::int64_t limitUp_ = 0;
    std::int64_t limitDown_ = 0;
    // Counts forget(); a request carries the count it was asked under.
    std::uint64_t figures_ = 0;
    std::optional<std::int64_t> maximum_;
    // The holdings' answer for the figures of that count is in.
    std::optional<std::uint64_t> holdingsFor_;
    // The last maximum query, which an unchanged entry does not repeat.
    std::string lastmaxzqdm_, lastprice_, lastkyzj_;
    int lastbsflag_ = -1;
    int nlastsjwtflag_ = 255;
    int marginFlag_ = 0;
    // The quote on its way is a refresh, not the chain's first.
    bool refresh_ = false;
    // The stock information is in and the quote after it has not yet asked the maximum.
    bool onlyRunOne_ = true;
    std::optional<std::string> chosenGddm_;
    // A copy: a logout replaces the client state that holds the list.
    std::optional<GdmxInfo> account_;
    std::map<std::int16_t, std::function<void()>> again_;
    bool quoteAwaited_ = false;
    bool maximumAwaited_ = false;
};
