/*
 * Turns trade requests into bytes: a 20-byte plain head, then "key=value&" text padded and run
 * through des3_encrypt_buffer. A send method fills a Body with the fields of its request and
 * passes it to finish, which seals it and hands the bytes to env_.AsyncSendData; genReloginData
 * only seals and leaves the sending to its caller. An index that a method does not know answers
 * NotServed, and a value that cannot be carried answers Refused with the reason in lastError_;
 * nothing is sent in either case. Account, passwords and defaults come from inputSave_, dates and
 * seat from saveDate_, the rest from env_. The login request also stores the account type that a
 * later relogin sends.
 */
#include "trade/TradeRequestBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "runtime/Diagnostics.h"
#include "trade/TradeBodyCodec.h"

// Both halves pass through uint16 first, so a negative low half cannot spread its sign into the
// high one: low 9 and high 2 give 0x00020009, low -1 and high 0 give 0x0000FFFF.
std::uint32_t makedword(std::int16_t low, std::int16_t high) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16) |
           static_cast<std::uint16_t>(low);
}

// Appends 5 + 4 + 8 + 3 = 20 bytes without clearing the buffer. Both numbers go out lowest byte
// first whatever the host's byte order, so the key 0x00020009 becomes 09 00 02 00.
void setExtendHead(std::vector<std::uint8_t>& buffer, std::uint64_t session, std::uint32_t transkey) {
    buffer.insert(buffer.end(), {0x00, 0x01, 0x01, 0x01, 0x00});
    for (int i = 0; i < 4; ++i) {
        buffer.push_back(static_cast<std::uint8_t>(transkey >> (8 * i)));
    }
    for (int i = 0; i < 8; ++i) {
        buffer.push_back(static_cast<std::uint8_t>(session >> (8 * i)));
    }
    buffer.insert(buffer.end(), {'|', '\r', '\n'});
}

