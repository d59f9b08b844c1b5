#pragma once
// Drives the trade login key exchange over the trade connection: request 98 for the server's key
// offer, request 99 with the client key message, the pass phrase of the reply installed as the trade
// body key; the outcome goes once per exchange to the owner's SSLDelegate.

#include <cstdint>
#include <functional>
#include <string>

#include "net/AsyncRecver.h"
#include "trade/RuvT2EE.h"
#include "trade/TradeSessionHub.h"

class RuvT2EEEx : public AsyncRecvTarget {
public:
    // The alert of a failed exchange, and of a key offer or pass phrase that we refuse. The server's
    // own refusal of the exchange is told in its words instead ("错误信息:number,text").
    static constexpr const char* kFailedText = "连接交易中心超时或网络已断开";
    static constexpr const char* kRefusedText = "交易中心的密钥交换数据无效,登录已停止,请稍后重试!";
    // The alert of a server's answer that could not be read at all (no reply framing, an absurd
    // length, a body past every limit): the server did answer, so it is no time-out.
    static constexpr const char* kUnreadableText = "交易中心的应答无法识别,登录已停止,请稍后重试!";

    // Registers with the hub's trade reply receiver.
    explicit RuvT2EEEx(TradeSessionHub& hub);
    ~RuvT2EEEx() override;
    RuvT2EEEx(const RuvT2EEEx&) = delete;
    RuvT2EEEx& operator=(const RuvT2EEEx&) = delete;

    // Begins an exchange; the trade connection must be open and mydelegate set.
    void StartSSLShake();
    bool OnReceiveData(int reqIndex, const ParseRecv& parser) override;
    // True between StartSSLShake and the outcome.
    bool isExchanging() const { return phase_ != Phase::Idle; }
    // The owner gave up waiting (its own time-out): a late answer, the connection's time-out
    // among them, no longer ends the exchange with an alert of its own.
    void abandon() { phase_ = Phase::Idle; }
    // The sign and number of the reply that failed the last exchange; empty when it succeeded or we
    // refused what the server sent.
    const std::string& failureSign() const { return failSign_; }
    const std::string& failureNumber() const { return failNum_; }
    // The alert the last failed exchange showed, or would have shown had it not stayed quiet.
    const std::string& failureText() const { return failText_; }

    std::int32_t windindex = 0;
    TradeSessionHub& eGetData;
    SSLDelegate* mydelegate = nullptr;
    bool m_breloginflag = false;
    // Told when the server's key offer has been taken, just before the client key message goes out,
    // so that the owner can show the exchange's second step.
    std::function<void()> offerTaken;

private:
    enum class Phase { Idle, AwaitingOffer, AwaitingPassPhrase };
    void onOffer(const ParseRecv& reply);
    void onPassPhrase(const ParseRecv& reply);
    void fail(const ParseRecv& reply);
    void refuse(const std::string& reason);
    void finish(bool ok);

    RuvT2EE m_t2ee;
    Phase phase_ = Phase::Idle;
    std::string failSign_;
    std::string failNum_;
    std::string failText_ = kFailedText;
};
