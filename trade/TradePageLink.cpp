/*
 * Sends a page's requests and routes every reply back to the callback waiting under its request
 * index. The named send functions wrap one builder call in a lambda and hand it to sendAs, which
 * checks the hold, the window index and duplicates, records the callback in waiting_ and only then
 * runs the build. A recorded callback leaves through OnReceiveData, through withdraw, or at once
 * when the build sent nothing. Each of these takes it out of waiting_ before calling it, so it
 * cannot run twice and may itself send again or destroy the link.
 */
#include "trade/TradePageLink.h"

#include <optional>
#include <utility>

#include "trade/ETradeComm.h"
#include "trade/InputSave.h"

// Sign and number must both match: "F" with "423" gives SessionInvalid, while "F" with another
// number falls through to None and counts as the server's own answer. Refused and Held never come
// from here; the code that refuses or holds a request sets them itself.
TradeReplyFailure tradeReplyFailure(const ParseRecv& reply) {
    if (reply.bsucflag) {
        return TradeReplyFailure::None;
    }
    const std::string& sign = reply.psErrorSign;
    const std::string& number = reply.psErrorNum;
    if (sign == "T" && number == "-100") {
        return TradeReplyFailure::TimedOut;
    }
    if (sign == "T" && number == ETradeComm::kSessionEndedNumber) {
        return TradeReplyFailure::SessionEnded;
    }
    if (sign == "R") {
        if (number == "-101") {
            return TradeReplyFailure::Reconnecting;
        }
        if (number == "-102") {
            return TradeReplyFailure::NotConnected;
        }
        if (number == "-103") {
            return TradeReplyFailure::NotLoggedIn;
        }
        if (number == ETradeComm::kReplacedNumber) {
            return TradeReplyFailure::Replaced;
        }
    }
    if (sign == "S" && number == "-104") {
        return TradeReplyFailure::Unreadable;
    }
    if (sign == "F" && number == "423") {
        return TradeReplyFailure::SessionInvalid;
    }
    // Also reached by the local "R", "-1" triple, so a failure made by refuse() cannot be
    // recognised from its reply alone.
    return TradeReplyFailure::None;
}

TradePageLink::TradePageLink(ETradeComm& comm, TradeRequestBuilder& builder, const InputSave& input,
                             Hold hold)
    : comm_(comm),
      builder_(builder),
      input_(input),
      hold_(std::move(hold)),
      registration_(comm.areceiver, *this) {}

// Answers on the spot with a reply marked for display. It does not touch waiting_, so a caller
// that has already recorded the callback must remove it first.
void TradePageLink::refuse(const std::string& text, const Answer& answer) {
    TradeAnswer refused{TradeReplyFailure::Refused, ParseRecv::localFailure("R", "-1", text, true)};
    if (answer) {
        answer(refused);
    }
}

void TradePageLink::send(std::int16_t reqIndex, const Build& build, Answer answer) {
    sendAs(false, reqIndex, build, std::move(answer));
}

// The common path of every request. Whatever stops it, the callback gets a failure before this
// returns; when the build reports Sent, the answer is left to OnReceiveData or withdraw.
void TradePageLink::sendAs(bool confirmed, std::int16_t reqIndex, const Build& build, Answer answer) {
    // Asked before anything is recorded, so a held request leaves no entry behind and its index
    // stays free for a retry.
    if (hold_ && hold_()) {
        // Nothing leaves while trading is locked; the page tells the user in its own words.
        if (answer) {
            answer({TradeReplyFailure::Held,
                    ParseRecv::localFailure("R", "-1", "交易已锁定,请求未发送", false)});
        }
        return;
    }
    const std::int16_t window = registration_.wireIndex();
    if (window == 0 || reqIndex == 0) {
        // Replies to window 0 or of request 0 reach no page.
        refuse("该请求无法发送", answer);
        return;
    }
    // Only the new request is refused; the earlier one keeps its entry and still gets its own
    // answer.
    if (waiting_.contains(reqIndex)) {
        // Two answers under one index could not be told apart.
        refuse("上一个请求尚未应答,请稍候重试!", answer);
        return;
    }
    // Waiting before the build: the connection may answer from inside it.
    waiting_.emplace(reqIndex, std::move(answer));
    // The mark exists only while the build runs. It is dropped before any refusal is delivered, so
    // a request sent from that callback does not inherit it.
    std::optional<ETradeComm::Confirmed> mark;
    if (confirmed) {
        mark.emplace(comm_);
    }
    // The session id is read at this moment, so a request made after a new login carries the new
    // id. An empty build counts as NotServed and is refused below.
    const TradeBuild built = build ? build(builder_, window, input_.sessionID()) : TradeBuild::NotServed;
    mark.reset();
    if (built == TradeBuild::Sent) {
        return;
    }
    // Nothing went out, so nothing will answer it: the page hears at once.
    const auto it = waiting_.find(reqIndex);
    // The entry is already gone when the connection answered from inside the build; refusing now
    // would answer the same request twice.
    if (it == waiting_.end()) {
        return;
    }
    Answer call = std::move(it->second);
    waiting_.erase(it);
    refuse(built == TradeBuild::Refused ? builder_.lastError() : std::string("该请求无法发送"), call);
}