// "&" and "=" separate the fields, so inside a value they would split it into other fields. The
// unsigned copy lets bytes from 0x80 up pass; as a signed char they would be negative and fall
// under the 0x20 test. An empty value passes.
bool isWireSafeValue(std::string_view value) {
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&' || c == '=' || u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

// The body text being written. The first value that cannot be carried marks the body refused.
class TradeRequestBuilder::Body {
public:
    // Room for any body up front, so that no copy of a password is left behind by a regrowth.
    Body() { text_.reserve(4096); }
    // The text holds passwords in the clear until seal has copied it, so it is wiped on every way
    // out, also when the request is refused or not served.
    ~Body() { secureWipe(text_); }

    void field(std::string_view key, std::string_view value) {
        // Only the first bad value is reported, and by its key alone, so the value itself does not
        // reach the log. Writing goes on regardless; seal is the place that stops the request.
        if (!isWireSafeValue(value) && error_.empty()) {
            error_ = "the value of " + std::string(key) +
                     " holds \"&\", \"=\" or a control character, which a request cannot carry";
        }
        text_.append(key).append("=").append(value).append("&");
    }
    void field(std::string_view key, std::int64_t value) { field(key, std::to_string(value)); }
    // A fixed group of the protocol, written as it stands.
    void literal(std::string_view text) { text_.append(text); }

    // Query pages: a unit may be written again by the paging tail.
    void unit(std::function<void(Body&)> write) {
        last_ = std::move(write);
        last_(*this);
    }
    // Writes the last unit a second time before the position fields. After a unit that wrote
    // "FuncID=1176&" the body reads "FuncID=1176&FuncID=1176&F1286=...", so turning a unit into a
    // plain field changes what is repeated here.
    void pagingTail(std::string_view position, std::int32_t start, std::int32_t lines, std::int32_t total) {
        if (last_) {
            last_(*this);
        }
        field("F1286", position);
        field("F1287", start);
        field("F1288", lines);
        field("F1289", total);
    }

    std::string& text() { return text_; }
    const std::string& error() const { return error_; }

private:
    std::string text_;
    std::string error_;
    std::function<void(Body&)> last_;
};

// The local copy is wiped as soon as the body has its own, which the Body destructor wipes in
// turn.
void TradeRequestBuilder::password(Body& body, std::string_view key) {
    std::string text = inputSave_.GetJymmString();
    body.field(key, text);
    secureWipe(text);
}

// Shared by requests 111, 112 and 114 and by query form K, so an edit here changes all four.
void TradeRequestBuilder::creditAccountUnit(Body& body) {
    body.field("F5250", inputSave_.accout);
    body.literal("F5260=0&F5251=1&F5251=XYJY&");
}

// The fund account that owns the shareholder code. An empty code, or one for which no owner is
// found, falls back to the current fund account.
std::string TradeRequestBuilder::fundAccountFor(std::string_view gddm) {
    std::string owner = gddm.empty() ? std::string() : env_.fundAccountOf(gddm);
    return owner.empty() ? env_.GetZjzh() : owner;
}

// Without a record for the fund account, code and type both come from the login input. A record
// with an empty code keeps that empty code, and only its type is replaced, so F123 then goes out
// empty.
TradeShareholder TradeRequestBuilder::currentAccountShareholder(std::string_view zjzh) {
    std::optional<TradeShareholder> own = env_.shareholderOf(zjzh, inputSave_.gddm);
    if (!own) {
        return {inputSave_.gddm, inputSave_.accoutType};
    }
    if (own->gddm.empty()) {
        own->type = inputSave_.accoutType;
    }
    return *own;
}

// `parts` selects the optional fields; with 0 only the first four are written. `gddm` matters only
// together with kFundAccount, and `type` only with kType, where a missing one means the login
// input's account type.
void TradeRequestBuilder::commonFields(Body& body, unsigned parts, std::string_view gddm,
                                       std::optional<std::int16_t> type) {
    body.literal("FUNCTYPE=0&");
    body.field("BranchID", inputSave_.branchId);
    body.field("MAC", env_.macText());
    body.field("F120", inputSave_.accout);
    if (parts & kPassword) {
        password(body, "F134");
    }
    if (parts & kType) {
        body.field("F125", type.value_or(inputSave_.accoutType));
    }
    if (parts & kFundAccount) {
        body.field("F121", fundAccountFor(gddm));
    }
}

// Appends head and encrypted block to `out`, or leaves `out` untouched when the body was refused.
// lastError_ describes the latest sealed request only, since a good one clears it.
TradeBuild TradeRequestBuilder::seal(Body& body, std::int16_t reqIndex, std::int16_t objIndex,
                                     std::uint64_t session, std::vector<std::uint8_t>& out) {
    if (!body.error().empty()) {
        lastError_ = body.error();
        debug_printf("trade request %d refused: %s\n", reqIndex, lastError_.c_str());
        return TradeBuild::Refused;
    }
    lastError_.clear();
    // The request index is the low half of the head's key and the object index the high half.
    setExtendHead(out, session, makedword(reqIndex, objIndex));
    const std::string& text = body.text();
    // Rounds up to a multiple of 24 and fills with zeros: 100 bytes of text give a block of 120,
    // 24 stay 24 and an empty text gives no block at all. The cipher works on whole 8-byte units,
    // which 24 satisfies.
    std::vector<std::uint8_t> block((text.size() + 23) / 24 * 24, 0);
    if (!text.empty()) {
        std::memcpy(block.data(), text.data(), text.size());
    }
    des3_encrypt_buffer(block.data(), block.size());
    out.insert(out.end(), block.begin(), block.end());
    return TradeBuild::Sent;
}

TradeBuild TradeRequestBuilder::finish(Body& body, std::int16_t reqIndex, std::int16_t objIndex,
                                       std::uint64_t session) {
    std::vector<std::uint8_t> bytes;
    const TradeBuild result = seal(body, reqIndex, objIndex, session, bytes);
    if (result == TradeBuild::Sent) {
        // AsyncSendData takes the object index before the request index, the reverse of the order
        // used by the methods here. Both have the same type, so the compiler would not notice a
        // swap.
        env_.AsyncSendData(std::move(bytes), objIndex, reqIndex);
    }
    return result;
}

// Closing fields shared by login and relogin. Without an extra authentication type both fields are
// left out rather than sent empty.
void TradeRequestBuilder::loginTail(Body& body) {
    if (inputSave_.authtype > 0) {
        body.field("F1210", inputSave_.authtype);
        std::string password = inputSave_.GetauthpassString();
        body.field("F1211", password);
        secureWipe(password);
    }
}

// Requests that need nothing beyond the stored login data. 0 and 2 differ only in their function
// number.
TradeBuild TradeRequestBuilder::sendTradeQueryData(std::int16_t reqIndex, std::int16_t objIndex,
                                                   std::uint64_t session) {
    Body body;
    switch (reqIndex) {
        case 0:
        case 2:
            commonFields(body, kAll);
            body.field("FuncID", reqIndex == 0 ? 0 : 1122);
            body.literal("F110=0&");
            break;
        case 6:
            // Holdings have their own method because other callers can name a shareholder code;
            // the empty code here selects the current fund account. The Body above is dropped
            // unused.
            return sendHoldingsData(objIndex, session, {});
        case 1: {
            commonFields(body, kAll);
            body.field("F123", inputSave_.accout);
            body.field("FuncID", 100);
            body.literal("F125=8&F1206=39&");
            body.field("F1292", env_.GetMachinInfo());
            body.literal("F1300=6.01&");
            // Without a trade configuration both texts are empty: "F1300=.&".
            const TradeVersionTexts versions = env_.tradeVersions().value_or(TradeVersionTexts{});
            // The mac pair is taken only when both of its texts are present, so the halves of two
            // pairs are never mixed. Texts "1" and "2" give "F1300=1.2".
            const bool mac = !versions.fversion_mac.empty() && !versions.assversion_mac.empty();
            const std::string& first = mac ? versions.fversion_mac : versions.fversion;
            const std::string& second = mac ? versions.assversion_mac : versions.assversion;
            body.field("F1300", first + "." + second);
            loginTail(body);
            // genReloginData sends this saved type, so a relogin repeats the type of the last
            // login request even if accoutType has changed since.
            inputSave_.nreloginaccoutType = inputSave_.accoutType;
            break;
        }
        // The fund account is left out of the common fields and written by hand, because here it
        // follows FuncID and F110.
        case 3:
            commonFields(body, kPassword | kType);
            body.field("FuncID", 908);
            body.literal("F110=0&");
            body.field("F121", env_.GetZjzh());
            break;
        // Goes out with an empty body, so the request is the 20-byte head alone.
        case 98:
            break;
        default:
            return TradeBuild::NotServed;
    }
    return finish(body, reqIndex, objIndex, session);
}

// The shareholder code only decides whose fund account goes into F121; it is not sent itself. The
// request goes out under index 6, the same as through sendTradeQueryData.
TradeBuild TradeRequestBuilder::sendHoldingsData(std::int16_t objIndex, std::uint64_t session,
                                                 std::string_view gddm) {
    constexpr std::int16_t kHoldings = 6;
    Body body;
    commonFields(body, kAll, gddm);
    body.field("FuncID", 1114);
    body.literal("F110=0&");
    return finish(body, kHoldings, objIndex, session);
}

// This overload serves request 99 alone, whose body is the single field "skey".
TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t session, std::string_view yzm) {
    if (reqIndex != 99) {
        return TradeBuild::NotServed;
    }
    Body body;
    body.field("skey", yzm);
    return finish(body, reqIndex, objIndex, session);
}

