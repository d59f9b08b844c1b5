#pragma once
// The builders of every trade request: the 20-byte head, the key=value body text with its common
// fields, zero fill to whole 24-byte blocks, encryption under the process key and the hand-off to
// the trade connection. The data hub forwards its request operations here.
//
// The body text has no escaping, so a value holding "&", "=" or a control character would change
// what the server reads. Such a request is refused before anything is sent: the builder answers
// Refused and lastError() names the field (never its value).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trade/DateSave.h"
#include "trade/InputSave.h"

// The two version texts of the broker's trade configuration.
struct TradeVersionTexts {
    std::string fversion;
    std::string assversion;
    std::string fversion_mac;
    std::string assversion_mac;
};

// A shareholder code as a request names it, with its account type (F125).
struct TradeShareholder {
    std::string gddm;
    std::int16_t type = 0;
};

// What the hub supplies at the moment a body is built, and where the request goes.
class TradeRequestEnv {
public:
    virtual ~TradeRequestEnv() = default;
    // The link-layer address as 12 upper-case hexadecimal digits.
    virtual std::string macText() = 0;
    // The current fund account.
    virtual std::string GetZjzh() = 0;
    // The fund account a shareholder code of the login belongs to; empty when the login's list does
    // not name one.
    virtual std::string fundAccountOf(std::string_view /*gddm*/) { return {}; }
    // The shareholder account that a request under fund account `zjzh` names when `inUse` is the
    // code in use; an empty code when the login's list gives `zjzh` none; none when there is no list
    // to judge by (the code in use goes as it is).
    virtual std::optional<TradeShareholder> shareholderOf(std::string_view /*zjzh*/, std::string_view /*inUse*/) {
        return std::nullopt;
    }
    // The credit-account flag of the client state.
    virtual bool creditAccount() = 0;
    // The trade function kind chosen in the trade panel.
    virtual std::int32_t tradeType() = 0;
    // Seat code of the first shareholder account; empty when there is none.
    virtual std::string firstShareholderSeat() = 0;
    // The terminal information string of the login bodies.
    virtual std::string GetMachinInfo() = 0;
    // The first trade configuration of the broker; none when it has no entry.
    virtual std::optional<TradeVersionTexts> tradeVersions() = 0;
    virtual bool HZFX() = 0;
    // Hands a request (head and encrypted body) to the trade connection.
    virtual void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                               std::int16_t reqIndex) = 0;
};

enum class TradeBuild : std::uint8_t {
    Sent,       // one request handed on
    NotServed,  // the builder does not serve this index: nothing built, nothing sent
    Refused,    // a value the body cannot carry: nothing sent
};

// The transkey: high in the upper 16 bits, low (as a signed 16-bit value) in the lower.
std::uint32_t makedword(std::int16_t low, std::int16_t high);
// Appends the 20-byte request head.
void setExtendHead(std::vector<std::uint8_t>& buffer, std::uint64_t session, std::uint32_t transkey);
// True when a value can go into a body unchanged: no "&", "=", CR, LF or other control character.
bool isWireSafeValue(std::string_view value);

class TradeRequestBuilder {
public:
    // All three must outlive the builder.
    TradeRequestBuilder(InputSave& inputSave, DateSave& saveDate, TradeRequestEnv& env)
        : inputSave_(inputSave), saveDate_(saveDate), env_(env) {}