void TradePageLink::sendBank(std::int16_t reqIndex, const TradeRequestBuilder::BankArgs& bank,
                             Answer answer) {
    // The balance only reads; the others move money.
    constexpr std::int16_t kBankBalance = 16;
    // Index 16 goes out unconfirmed; 14, for example, is sent as confirmed.
    sendAs(
        reqIndex != kBankBalance, reqIndex,
        [reqIndex, &bank](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            // Capturing bank by reference is enough because sendAs runs the build before it
            // returns and does not keep it.
            return builder.sendTradeBankData(reqIndex, window, session, bank);
        },
        std::move(answer));
}

void TradePageLink::sendPasswordChange(std::int16_t reqIndex, std::string_view oldPassword,
                                       std::string_view newPassword, Answer answer) {
    // The passwords stay views for the same reason: the caller's text only has to live until this
    // call returns.
    sendAs(
        true, reqIndex,
        [reqIndex, oldPassword, newPassword](TradeRequestBuilder& builder, std::int16_t window,
                                             std::uint64_t session) {
            return builder.sendTradePasswordData(reqIndex, window, session, oldPassword, newPassword);
        },
        std::move(answer));
}

bool TradePageLink::withdraw(std::int16_t reqIndex) {
    const auto it = waiting_.find(reqIndex);
    // The connection is asked only when a callback waits here. If it declines, the entry stays, so
    // the reply still on its way finds its callback.
    if (it == waiting_.end() || !comm_.withdraw(registration_.wireIndex(), reqIndex)) {
        return false;
    }
    Answer call = std::move(it->second);
    waiting_.erase(it);
    if (call) {
        call({TradeReplyFailure::Replaced,
              ParseRecv::localFailure("R", ETradeComm::kReplacedNumber, "请求已取消", false)});
    }
    return true;
}

bool TradePageLink::OnReceiveData(int reqIndex, const ParseRecv& reply) {
    // A reply that is not the answer to the request in flight (a late one, a duplicate) comes as an
    // unreadable reply not to be shown: the request it names still waits for its own answer.
    if (reply.psErrorSign == "S" && reply.psErrorNum == "-104" && !reply.btipflag) {
        return true;
    }
    // Replies are matched by request index alone, which is why sendAs allows one request per index
    // at a time.
    const auto it = waiting_.find(static_cast<std::int16_t>(reqIndex));
    if (it == waiting_.end()) {
        return true;  // already answered, or not ours
    }
    Answer call = std::move(it->second);
    waiting_.erase(it);
    TradeAnswer answer{tradeReplyFailure(reply), reply};
    // Last: the page may destroy the link from its answer.
    if (call) {
        call(answer);
    }
    return true;
}

void TradePageLink::sendSecurityInfo(std::int16_t reqIndex, const std::string& code, std::int32_t bsFlag,
                                     Answer answer) {
    // Uses the same builder call as an order, but with an empty price and quantity 0, and without
    // the confirmed mark.
    send(
        reqIndex,
        [reqIndex, code, bsFlag](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendTradeWTData(reqIndex, window, session, code, "", 0, bsFlag);
        },
        std::move(answer));
}

void TradePageLink::sendQuerySlice(std::int16_t reqIndex, const QuerySlice& slice, Answer answer) {
    // The query code and the answer index are separate here, so one query can be asked under
    // different indexes without the requests blocking each other.
    send(
        reqIndex,
        [reqIndex, slice](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendTradeQueryData(slice.code, reqIndex, window, session, slice.start, slice.lines,
                                              slice.total, slice.position);
        },
        std::move(answer));
}

void TradePageLink::sendMaximum(std::int16_t reqIndex, const std::string& code, const std::string& price,
                                std::int32_t gpNum, std::int32_t bsFlag, const std::string& funds,
                                Answer answer) {
    send(
        reqIndex,
        [=](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendTradeMaxData(reqIndex, window, session, code, price, gpNum, bsFlag, funds);
        },
        std::move(answer));
}

// The index is both the query asked for and the key of its answer, unlike in sendQuerySlice.
void TradePageLink::sendSessionQuery(std::int16_t reqIndex, Answer answer) {
    send(
        reqIndex,
        [reqIndex](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendTradeQueryData(reqIndex, window, session);
        },
        std::move(answer));
}

void TradePageLink::sendHoldings(const std::string& gddm, Answer answer) {
    // The index is fixed, so a second holdings request is refused while the first waits, and so is
    // sendSessionQuery with 6.
    constexpr std::int16_t kHoldings = 6;
    send(
        kHoldings,
        [gddm](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendHoldingsData(window, session, gddm);
        },
        std::move(answer));
}

void TradePageLink::sendOrder(std::int16_t reqIndex, const std::string& code, const std::string& price,
                              std::int32_t quantity, std::int32_t bsFlag, bool bond, std::int32_t orderType,
                              Answer answer) {
    // Sent as confirmed, since the customer approved it. A failure for which outcomeUnknown() is
    // true does not mean that no order was placed, so the caller must not simply repeat it.
    sendAs(
        true, reqIndex,
        [=](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendTradeWTData(reqIndex, window, session, code, price, quantity, bsFlag, bond,
                                           orderType);
        },
        std::move(answer));
}

void TradePageLink::sendOrderCancel(std::int16_t reqIndex, const OrderToCancel& order, Answer answer) {
    // Confirmed like an order. The order's cells are copied into the lambda and passed on as the
    // text the server gave.
    sendAs(
        true, reqIndex,
        [reqIndex, order](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
            return builder.sendTradeWTData(reqIndex, window, session, order.code, order.number, order.market,
                                           order.accountType, order.shareholder, order.side);
        },
        std::move(answer));
}