// Builds the relogin without sending it; the bytes are appended to `data`, so anything already in
// there stays in front. BranchID is the fixed 1 here, not the login input's branch.
TradeBuild TradeRequestBuilder::genReloginData(std::vector<std::uint8_t>& data, std::int32_t loginwindindex) {
    Body body;
    body.literal("FUNCTYPE=0&BranchID=1&");
    body.field("F120", inputSave_.accout);
    body.field("MAC", env_.macText());
    password(body, "F134");
    body.field("F125", inputSave_.nreloginaccoutType);
    body.field("F121", env_.GetZjzh());
    body.field("F123", inputSave_.accout);
    body.field("FuncID", 100);
    body.literal("F1206=39&");
    body.field("F1292", env_.GetMachinInfo());
    body.literal("F1300=6.01&");
    loginTail(body);
    // The stored relogin session string travels in the body, while the head below carries session
    // 0. Like the passwords, the local copy is wiped right after use.
    std::string token = inputSave_.GetReloginSessionString();
    body.field("F1248", token);
    secureWipe(token);
    body.literal("F1214=1&");
    // Sealed under request index 1, the same as the login, with the window index in the object
    // half of the key. The cast keeps only 16 bits, so that index has to fit an int16.
    return seal(body, 1, static_cast<std::int16_t>(loginwindindex), 0, data);
}

// Sends request 0, whose function number is 0, with the session held in the login input. Before a
// login it answers NotServed and sends nothing.
TradeBuild TradeRequestBuilder::startSendCHB(bool tradeLoginFlag) {
    if (!tradeLoginFlag) {
        return TradeBuild::NotServed;
    }
    return sendTradeQueryData(0, 0, inputSave_.sessionID());
}

