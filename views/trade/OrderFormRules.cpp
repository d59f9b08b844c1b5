/*
 * Stateless rules for an order form: they turn a kind, a kind of code and a market into captions,
 * units, flags and price types, check an entry, and build the texts shown before and after an
 * order. Typed figures arrive as text and are read in two ways: prices loosely through value,
 * quantities strictly through wholeNumber. checkOrder tests a quantity with quantityToSend, the
 * same conversion that yields the number to send. Nothing is kept between calls, so they may come
 * in any order.
 */
#include "views/trade/OrderFormRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "runtime/BoundedFormat.h"
#include "runtime/PriceTicks.h"

namespace orderform {

namespace {

// The position in a table is the index the form hands to orderTypeCode, so reordering entries
// changes the code looked up. In this table index and code agree; in the next one they do not.
constexpr PriceType kShenzhen[] = {{"限价委托", 0},         {"对方最优价格", 1}, {"本方最优价格", 2},
                                   {"即时成交剩余撤销", 3}, {"五档即成剩撤", 4}, {"全额成交或撤销", 5}};
constexpr PriceType kShanghai[] = {{"限价委托", 0}, {"五档即成剩撤", 4}, {"五档即成转限价", 6}};

// Empty or non-numeric text reads as 0, and text after a leading number is ignored, so "12x" is
// 12.
double value(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// True for an empty text as well; callers that need a digit must test for emptiness themselves.
bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The whole number of a digits-only text; none when it is empty, not digits or too large.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    // Eighteen digits always fit in 64 bits, so strtoll cannot run out of range. Leading zeros
    // count towards the length.
    if (text.empty() || !allDigits(text) || text.size() > 18) {
        return std::nullopt;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

const char* unitName(int unit) {
    return unit == kLots ? "手" : unit == kBondUnits ? "张" : "股";
}

// One lot and ten bond units are the same step, since quantityToSend turns a lot into 10.
int quantityStep(int unit) {
    return unit == kShares ? 100 : unit == kLots ? 1 : 10;
}

// The two settings matter only for a bond in market 0 or 1, where a non-zero one means counting in
// lots; everything else is in shares.
int unitOf(bool bond, int market, int szBondUnit, int shBondUnit) {
    if (!bond || (market != 0 && market != 1)) {
        return kShares;
    }
    return (market == 0 ? szBondUnit : shBondUnit) != 0 ? kLots : kBondUnits;
}

const char* confirmationUnit(bool bond, int unit) {
    return !bond ? "股" : unit == kBondUnits ? "张" : "手";
}

// The span points at static tables, so it stays valid. Markets other than 0 and 1 have an empty
// one, which checkOrder has to allow for.
std::span<const PriceType> priceTypes(int market) {
    if (market == 0) {
        return kShenzhen;
    }
    if (market == 1) {
        return kShanghai;
    }
    return {};
}

// Index 2 gives 2 in market 0 but 6 in market 1. An index outside the table gives 0, the same as a
// limit order, so the result alone does not show that the index was bad.
int orderTypeCode(int market, int index) {
    const auto types = priceTypes(market);
    return index > 0 && index < static_cast<int>(types.size()) ? types[static_cast<std::size_t>(index)].code
                                                               : 0;
}

bool buyingKind(int kind) {
    return kind == 0 || kind == 2 || kind == 21;
}

std::string maximumName(int kind, CodeKind code, int tradeType) {
    const bool buy = buyingKind(kind);
    // Tested before the kind of code, so a buy of trade type 2 gets this name even for a pledge
    // code.
    if (buy && tradeType == 2) {
        return "最大可融";
    }
    switch (code) {
        case CodeKind::Repo:
            return "最大可融";
        case CodeKind::Pledge:
            return buy ? "最大可出" : "最大可入";
        case CodeKind::Ordinary:
            break;
    }
    return buy ? "最大可买" : "最大可卖";
}

Captions captionsFor(int kind, CodeKind code, int tradeType) {
    const bool buy = buyingKind(kind);
    Captions c;
    c.buy = buy;
    // Each case has to set this: a CodeKind added without one would build a std::string from a
    // null pointer.
    const char* word = nullptr;
    switch (code) {
        case CodeKind::Repo:
            word = buy ? "融资" : "融券";
            break;
        case CodeKind::Pledge:
            word = buy ? "出库" : "入库";
            break;
        case CodeKind::Ordinary:
            word = buy ? "买入" : "卖出";
            break;
    }
    c.price = std::string(word) + "价格:";
    c.quantity = std::string(word) + "数量:";
    c.button = std::string(word) + "下单";
    c.maximum = maximumName(kind, code, tradeType) + ":";
    return c;
}

// Only kind 0 takes the buying flags here; the wider set in buyingKind does not apply.
int stockOrderFlag(int kind, bool marketPrice) {
    if (kind == 0) {
        return marketPrice ? 67 : 0;
    }
    return marketPrice ? 68 : 1;
}

// None means the trade type has no flag of its own, which a caller must tell apart from flag 0.
std::optional<int> marginOrderFlag(int tradeType) {
    switch (tradeType) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 69;
        case 3:
            return 70;
        case 8:
            return 74;
        case 20:
            return 76;
        default:
            return std::nullopt;
    }
}

bool kindCanBeOrdered(int kind) {
    return kind != 21 && kind != 23;
}

const char* const kUnsupportedKindText = "暂不支持该委托类别,请选择其它交易功能!";
const char* const kIndexNameText = "指数不能交易";
const char* const kLookingUpText = "正在查询...";
const char* const kIndexText = "该品种不能进行此操作";

// The first failure found is the one told, with the field to focus. The order matters: market and
// unit describe the code only once its lookup has succeeded, so the checks that use them come
// after the lookup's.
std::optional<CheckFailure> checkOrder(const OrderEntry& e) {
    constexpr int kCode = 1, kPrice = 2, kQuantity = 3;
    if (e.code.empty()) {
        return CheckFailure{"请输入股票代码", kCode};
    }
    // Every code of both markets has six digits; a shorter one would be looked up as another code.
    if (e.code.size() != 6 || !allDigits(e.code)) {
        return CheckFailure{"输入完整的股票代码", kCode};
    }
    switch (e.lookup) {
        case Lookup::Found:
            break;
        case Lookup::Pending:
            // Nothing is wrong with the entry: the focus goes where Return presses the button again.
            return CheckFailure{"正在查询证券信息,请稍候", kQuantity};
        case Lookup::NotFound:
            return CheckFailure{"证券代码不存在,请重新输入", kCode};
        case Lookup::Index:
            return CheckFailure{kIndexText, kCode};
        case Lookup::TimedOut:
            return CheckFailure{"查询证券信息超时,请重新输入证券代码", kCode};
        case Lookup::None:
        case Lookup::Failed:
            return CheckFailure{"查询证券信息失败,请重新输入证券代码", kCode};
    }
    const auto types = priceTypes(e.market);
    // The upper bound holds only where there is a table; with an empty one it would refuse even
    // index 0.
    if (e.priceTypeIndex < 0 ||
        ((e.market == 0 || e.market == 1) && e.priceTypeIndex >= static_cast<int>(types.size()))) {
        return CheckFailure{"请选择报价方式", kCode};
    }
    // The threshold lies below the smallest step of steppedPrice, so 0.001 passes while 0.000 is
    // refused.
    if (!e.marketPrice && (e.price.empty() || value(e.price) <= 0.0001)) {
        return CheckFailure{"请输入委托价格", kPrice};
    }
    const auto quantity = wholeNumber(e.quantity);
    if (!quantity || *quantity == 0) {
        return CheckFailure{"请输入委托数量", kQuantity};
    }
    // By now the quantity is a positive whole number, so a refusal here means it does not fit the
    // 32 bits sent.
    if (!quantityToSend(e.quantity, e.unit)) {
        return CheckFailure{"委托数量超出范围,请重新输入", kQuantity};
    }
    if (!e.hasAccount) {
        return CheckFailure{"请选择对应的股东!", kCode};
    }
    return std::nullopt;
}

std::optional<std::int32_t> quantityToSend(const std::string& quantity, int unit) {
    const auto n = wholeNumber(quantity);
    if (!n || *n <= 0) {
        return std::nullopt;
    }
    // Lots go out as ten each: 214748364 lots become 2147483640 and pass, one more makes
    // 2147483650 and is refused.
    const std::int64_t sent = unit == kLots ? *n * 10 : *n;
    if (sent > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(sent);
}

bool wholeQuantityText(const std::string& text) {
    return allDigits(text);
}

const char* const kQuantityNotWholeText = "委托数量只能是整数,请重新输入";

// Drops leading zeros, "0100" becoming "100"; zero, empty or unreadable text becomes an empty
// string.
std::string normalizeQuantity(const std::string& text) {
    const auto n = wholeNumber(text);
    return n && *n > 0 ? std::to_string(*n) : std::string();
}

// The same words as in captionsFor, which keeps its own copy: change both together.
std::string actionWord(int kind, CodeKind code) {
    const bool buy = buyingKind(kind);
    switch (code) {
        case CodeKind::Repo:
            return buy ? "融资" : "融券";
        case CodeKind::Pledge:
            return buy ? "出库" : "入库";
        case CodeKind::Ordinary:
            break;
    }
    return buy ? "买入" : "卖出";
}

// Advice only, empty when there is nothing to say. Buying 500 of an ordinary code with a maximum
// of 300 and a price within limits gives "买入数量大于最大可买,交易可能不会成功!".
std::string warningLine(const WarningInput& in) {
    const std::string word = actionWord(in.kind, in.code);
    std::string price;
    // Limits of 0 are not known yet (no quote has come): a price cannot be said to pass them.
    if (!in.marketPrice && in.code != CodeKind::Pledge && in.limitUp > 0) {
        if (price_ticks::compare(in.price, in.limitUp, in.decimals) > 0) {
            price = word + "价格高于涨停价,";
        } else if (price_ticks::compare(in.price, in.limitDown, in.decimals) < 0) {
            price = word + "价格低于跌停价,";
        }
    }
    std::string quantity;
    // No maximum means no quantity warning, whereas a maximum of 0 is a real figure that any
    // positive quantity exceeds.
    if (in.maximum && in.quantity > *in.maximum) {
        quantity = word + "数量大于" + maximumName(in.kind, in.code, in.kind) + ",";
    }
    if (price.empty() && quantity.empty()) {
        return {};
    }
    return price + quantity + "交易可能不会成功!";
}

std::string confirmationKind(bool marginAccount, int tradeType, const std::string& action) {
    if (!marginAccount) {
        return action;
    }
    switch (tradeType) {
        case 0:
            return "担保品买入";
        case 1:
            return "担保品卖出";
        case 2:
            return "融资买入";
        case 3:
            return "融券卖出";
        case 8:
            return "担保品划转";
        case 20:
            return "卖券还款";
        case 21:
            return "买券还券";
        case 22:
            return "现金还款";
        case 23:
            return "现券还券";
        default:
            return action;
    }
}

std::string confirmationText(const Confirmation& c) {
    std::string text =
        "请确认以下信息:\r\r操作类别:   " + c.kind + "\r股票代码:   " + c.code + " " + c.name + "\r";
    // A transfer that is not at market price gets neither line, as it has no price to confirm.
    if (c.marketPrice) {
        text += "报价方式:   " + c.priceTypeName + "\r";
    } else if (!c.transfer) {
        text += "报价方式:   限价委托\r委托价格:   " + c.price + "\r";
    }
    text += "委托数量:   " + c.quantity + c.unit + "\r股东代码:   " + c.account +
            "\r\r(如果股东代码有误，请选择正确的股东代码.)";
    // The text ends with its last line: blank lines after it only pad the alert.
    if (!c.warning.empty()) {
        text += "\r\r" + c.warning;
    }
    return text;
}

std::string cashRepaymentConfirmationText(const std::string& amount) {
    return "请确认以下信息:\r\r操作类别:   现金还款\r还款金额:   " + amount + " 元";
}

std::string orderResultText(const OrderResult& r, int brokerId, bool cashRepayment) {
    const bool ownWording = brokerId == 16 && !cashRepayment;
    switch (r.outcome) {
        case OrderOutcome::Accepted:
            // The server's own message takes precedence; the contract number is told only without
            // one.
            if (!r.message.empty()) {
                return r.message;
            }
            return (ownWording ? "您的申请已提交,合同号是" : "委托已提交,合同号是") + r.contract;
        case OrderOutcome::Refused: {
            const std::string reason = r.reason.empty() ? std::string("未知原因") : r.reason;
            // A repayment is no order: its refusal is not told as one.
            const char* failed = brokerId == 16  ? "您的申请处理失败,原因是:\r"
                                 : cashRepayment ? "还款失败,证券系统返回的原因:\r"
                                                 : "委托失败,证券系统返回的原因:\r";
            return failed + reason;
        }
        case OrderOutcome::Unknown:
            break;
    }
    // Without an answer the order may still have gone through, so the text asks for a check first:
    // simply repeating it could place it twice.
    if (cashRepayment) {
        return "还款结果未知(未收到证券系统的应答),请查询资金流水,确认后再决定是否重新还款!";
    }
    return "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!";
}

// Kind 0 tries the ask first, other kinds the bid, then the opposite side, then the last price.
// With an ask of "0.00" and a bid of "10.05", kind 0 starts at "10.05". The previous close is
// returned untested.
std::string startingPrice(int kind, const std::string& bestAsk, const std::string& bestBid,
                          const std::string& last, const std::string& previousClose) {
    const std::string* choices[] = {kind == 0 ? &bestAsk : &bestBid, kind == 0 ? &bestBid : &bestAsk, &last};
    for (const std::string* choice : choices) {
        if (value(*choice) >= 0.01) {
            return *choice;
        }
    }
    return previousClose;
}

// Cuts without rounding or padding: at two decimals "10.129" becomes "10.12" and "10.1" stays as
// it is.
std::string cutDecimals(const std::string& price, int decimals) {
    const auto dot = price.find('.');
    if (dot == std::string::npos || price.size() - dot - 1 <= static_cast<std::size_t>(decimals)) {
        return price;
    }
    return price.substr(0, dot + 1 + static_cast<std::size_t>(decimals));
}

// Any number of decimals other than 2 steps by 0.001 and shows three places. Formatting also
// rounds away the binary error of the addition.
std::string steppedPrice(const std::string& price, int direction, int decimals) {
    const double tick = decimals == 2 ? 0.01 : 0.001;
    const double next = std::max(0.0, value(price) + (direction > 0 ? tick : -tick));
    return format_number(decimals == 2 ? "%.2f" : "%.3f", next);
}

std::string steppedQuantity(const std::string& quantity, int direction, int unit,
                            const std::string& maximum) {
    const std::int64_t step = quantityStep(unit);
    std::int64_t next = std::strtoll(quantity.c_str(), nullptr, 10) + (direction > 0 ? step : -step);
    next = std::max<std::int64_t>(next, 0);
    const std::int64_t most = std::strtoll(maximum.c_str(), nullptr, 10);
    // The cap applies in both directions: 250 shares stepped up to 350 with a maximum of 300 give
    // 300, and so do 1000 stepped down to 900. An empty or zero maximum caps nothing.
    if (most > 0 && most < next) {
        next = most;
    }
    return std::to_string(next);
}

// Always steps by 0.01 whatever the code's decimals, and stops at 0.00.
std::string steppedAmount(const std::string& amount, int direction) {
    return format_number("%.2f", std::max(0.0, value(amount) + (direction > 0 ? 0.01 : -0.01)));
}

}  // namespace orderform
