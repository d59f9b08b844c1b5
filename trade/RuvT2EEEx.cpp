#include "trade/RuvT2EEEx.h"

#include <charconv>

#include "runtime/Diagnostics.h"
#include "trade/ETradeComm.h"
#include "trade/ParseRecv.h"
#include "trade/TradePageLink.h"
#include "trade/TradeRequestIndex.h"

RuvT2EEEx::RuvT2EEEx(TradeSessionHub& hub) : eGetData(hub) {
    windindex = eGetData.tradeComm().areceiver.SetWinobjs(this);
}

RuvT2EEEx::~RuvT2EEEx() {
    eGetData.tradeComm().areceiver.RemoveWinobj(windindex);
}

void RuvT2EEEx::StartSSLShake() {
    // Request 99 must travel under the key the server expects before a session exists.
    eGetData.ResetDesKey();
    phase_ = Phase::AwaitingOffer;
    failSign_.clear();
    failNum_.clear();
    if (!eGetData.sendTradeQueryData(TradeRequestIndex::kKeyOffer, static_cast<std::int16_t>(windindex), 0)) {
        refuse("key offer request not built");
    }
}

bool RuvT2EEEx::OnReceiveData(int reqIndex, const ParseRecv& parser) {
    if (!parser.IsTimeOut()) {
        eGetData.SetSessionID(parser.sessionID);
    }
    // A reply that this exchange does not await (a late one, a stray one) changes nothing.
    if (reqIndex == TradeRequestIndex::kKeyOffer && phase_ == Phase::AwaitingOffer) {
        onOffer(parser);
    } else if (reqIndex == TradeRequestIndex::kKeyAgreement && phase_ == Phase::AwaitingPassPhrase) {
        onPassPhrase(parser);
    }
    return true;
}

void RuvT2EEEx::onOffer(const ParseRecv& reply) {
    if (reply.psErrorSign != "I") {
        fail(reply);
        return;
    }
    const std::string& text = reply.psErrorData;
    const std::size_t type = text.find("type=");
    const std::size_t pkey = type == std::string::npos ? type : text.find("&pkey=", type);
    if (pkey == std::string::npos) {
        refuse("key offer without type= or &pkey=");
        return;
    }
    std::int32_t bits = 0;
    const char* first = text.data() + type + 5;
    const char* last = text.data() + pkey;
    const auto [end, error] = std::from_chars(first, last, bits);
    if (error != std::errc() || end != last) {
        refuse("key offer with an unreadable type=");
        return;
    }
    std::string reason;
    const auto message =
        m_t2ee.GetSecrityKey(bits, text.substr(pkey + 6), eGetData.tradeKeyExponent(), &reason);
    if (!message) {
        refuse(reason);
        return;
    }
    phase_ = Phase::AwaitingPassPhrase;
    if (offerTaken) {
        offerTaken();
    }
    if (!eGetData.sendTradeWTData(TradeRequestIndex::kKeyAgreement, static_cast<std::int16_t>(windindex), 0,
                                  *message)) {
        refuse("client key message not built");
    }
}

void RuvT2EEEx::onPassPhrase(const ParseRecv& reply) {
    if (reply.psErrorSign != "I") {
        fail(reply);
        return;
    }
    const std::size_t key = reply.psErrorData.find("Key=");
    if (key == std::string::npos) {
        refuse("pass phrase reply without Key=");
        return;
    }
    std::string reason;
    const auto phrase = m_t2ee.GetDeskey(reply.psErrorData.substr(key + 4), &reason);
    if (!phrase) {
        refuse(reason);
        return;
    }
    eGetData.SetDesKey(phrase->str());  // the phrase wipes itself on leaving
    finish(true);
}

void RuvT2EEEx::fail(const ParseRecv& reply) {
    const bool unreadable = reply.psErrorSign == "S" && reply.psErrorNum == "-104";
    // The relogin's controller tries the site again after an unreadable answer, and sends the user
    // to the login window, saying why, when the server has ended the session.
    const bool quiet =
        m_breloginflag && (reply.psErrorNum == "-100" || reply.psErrorNum == "-101" || unreadable ||
                           tradeReplyFailure(reply) == TradeReplyFailure::SessionInvalid);
    phase_ = Phase::Idle;
    failSign_ = reply.psErrorSign;
    failNum_ = reply.psErrorNum;
    // The connection's own failures (no answer, the link gone or being brought back) are told as
    // such; what the server answered instead of its key (SESSION无效, say) came over a working link
    // and is told in its own words.
    const bool serverRefused = reply.psErrorSign != "T" && reply.psErrorSign != "R" && !unreadable;
    failText_ = unreadable      ? std::string(kUnreadableText)
                : serverRefused ? errorInfoText(reply.psErrorNum, reply.psErrorData)
                                : std::string(kFailedText);
    if (unreadable) {
        debug_printf("key exchange: the answer to %d could not be read\n", static_cast<int>(reply.nreqindex));
    }
    if (!quiet) {
        eGetData.showTradeAlert(failText_);
    }
    finish(false);
}

void RuvT2EEEx::refuse(const std::string& reason) {
    // The reason names no key material, only what was wrong.
    debug_printf("key exchange refused: %s\n", reason.c_str());
    phase_ = Phase::Idle;
    failText_ = kRefusedText;
    eGetData.showTradeAlert(kRefusedText);
    finish(false);
}

void RuvT2EEEx::finish(bool ok) {
    phase_ = Phase::Idle;
    if (mydelegate != nullptr) {
        mydelegate->StartLogin(ok);
    }
}