// Requests that use neither price nor quantity; the two unnamed parameters keep the argument list
// in line with the other overloads.
TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t session, std::string_view gpCode,
                                                std::string_view /*gpPrice*/, std::int32_t /*gpNum*/,
                                                std::int32_t bsFlag) {
    Body body;
    switch (reqIndex) {
        case 4:
        case 62:
            commonFields(body, kAll);
            body.field("FuncID", 102);
            body.field("F140", gpCode);
            body.literal("F110=0&");
            break;
        case 51: {
            commonFields(body, kAll, inputSave_.gddm);
            body.field("FuncID", 1124);
            body.field("F140", gpCode);
            body.field("F130", bsFlag);
            body.field("F123", inputSave_.gddm);
            const bool credit = env_.creditAccount();
            // The kind matters only for a credit account; an ordinary account takes the first
            // group whatever the kind is.
            const std::int32_t kind = env_.tradeType();
            // These groups end without "&": the body ends with them.
            body.literal(!credit     ? "F110=0&F213='G'&F113=0"
                         : kind == 0 ? "F110=6&F113=0&F166=-1&F1223=1"
                         : kind == 2 ? "F110='N'&F113=0&F166=-1&F1223=1"
                                     : "F110=6&F113=0&F166=0&F1223=1");
            break;
        }
        // Entirely fixed apart from the common fields: neither the code nor bsFlag is sent. Its
        // F130=75 is the value that order 114 uses as well.
        case 113:
            commonFields(body, kAll);
            body.field("FuncID", 110);
            body.literal("F125=0&F110=7&F130=75&F166=0");
            break;
        default:
            return TradeBuild::NotServed;
    }
    return finish(body, reqIndex, objIndex, session);
}

TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t session, std::string_view gpCode,
                                                std::string_view gpPrice, std::int32_t gpNum,
                                                std::int32_t bsFlag, float kyzj) {
    // Formats the funds with three decimals, so 1234.5 becomes "1234.500". The largest float needs
    // 39 digits before the point, which fits the 64 bytes with room to spare.
    char funds[64];
    std::snprintf(funds, sizeof funds, "%.3f", static_cast<double>(kyzj));
    return sendTradeMaxData(reqIndex, objIndex, session, gpCode, gpPrice, gpNum, bsFlag, funds);
}

// Takes the funds as text and sends them unchanged in F301, so a caller that already has the text
// avoids the trip through float.
TradeBuild TradeRequestBuilder::sendTradeMaxData(std::int16_t reqIndex, std::int16_t objIndex,
                                                 std::uint64_t session, std::string_view gpCode,
                                                 std::string_view gpPrice, std::int32_t gpNum,
                                                 std::int32_t bsFlag, std::string_view kyzj) {
    Body body;
    switch (reqIndex) {
        case 5: {
            commonFields(body, kAll, inputSave_.gddm);
            body.field("FuncID", 110);
            body.field("F140", gpCode);
            body.field("F130", bsFlag);
            body.field("F123", inputSave_.gddm);
            body.field("F110", inputSave_.wtfs);
            body.field("F949", gpPrice);
            body.field("F301", kyzj);
            body.field("F166", gpNum);
            const bool credit = env_.creditAccount();
            // Kinds 2 and 3 share a group here, while order 9 and request 51 treat only kind 2 in
            // that way. The groups are kept separately for each request, so a new kind has to be
            // considered in all three places.
            const std::int32_t kind = env_.tradeType();
            // The server takes the doubled "&" of the margin group as it stands.
            body.literal(!credit                  ? "F110=0&F213='G'&"
                         : kind == 0              ? "F110=6&F213='G'&"
                         : kind == 2 || kind == 3 ? "F110=N&&F213='G'&"
                                                  : "F110=0&F213='G'&");
            break;
        }
        // Carries F130=74 like order 111 and takes only the code and the quantity from the
        // arguments; bsFlag, price and funds are not sent.
        case 112:
            commonFields(body, kAll, inputSave_.gddm);
            body.field("FuncID", 110);
            body.field("F140", gpCode);
            body.field("F130", 74);
            body.field("F514", -1);
            body.field("F123", inputSave_.gddm);
            body.field("F110", inputSave_.wtfs);
            creditAccountUnit(body);
            body.field("F166", gpNum);
            body.literal("F110=7&");
            break;
        default:
            return TradeBuild::NotServed;
    }
    return finish(body, reqIndex, objIndex, session);
}

