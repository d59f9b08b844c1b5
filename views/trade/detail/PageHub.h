#pragma once
// What every trading page shares with the hub around its requests: its link to the trade connection,
// which holds every request back while the panel is locked; its alerts, which belong to the trade
// session and close when it ends; the confirmation before a request, which the lock closes as not
// sent; that the user acted (both stamps of the last
// trade activity: the client state's, kept while the panel is unlocked, and the hub's, which the main
// view's auto-lock counts the idle time from); and the session id a reply carries.

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "config/ClientInfo.h"
#include "platform/ui/Alert.h"
#include "platform/ui/View.h"
#include "quote/EGetData.h"
#include "trade/TradePageLink.h"

namespace tradepage {

// A page's link to the trade connection, when there is one. No request of the page leaves while the
// panel is locked, whatever path it takes.
inline void openLink(std::optional<TradePageLink>& link, EGetData& hub) {
    if (ETradeComm* comm = hub.g_TradeComm()) {
        link.emplace(*comm, hub.tradeBuilder(), hub.tradeInput(), [&hub] { return hub.IsJyLocking(); });
    }
}

// A page's alert, in the group of the trade session's pages: after the session's end it answers
// AlertClosed (a question closes then, a notice once the user has answered it), so that its answer
// never acts for a session that is gone or for the next one.
inline int alert(EGetData& hub, ui::Alert alert) {
    alert.group = hub.tradePageAlerts();
    return ui::runAlert(alert);
}

inline int notice(EGetData& hub, const std::string& text) {
    return alert(hub, ui::Alert::notice(text));
}

// Tells what became of a request the user confirmed (taken or refused by the server, or its outcome
// not known). It belongs to no session: whatever ends the session leaves it up until the user has
// answered it, and the login window and the alerts that come meanwhile wait behind it. `then` gets
// the answer while the page lives; AlertClosed when the session ended before it, for the page acts no
// more then, neither for the session gone nor for the next one.
inline void tellOutcome(EGetData& hub, ui::View& page, const std::string& text, std::function<void(int)> then) {
    ui::Alert notice = ui::Alert::notice(text);
    notice.outcome = true;
    const int session = hub.tradePageAlerts();
    ui::openAlert(notice, [&hub, page = QPointer<ui::View>(&page), session, then = std::move(then)](int answer) {
        if (page && then) {
            then(hub.tradePageAlerts() == session ? answer : ui::AlertClosed);
        }
    });
}

inline void sayNotSent(EGetData& hub, const std::string& text, bool replacesQuestion = false);
inline void stampTradeActivity(EGetData& hub);

// A page's question before a trade request (`what`: 委托, 撤单, ...). The lock closes it, and a panel
// locked before the answer answers it so: what was asked for does not go out behind the lock, and
// the user is told so over the lock screen, unless they had answered 取消. The session's end closes
// it the same way, and the user is told that nothing went out. The user's answer is trading: the
// auto-lock counts its span from it.
inline int confirm(EGetData& hub, ui::Alert question, const std::string& what) {
    const std::string locked = "交易已锁定," + what + "未发送!";
    if (hub.IsJyLocking()) {
        sayNotSent(hub, locked);
        return ui::AlertAlternate;
    }
    const int session = hub.tradePageAlerts();
    question.group = hub.tradeConfirmations();
    const int answer = ui::runAlert(question);
    // What is told then stands where the question stood, and the key or click meant for the question
    // may be on its way.
    const bool toldInItsPlace = answer == ui::AlertDefault || answer == ui::AlertClosed;
    if (hub.tradePageAlerts() != session) {
        if (toldInItsPlace) {
            sayNotSent(hub, "交易已退出," + what + "未发送!", true);
        }
        return ui::AlertAlternate;
    }
    if (hub.tradeConfirmations() != question.group || hub.IsJyLocking()) {
        if (toldInItsPlace) {
            sayNotSent(hub, locked, true);
        }
        return ui::AlertAlternate;
    }
    stampTradeActivity(hub);
    return answer;
}

// What the user is told of a confirmed request (`what`: 委托, 撤单, 转帐, ...) that did not go out:
// the connection refused it (trading left, offline, the session away) or the server refused it for
// its session; none for an answer of the server's own, nor for one whose outcome is not known.
inline std::optional<std::string> notSentText(EGetData& hub, const TradeAnswer& answer,
                                              const std::string& what) {
    switch (answer.failure) {
        case TradeReplyFailure::NotLoggedIn:
            return "交易已退出," + what + "未发送!";
        case TradeReplyFailure::NotConnected:
            return (hub.tradeLoginFlag() ? "网络已断开," : "交易已退出,") + what + "未发送!";
        case TradeReplyFailure::Reconnecting:
            return "交易连接已断开," + what + "未发送!";
        case TradeReplyFailure::SessionInvalid:
            return "交易会话已失效," + what + "未被受理!";
        case TradeReplyFailure::Held:
            return "交易已锁定," + what + "未发送!";
        default:
            return std::nullopt;
    }
}

// Tells that text. The alert belongs to no session: what was not sent stays so after the session
// has ended, and the user reads it over whatever comes next (the question of the reconnection, the
// login window). On a locked panel the lock screen shows it too until the unlock, should the alert
// go unread. Nothing waits for it, except when the application is ending: nothing after would show
// it then. `replacesQuestion`: it stands where the user's question stood.
inline void sayNotSent(EGetData& hub, const std::string& text, bool replacesQuestion) {
    if (hub.IsJyLocking() && hub.lockedNotSentListener) {
        hub.lockedNotSentListener(text);
    }
    ui::Alert notice = ui::Alert::notice(text);
    notice.replacesQuestion = replacesQuestion;
    notice.notSent = true;
    if (hub.exitMarked()) {
        ui::runAlert(notice);
    } else {
        ui::openAlert(notice);
    }
}

// Tells it when the answer says so (true then).
inline bool tellNotSent(EGetData& hub, const TradeAnswer& answer, const std::string& what) {
    const auto text = notSentText(hub, answer, what);
    if (text) {
        sayNotSent(hub, *text);
    }
    return text.has_value();
}

// What the user is told of a confirmed request (`what`) that went out and whose session ended before
// its answer: the server may have carried it out, which `where` (a query of the next login) shows.
inline std::string sentAtSessionEndText(const std::string& what, const std::string& where) {
    return "交易已退出," + what + "已发出,结果未知,请重新登录后在" + where + "中查询!";
}

// Tells `text` as sayNotSent does when the answer is that one (true then): the page that would show
// the answer goes with its session, and no answer will come.
inline bool tellSentAtSessionEnd(EGetData& hub, const TradeAnswer& answer, const std::string& text) {
    if (answer.failure != TradeReplyFailure::SessionEnded) {
        return false;
    }
    sayNotSent(hub, text);
    return true;
}

inline void stampTradeActivity(EGetData& hub) {
    if (const auto& state = hub.clientinfos()) {
        state->jyhasoper();
    }
    hub.jyhasoper();
}

// A reply the server answered in time renews the session id; a local failure or a time-out does not.
inline void keepSession(EGetData& hub, const TradeAnswer& answer) {
    if (answer.answered() && !answer.reply.IsTimeOut()) {
        hub.SetSessionID(answer.reply.sessionID);
    }
}

}  // namespace tradepage
