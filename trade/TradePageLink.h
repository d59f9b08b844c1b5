#pragma once
// What a trade page holds to ask the trade server: its registration with the trade connection's reply
// receiver and the requests it is waiting on. Every request is answered exactly once, with the parsed
// reply or with a failure that says why there is none; once the link is gone nothing is answered.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "net/AsyncRecver.h"
#include "net/ReplyRegistration.h"
#include "trade/ParseRecv.h"
#include "trade/TradeRequestBuilder.h"

class ETradeComm;
class InputSave;

// Why a request got no answer of the server.
enum class TradeReplyFailure {
    None,            // the server answered (its refusal included: see the reply's error fields)
    Refused,         // not sent: the builder refused a value, or the page is already waiting on that index
    Held,            // not sent: trading is locked until the user unlocks it
    NotConnected,    // offline, or trading was left
    NotLoggedIn,     // no trade login yet
    Reconnecting,    // the connection is being brought back; try again later
    TimedOut,        // sent, but no answer came in time or the connection went down
    SessionEnded,    // sent, and the session ended (the user left trading) before its answer came
    Replaced,        // a newer page request took its place in the queue
    SessionInvalid,  // the server no longer knows the session
    Unreadable,      // the answer could not be read
};

struct TradeAnswer {
    TradeReplyFailure failure = TradeReplyFailure::None;
    // The server's reply, or the local failure reply with its error triple and whether to show it.
    ParseRecv reply;
    bool answered() const { return failure == TradeReplyFailure::None; }
    // Sent, and nothing says whether the server carried it out: the answer was lost or unreadable,
    // whether or not the connection marked its failure for display, or the session ended first.
    bool outcomeUnknown() const {
        return failure == TradeReplyFailure::TimedOut || failure == TradeReplyFailure::Unreadable ||
               failure == TradeReplyFailure::SessionEnded;
    }
};

// The failure a reply delivered by the trade connection stands for; None for the server's own.
TradeReplyFailure tradeReplyFailure(const ParseRecv& reply);

class TradePageLink : private AsyncRecvTarget {
public:
    using Answer = std::function<void(const TradeAnswer& answer)>;
    // Builds and hands on one request through the builder, with the link's window index and the
    // session id of the login.
    using Build =
        std::function<TradeBuild(TradeRequestBuilder& builder, std::int16_t objIndex, std::uint64_t session)>;

    // True while no request may leave (trading locked); asked before every request.
    using Hold = std::function<bool()>;

    // All three must outlive the link.
    TradePageLink(ETradeComm& comm, TradeRequestBuilder& builder, const InputSave& input, Hold hold = {});
    ~TradePageLink() override = default;
    TradePageLink(const TradePageLink&) = delete;
    TradePageLink& operator=(const TradePageLink&) = delete;

    // Sends request reqIndex (the index its reply comes back under); answer runs once, possibly
    // before send returns (a request that cannot go out fails at once). The answer may send again or
    // destroy the link. A request of the program's own: one the customer confirmed goes by the
    // calls below that name it (orders, cancels, transfers, password changes), ahead of it.
    void send(std::int16_t reqIndex, const Build& build, Answer answer);
    // Bank-securities transfer (14), bank balance (16), collection into one fund account (117) and
    // transfer between fund accounts (118); the builder serves no other index.
    void sendBank(std::int16_t reqIndex, const TradeRequestBuilder::BankArgs& bank, Answer answer);
    // The trade password change, answered under reqIndex.
    void sendPasswordChange(std::int16_t reqIndex, std::string_view oldPassword, std::string_view newPassword,
                            Answer answer);

    // The order form's requests, each answered as by send().
    // Security information: the code lookup (62), the stock information (51), the quote (4) and the
    // cash-repayment data (113).
    void sendSecurityInfo(std::int16_t reqIndex, const std::string& code, std::int32_t bsFlag, Answer answer);
    // The maximum quantity (5) or the collateral maximum (112); the funds go as the server's text.
    void sendMaximum(std::int16_t reqIndex, const std::string& code, const std::string& price,
                     std::int32_t gpNum, std::int32_t bsFlag, const std::string& funds, Answer answer);
    // The holdings (6) of the fund account that shareholder code `gddm` belongs to, for the quantity
    // a sell may take.
    void sendHoldings(const std::string& gddm, Answer answer);
    // A stock order (9), a collateral transfer (111) or a cash repayment (114).
    void sendOrder(std::int16_t reqIndex, const std::string& code, const std::string& price,
                   std::int32_t quantity, std::int32_t bsFlag, bool bond, std::int32_t orderType,
                   Answer answer);

    std::size_t waiting() const { return waiting_.size(); }
    // Takes back request reqIndex while it waits to go out: answered at once as Replaced, and true.
    // False when none waits under that index or it has gone out (nothing takes it back then).
    bool withdraw(std::int16_t reqIndex);

    // One slice of a paged query: `lines` rows from row `start` on, with the total asked for and the
    // position text of the slice before (empty for the first).
    struct QuerySlice {
        std::int16_t code = 0;
        std::int32_t start = 1;
        std::int32_t lines = 300;
        std::int32_t total = 900000;
        std::string position;
    };
    // Asks for a slice of query `slice.code`; the answer comes under reqIndex.
    void sendQuerySlice(std::int16_t reqIndex, const QuerySlice& slice, Answer answer);
    // The fixed queries of the session (2 shareholder accounts, 3 bank links, 6 holdings).
    void sendSessionQuery(std::int16_t reqIndex, Answer answer);
    // The cells of one order that its cancel names.
    struct OrderToCancel {
        std::string code;         // F140
        std::string number;       // F146, the order number
        std::string market;       // F100
        std::string accountType;  // F125
        std::string shareholder;  // F123
        std::string side;         // F130
    };
    // Cancels one order; the answer comes under reqIndex.
    void sendOrderCancel(std::int16_t reqIndex, const OrderToCancel& order, Answer answer);
    bool isWaiting(std::int16_t reqIndex) const { return waiting_.contains(reqIndex); }
    std::int16_t windowIndex() const { return registration_.wireIndex(); }

private:
    bool OnReceiveData(int reqIndex, const ParseRecv& reply) override;
    void refuse(const std::string& text, const Answer& answer);
    // send(), for a request the customer confirmed when `confirmed`.
    void sendAs(bool confirmed, std::int16_t reqIndex, const Build& build, Answer answer);

    ETradeComm& comm_;
    TradeRequestBuilder& builder_;
    const InputSave& input_;
    Hold hold_;
    ReplyRegistration<AsyncRecvTarget> registration_;
    std::map<std::int16_t, Answer> waiting_;
};