// Order entry, all under function 202. Request 9 uses every argument, while 111 and 114 fix most
// of their values and ignore the matching arguments.
TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t session, std::string_view gpCode,
                                                std::string_view gpPrice, std::int32_t gpNum,
                                                std::int32_t bsFlag, bool zqflag, std::int32_t wtfs) {
    Body body;
    switch (reqIndex) {
        case 9: {
            commonFields(body, kAll, inputSave_.gddm);
            body.field("FuncID", 202);
            body.field("F123", inputSave_.gddm);
            body.field("F1302", 39);
            body.field("F130", bsFlag);
            body.field("F140", gpCode);
            body.field("F145", gpPrice);
            body.field("F133", zqflag ? 2 : 0);
            body.field("F144", gpNum);
            // F166 takes the wtfs argument, not inputSave_.wtfs, which other requests send as
            // F110.
            body.field("F166", wtfs);
            // With no seat anywhere the field goes out empty and the server picks the account's seat.
            body.field("F173", !saveDate_.xwdm.empty() ? saveDate_.xwdm : env_.firstShareholderSeat());
            const bool credit = env_.creditAccount();
            const std::int32_t kind = env_.tradeType();
            // Kind 20 has a value of its own only here; in requests 5 and 51 it falls into the
            // last branch.
            body.literal(!credit      ? "F110=0&"
                         : kind == 0  ? "F110=6&"
                         : kind == 2  ? "F110=N&"
                         : kind == 20 ? "F110=7&"
                                      : "F110=0&");
            break;
        }
        // Price, side and order mode are fixed in the literals, so only the code and the quantity
        // come from the caller.
        case 111:
            commonFields(body, kAll, inputSave_.gddm);
            body.field("FuncID", 202);
            body.field("F1302", 39);
            body.literal("F110=7&F130=74&");
            body.field("F140", gpCode);
            body.literal("F145=0.00&F133=0&");
            body.field("F144", gpNum);
            body.literal("F166=1&");
            creditAccountUnit(body);
            body.field("F123", inputSave_.gddm);
            break;
        case 114:
            commonFields(body, kAll, inputSave_.gddm);
            body.field("FuncID", 202);
            body.field("F1302", 39);
            body.literal("F110=7&F130=75&");
            body.field("F133", 0);
            // F144 is filled from the text argument gpPrice here, while 9 and 111 fill it from
            // gpNum. The code and gpNum are not sent.
            body.field("F144", gpPrice);
            body.literal("F166=0&");
            creditAccountUnit(body);
            body.field("F123", inputSave_.gddm);
            break;
        default:
            return TradeBuild::NotServed;
    }
    return finish(body, reqIndex, objIndex, session);
}

// There is no check of the request index, so whatever index the caller gives goes into the head.
// F125 is left out of the common fields because it comes from zhlbs, and gddms both selects the
// fund account and goes out as F123.
TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t session, std::string_view gpCode,
                                                std::string_view Wtbhs, std::string_view scflags,
                                                std::string_view zhlbs, std::string_view gddms,
                                                std::string_view mmbzs) {
    Body body;
    commonFields(body, kPassword | kFundAccount, gddms);
    body.field("FuncID", 200);
    body.field("F123", gddms);
    body.field("F130", mmbzs);
    body.field("F125", zhlbs);
    body.field("F100", scflags);
    body.field("F140", gpCode);
    body.field("F146", Wtbhs);
    body.literal("F110=0&");
    return finish(body, reqIndex, objIndex, session);
}

TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t Sessiomn, std::string_view jjCode,
                                                std::string_view jjGsdm, std::string_view jjZhdm,
                                                std::string_view WTDate, std::string_view WTNumber,
                                                std::string_view WTValue, std::string_view WTIndex) {
    Body body;
    // Type and code are taken from one lookup, so that F125 and F123 describe the same shareholder
    // account.
    const TradeShareholder holder = currentAccountShareholder(env_.GetZjzh());
    commonFields(body, kAll, {}, holder.type);
    body.field("FuncID", 2102);
    body.field("F123", holder.gddm);
    body.field("F426", jjGsdm);
    body.field("F417", jjZhdm);
    body.field("F402", jjCode);
    body.field("F142", WTDate);
    body.field("F404", WTNumber);
    body.field("F405", WTValue);
    body.field("F146", WTIndex);
    body.literal("F429=&");
    return finish(body, reqIndex, objIndex, Sessiomn);
}