    // Session requests: 0 heartbeat, 1 login, 2 shareholders, 3 bank information, 6 holdings, 98 key
    // offer.
    TradeBuild sendTradeQueryData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session);
    // The holdings (6) of the fund account that shareholder code `gddm` belongs to.
    TradeBuild sendHoldingsData(std::int16_t objIndex, std::uint64_t session, std::string_view gddm);
    // Request 99, the client key message.
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                               std::string_view yzm);
    // Appends the relogin request (head and encrypted body) to `data`; sends nothing.
    TradeBuild genReloginData(std::vector<std::uint8_t>& data, std::int32_t loginwindindex);
    // One heartbeat tick: request 0 from window 0 while logged in.
    TradeBuild startSendCHB(bool tradeLoginFlag);

    // Security information (4, 62), order maximum (51), cash repayment data (113).
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                               std::string_view gpCode, std::string_view gpPrice, std::int32_t gpNum,
                               std::int32_t bsFlag);
    // Maximum quantity (5) and collateral maximum (112).
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                               std::string_view gpCode, std::string_view gpPrice, std::int32_t gpNum,
                               std::int32_t bsFlag, float kyzj);
    // The same with the available funds as the decimal text the server gave: a float keeps only
    // about seven digits, so larger sums would lose their cents.
    TradeBuild sendTradeMaxData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                                std::string_view gpCode, std::string_view gpPrice, std::int32_t gpNum,
                                std::int32_t bsFlag, std::string_view kyzj);
    // Stock order (9), collateral transfer (111), cash repayment (114).
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                               std::string_view gpCode, std::string_view gpPrice, std::int32_t gpNum,
                               std::int32_t bsFlag, bool zqflag, std::int32_t wtfs);
    // Stock order cancel, under any request index.
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                               std::string_view gpCode, std::string_view Wtbhs, std::string_view scflags,
                               std::string_view zhlbs, std::string_view gddms, std::string_view mmbzs);
    // Fund order cancel, under any request index.
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t Sessiomn,
                               std::string_view jjCode, std::string_view jjGsdm, std::string_view jjZhdm,
                               std::string_view WTDate, std::string_view WTNumber, std::string_view WTValue,
                               std::string_view WTIndex);

    // Periodic-investment plan cancel, under any request index.
    struct PlanCancel {
        std::string jjCode, jjGsdm, jjZhdm, WTBH, WTLX, MYKKRQ, KSRQ, ZZRQ, JYJE, LSH, QMTJ, MODE, WTRQ;
    };
    TradeBuild sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t Sessiomn,
                               const PlanCancel& plan);

    // A query page; the page index is the request index.
    TradeBuild sendTradeQueryData(std::int16_t queryindex, std::int16_t pageIndex, std::int16_t objIndex,
                                  std::uint64_t Session, std::int32_t StartIndex, std::int32_t ReqLines,
                                  std::int32_t TotleLine, std::string_view positionstr);

    // Bank transfers (14), bank balance (16), fund-account transfers (117, 118).
    struct BankArgs {
        std::string SecPassword;
        std::int32_t TransferType = 0;
        std::string BankCode;
        std::string BankPassword;
        std::string MoneyNum;
        std::string BankID;
        std::int32_t MoneyType = 0;
    };
    TradeBuild sendTradeBankData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t Session,
                                 const BankArgs& bank);
    // Bank balance polls by serial number (16, 97, 123).
    TradeBuild sendTradeBankData2(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t Session,
                                  const BankArgs& bank, std::int32_t czbz, std::string_view yhlsh);
    // Trade password change, under any request index.
    TradeBuild sendTradePasswordData(std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t Session,
                                     std::string_view OldPassword, std::string_view NewPassword);

    // Why the last request was refused; empty after one that was sent.
    const std::string& lastError() const { return lastError_; }

private:
    class Body;
    // The parts of the common fields after the branch, MAC and login account.
    static constexpr unsigned kPassword = 1, kType = 2, kFundAccount = 4;
    static constexpr unsigned kAll = kPassword | kType | kFundAccount;
    // A request made with a shareholder code goes with the fund account the code belongs to, so
    // that the server books it where the code is held. `type`, where given, is written as F125 in
    // place of the trade input's account type.
    void commonFields(Body& body, unsigned parts, std::string_view gddm = {},
                      std::optional<std::int16_t> type = std::nullopt);
    std::string fundAccountFor(std::string_view gddm);
    // A request that goes under the current fund account without a shareholder account of its own
    // (a transfer, a fund cancel, a credit query) names a code of that fund account, with its account
    // type: the server reads the two as one account, and the code in use may be another's.
    TradeShareholder currentAccountShareholder(std::string_view zjzh);
    void queryCommonFields(Body& body, std::int16_t type);
    void password(Body& body, std::string_view key);
    // The credit account's unit: the login account and the fixed credit-system fields.
    void creditAccountUnit(Body& body);
    TradeBuild finish(Body& body, std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session);
    TradeBuild seal(Body& body, std::int16_t reqIndex, std::int16_t objIndex, std::uint64_t session,
                    std::vector<std::uint8_t>& out);
    void loginTail(Body& body);

    InputSave& inputSave_;
    DateSave& saveDate_;
    TradeRequestEnv& env_;
    std::string lastError_;
};