// Sends the plan's own texts back unchanged; no shareholder code or account type goes with them.
TradeBuild TradeRequestBuilder::sendTradeWTData(std::int16_t reqIndex, std::int16_t objIndex,
                                                std::uint64_t Sessiomn, const PlanCancel& plan) {
    Body body;
    commonFields(body, kPassword | kFundAccount);
    body.field("FuncID", 2132);
    body.field("F426", plan.jjGsdm);
    body.field("F417", plan.jjZhdm);
    body.field("F402", plan.jjCode);
    body.field("F234", plan.WTLX);
    body.field("F449", plan.MYKKRQ);
    body.field("F126", plan.KSRQ);
    body.field("F146", plan.WTBH);
    body.field("F127", plan.ZZRQ);
    body.field("F405", plan.JYJE);
    body.field("F169", plan.LSH);
    // An empty or non-numeric WTLX parses as 0, so F1227 is then left out altogether; "1" and "2"
    // include it.
    const long kind = std::strtol(plan.WTLX.c_str(), nullptr, 10);
    if (kind == 1 || kind == 2) {
        body.field("F1227", plan.QMTJ);
    }
    body.field("F1228", plan.MODE);
    body.field("F142", plan.WTRQ);
    body.literal("F429=&");
    return finish(body, reqIndex, objIndex, Sessiomn);
}

namespace {

// The field layouts of the paged queries; the switch in the paged sendTradeQueryData writes them.
// Order, key spelling and repeated units differ between the forms.
enum class QueryForm { N, A, A2, B, C, D, E, F2, G, G2, H, I, J, K, L, M, M2 };

// Ties a query index to its layout and to the function number sent to the server.
struct QueryCode {
    std::int16_t code;
    QueryForm form;
    std::int32_t function;
};

// These indexes are a numbering apart from the request indexes above: 6 is function 502 here but
// the holdings request there. Several indexes may share a function, as 19 and 70 do with 542. An
// index must appear once, because the lookup keeps the last match.
constexpr QueryCode kQueryCodes[] = {
    {2, QueryForm::N, 1122},   {6, QueryForm::C, 502},    {7, QueryForm::D, 506},
    {10, QueryForm::E, 504},   {11, QueryForm::F2, 510},  {12, QueryForm::D, 508},
    {15, QueryForm::H, 512},   {17, QueryForm::A, 546},   {18, QueryForm::B, 534},
    {19, QueryForm::A, 542},   {20, QueryForm::A, 540},   {21, QueryForm::A, 544},
    {23, QueryForm::A, 536},   {27, QueryForm::A, 532},   {33, QueryForm::B, 1104},
    {34, QueryForm::B, 1110},  {35, QueryForm::B, 1132},  {36, QueryForm::B, 1118},
    {37, QueryForm::B, 1156},  {38, QueryForm::B, 1116},  {57, QueryForm::I, 522},
    {58, QueryForm::G, 524},   {59, QueryForm::G, 1138},  {60, QueryForm::G2, 514},
    {61, QueryForm::G, 526},   {70, QueryForm::A, 542},   {71, QueryForm::A, 2210},
    {72, QueryForm::A, 2208},  {73, QueryForm::A, 2200},  {74, QueryForm::B, 2202},
    {75, QueryForm::B, 2204},  {76, QueryForm::A, 2206},  {84, QueryForm::A, 2160},
    {85, QueryForm::A, 2212},  {86, QueryForm::A2, 2144}, {87, QueryForm::A, 532},
    {90, QueryForm::B, 538},   {91, QueryForm::A, 2164},  {92, QueryForm::B, 2162},
    {100, QueryForm::G, 1340}, {102, QueryForm::B, 3200}, {103, QueryForm::B, 3274},
    {104, QueryForm::B, 3276}, {105, QueryForm::B, 3210}, {106, QueryForm::B, 3216},
    {107, QueryForm::B, 3220}, {108, QueryForm::B, 1126}, {109, QueryForm::J, 3232},
    {111, QueryForm::K, 3240}, {112, QueryForm::B, 3204}, {114, QueryForm::B, 3204},
    {116, QueryForm::L, 1176}, {119, QueryForm::M, 3278}, {120, QueryForm::M2, 3208},
    {121, QueryForm::G, 1370}, {122, QueryForm::G, 526},
};

}  // namespace

// Not interchangeable with commonFields: MAC comes before BranchID here, and F121 is left to the
// caller, which writes it as a unit so that a paging tail can repeat it.
void TradeRequestBuilder::queryCommonFields(Body& body, std::int16_t type) {
    body.literal("FUNCTYPE=0&");
    body.field("MAC", env_.macText());
    body.field("BranchID", inputSave_.branchId);
    body.field("F120", inputSave_.accout);
    password(body, "F134");
    body.field("F125", type);
}

// `queryindex` chooses the table row, while `pageIndex` goes into the head as the request index.
// Paging works through the position text, start line, line count and total, which are written as
// given.
TradeBuild TradeRequestBuilder::sendTradeQueryData(std::int16_t queryindex, std::int16_t pageIndex,
                                                   std::int16_t objIndex, std::uint64_t Session,
                                                   std::int32_t StartIndex, std::int32_t ReqLines,
                                                   std::int32_t TotleLine, std::string_view positionstr) {
    const QueryCode* entry = nullptr;
    for (const auto& candidate : kQueryCodes) {
        if (candidate.code == queryindex) {
            entry = &candidate;
        }
    }
    if (entry == nullptr) {
        return TradeBuild::NotServed;
    }
    using F = QueryForm;
    const F form = entry->form;
    const std::int32_t function = entry->function;
    const std::string zjzh = env_.GetZjzh();
    const std::string wtfs = inputSave_.wtfs;
    const std::int32_t start = saveDate_.nStartDate;
    const std::int32_t end = saveDate_.nEndDate;
    auto tail = [&](Body& b) { b.pagingTail(positionstr, StartIndex, ReqLines, TotleLine); };
    auto orderMode = [&wtfs](Body& b) { b.field("F110", wtfs); };
    auto endDate = [end](Body& b) { b.field("F127", end); };
    // The start date is a plain field and the end date a unit, so a tail that follows directly
    // repeats F127 and not F126.
    auto dates = [&](Body& b) {
        b.field("F126", start);
        b.unit(endDate);
    };

    // Only the credit collateral query names a shareholder code.
    const TradeShareholder holder = form == F::K ? currentAccountShareholder(zjzh)
                                                 : TradeShareholder{inputSave_.gddm, inputSave_.accoutType};
    Body body;
    queryCommonFields(body, holder.type);
    body.unit([&zjzh](Body& b) { b.field("F121", zjzh); });
    // The function key is spelled "FUNCID" for some forms and "FuncID" for others; a new form has
    // to be placed on one side or the other.
    const bool upperKey =
        form == F::A || form == F::A2 || form == F::B || form == F::J || form == F::K || form == F::M2;
    const char* functionKey = upperKey ? "FUNCID" : "FuncID";
    auto functionUnit = [&](Body& b) { b.field(functionKey, function); };
    switch (form) {
        // The one form without a paging tail, so the position arguments are not used.
        case F::N:
            body.field("FuncID", function);
            body.literal("F110=0&");
            break;
        case F::A:
        case F::C:
            body.unit(functionUnit);
            body.unit(orderMode);
            tail(body);
            break;
        case F::A2:
            body.field("FUNCID", function);
            body.literal("F234=0&");
            body.unit(orderMode);
            tail(body);
            break;
        case F::B:
            body.unit(functionUnit);
            body.unit(orderMode);
            dates(body);
            tail(body);
            break;
        case F::D:
            body.unit(functionUnit);
            body.literal("F1207=0&");
            body.unit([](Body& b) { b.literal("F110=0&"); });
            tail(body);
            break;
        case F::E:
            body.unit(functionUnit);
            body.unit([](Body& b) { b.literal("F110=0&F132=-1&"); });
            tail(body);
            break;
        case F::F2:
        case F::G:
        case F::G2:
        case F::H:
            // This group carries two tails. The first repeats F121, still the last unit at that
            // point. For index 60 the body continues with FuncID=514, F1207, F110, F132, F126 and
            // F127, and the second tail then repeats F127.
            tail(body);
            body.unit([function](Body& b) {
                b.field("FuncID", function);
                b.literal("F1207=0&F110=0&");
            });
            if (form == F::G2) {
                body.field("F132", saveDate_.nzjlsBZ);
            }
            // Without dates the last unit is still the function group, so for F2 the closing tail
            // repeats "FuncID=510&F1207=0&F110=0&".
            if (form != F::F2) {
                dates(body);
            }
            if (form == F::H) {
                // As a unit this replaces the end date, so for H the closing tail repeats F1101.
                body.unit([this](Body& b) { b.field("F1101", inputSave_.yhdm); });
            }
            tail(body);
            break;
        case F::I:
            body.unit(functionUnit);
            body.literal("F1207=0&F110=0&");
            dates(body);
            tail(body);
            break;
        case F::J:
            body.unit(functionUnit);
            body.literal("F1207=P&F110=7&F130=70&");
            body.field("F5250", inputSave_.accout);
            body.literal("F5260=0&F5251=1&F5265=XYJY&");
            dates(body);
            tail(body);
            break;
        case F::K:
            body.unit(functionUnit);
            body.literal("F1207=P&F110=7&");
            creditAccountUnit(body);
            body.literal(env_.HZFX() ? "F166=1&" : "F166=0&");
            body.field("F123", holder.gddm);
            body.field("F110", wtfs);
            dates(body);
            tail(body);
            break;
        case F::L:
            body.unit(functionUnit);
            tail(body);
            break;
        // The two differ only in the spelling of the function key, chosen above.
        case F::M:
        case F::M2:
            body.unit(functionUnit);
            body.literal("F1207=P&");
            body.unit([](Body& b) { b.literal("F110=WSWT&"); });
            tail(body);
            break;
    }
    return finish(body, pageIndex, objIndex, Session);
}

// Bank requests under the caller's bank data. A bank password with a separator or a control
// character refuses the whole request, as any other field value would.
TradeBuild TradeRequestBuilder::sendTradeBankData(std::int16_t reqIndex, std::int16_t objIndex,
                                                  std::uint64_t Session, const BankArgs& bank) {
    Body body;
    switch (reqIndex) {
        case 14: {
            const TradeShareholder holder = currentAccountShareholder(env_.GetZjzh());
            commonFields(body, kAll, {}, holder.type);
            body.field("FuncID", 900);
            body.field("F110", inputSave_.wtfs);
            body.field("F123", holder.gddm);
            body.field("F135", bank.SecPassword);
            body.field("F1101", bank.BankCode);
            body.field("F1104", bank.BankPassword);
            body.field("F1103", bank.BankID);
            body.field("F1108", bank.TransferType);
            body.field("F1107", bank.MoneyNum);
            body.field("F132", bank.MoneyType);
            body.literal("F113=0&");
            break;
        }
        // F113 is the fixed 1 here. sendTradeBankData2 also serves 16, but takes F113 from its
        // caller and adds F1106.
        case 16:
            commonFields(body, kPassword | kFundAccount);
            body.field("FuncID", 904);
            body.field("F135", bank.SecPassword);
            body.field("F1101", bank.BankCode);
            body.field("F1104", bank.BankPassword);
            body.field("F1103", bank.BankID);
            body.field("F132", bank.MoneyType);
            body.field("F113", 1);
            break;
        case 117:
        case 118: {
            const TradeShareholder holder = currentAccountShareholder(env_.GetZjzh());
            commonFields(body, kAll, {}, holder.type);
            body.field("FuncID", reqIndex == 117 ? 132 : 134);
            body.field("F110", inputSave_.wtfs);
            body.field("F123", holder.gddm);
            body.literal("F110=7&");
            body.field("F228", bank.BankCode);
            body.field("F229", bank.BankPassword);
            body.field("F1108", bank.TransferType);
            // The amount goes along with 118 only; 117 has the same layout without it.
            if (reqIndex == 118) {
                body.field("F1107", bank.MoneyNum);
            }
            body.field("F132", bank.MoneyType);
            break;
        }
        default:
            return TradeBuild::NotServed;
    }
    return finish(body, reqIndex, objIndex, Session);
}

TradeBuild TradeRequestBuilder::sendTradeBankData2(std::int16_t reqIndex, std::int16_t objIndex,
                                                   std::uint64_t Session, const BankArgs& bank,
                                                   std::int32_t czbz, std::string_view yhlsh) {
    if (reqIndex != 16 && reqIndex != 97 && reqIndex != 123) {
        return TradeBuild::NotServed;
    }
    Body body;
    commonFields(body, kPassword | kFundAccount);
    body.field("FuncID", reqIndex == 123 ? 948 : 904);
    body.field("F135", bank.SecPassword);
    body.field("F1101", bank.BankCode);
    // 123 runs under its own function number and carries neither the bank password nor the bank
    // id.
    if (reqIndex != 123) {
        body.field("F1104", bank.BankPassword);
        body.field("F1103", bank.BankID);
    }
    body.field("F132", bank.MoneyType);
    body.field("F113", czbz);
    body.field("F1106", yhlsh);
    return finish(body, reqIndex, objIndex, Session);
}

TradeBuild TradeRequestBuilder::sendTradePasswordData(std::int16_t reqIndex, std::int16_t objIndex,
                                                      std::uint64_t Session, std::string_view OldPassword,
                                                      std::string_view NewPassword) {
    Body body;
    // No optional parts: the stored password must not be written as F134, because that key carries
    // the old password given by the caller. The password in the login input is left as it is.
    commonFields(body, 0);
    body.field("FuncID", 106);
    body.literal("F110=0&");
    body.field("F134", OldPassword);
    body.field("F136", NewPassword);
    return finish(body, reqIndex, objIndex, Session);
}
