#pragma once
// The order form's rules that need no view: price types and units by market, order flags, the
// checks before an order, the warning and confirmation texts, the result texts, the starting price
// of a quote and the steppers' arithmetic. The form (ETradeWTView) applies them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orderform {

// Quantity units of a code.
enum Unit : int { kShares = 0, kLots = 1, kBondUnits = 2 };
// "股", "手" or "张".
const char* unitName(int unit);
// One stepper click: 100 shares, 1 lot, 10 bond units.
int quantityStep(int unit);
// The unit of a code: shares, unless it is a bond (or pledge) code of Shenzhen or Shanghai, whose
// unit is lots when that market's bond-unit setting is not 0, else bond units.
int unitOf(bool bond, int market, int szBondUnit, int shBondUnit);
// The unit the confirmation names: "张" for a bond in bond units, "手" for any other bond, else "股".
const char* confirmationUnit(bool bond, int unit);

// The price types of a market; index 0 is the limit price. None for a market other than 0 and 1.
struct PriceType {
    const char* name;
    int code;
};
std::span<const PriceType> priceTypes(int market);
// The order-type code sent for the chosen price type: 0 for the limit price or another market.
int orderTypeCode(int market, int index);

// What the code is, for the wording of captions and warnings.
enum class CodeKind { Ordinary, Repo, Pledge };

// The captions that follow a code lookup.
struct Captions {
    std::string price;
    std::string maximum;
    std::string quantity;
    std::string button;
    bool buy = true;  // red; green otherwise
    bool operator==(const Captions&) const = default;
};
// The kinds that buy: 0, the margin buy 2 and the buy to return 21. Every caption, colour, button
// and warning of the form takes its side from this one answer.
bool buyingKind(int kind);
// What the maximum is called: "最大可买", "最大可卖", "最大可融", "最大可出" or "最大可入".
std::string maximumName(int kind, CodeKind code, int tradeType);
// Buy side for the buying kinds; tradeType 2 (margin buy) names the maximum "最大可融:" on that side.
Captions captionsFor(int kind, CodeKind code, int tradeType);

// The flag of a stock account's order: kind 0 buys (0, or 67 at a market price), every other kind
// sells (1, or 68).
int stockOrderFlag(int kind, bool marketPrice);
// The flag of a margin account's order for the trade type; none where the flag is not known.
std::optional<int> marginOrderFlag(int tradeType);
// Kinds 21 (buy to return) and 23 (return held securities) have no known order flag: sending them
// would carry whatever flag was set last, so they are refused.
bool kindCanBeOrdered(int kind);
extern const char* const kUnsupportedKindText;
// What an index's code is told: in the name's place at once, and by the order button.
extern const char* const kIndexNameText;
// In the name's place from the code's last digit until the lookup has answered, however long a
// slow line holds it.
extern const char* const kLookingUpText;
extern const char* const kIndexText;

// Where the lookup of the code in the field stands. The code's market and shareholder account come
// from its answer, so nothing that names them may leave before.
enum class Lookup {
    None,      // not looked up
    Pending,   // asked, no answer yet
    Found,     // the server knows the code
    NotFound,  // the server refused it
    Index,     // the server knows it, but an index cannot be traded
    TimedOut,  // no answer in time, or the connection went down meanwhile
    Failed,    // no answer of the server for another reason
};

// What the checks look at.
struct OrderEntry {
    std::string code;
    Lookup lookup = Lookup::None;  // of this very code
    int market = 0;
    int priceTypeIndex = 0;
    bool marketPrice = false;
    std::string price;
    std::string quantity;
    int unit = kShares;
    bool hasAccount = false;
};
struct CheckFailure {
    std::string message;
    int focusTag;  // 1 code, 2 price, 3 quantity
    bool operator==(const CheckFailure&) const = default;
};
// The first check that fails, in the order: code, price type, price, quantity, account.
std::optional<CheckFailure> checkOrder(const OrderEntry& entry);

// The quantity as sent: the typed whole number, times 10 in lots; none when it does not fit the
// request's 32-bit field or is not positive.
std::optional<std::int32_t> quantityToSend(const std::string& quantity, int unit);
// A positive whole number written back plainly ("007" -> "7"), anything else empty.
std::string normalizeQuantity(const std::string& text);
// A quantity is typed in digits only; an empty field is one not typed yet. Anything else (a price
// typed into it, "9.90") is refused with kQuantityNotWholeText, never read as a number.
bool wholeQuantityText(const std::string& text);
extern const char* const kQuantityNotWholeText;

// The warning line of the confirmation: price beyond a limit (limit prices only) and quantity above
// the maximum (one the server gave for the kind); empty when neither.
struct WarningInput {
    int kind = 0;
    CodeKind code = CodeKind::Ordinary;
    bool marketPrice = false;
    double price = 0;
    double limitUp = 0;
    double limitDown = 0;
    int decimals = 2;  // of the code: the price and the limits compare in its whole ticks
    std::int64_t quantity = 0;
    std::optional<std::int64_t> maximum;  // none while no answer has told it
};
std::string warningLine(const WarningInput& input);
// "买入", "卖出", "融资", "融券", "出库" or "入库", by the kind's side.
std::string actionWord(int kind, CodeKind code);
// The kind the confirmation names: the margin account names its trade type.
std::string confirmationKind(bool marginAccount, int tradeType, const std::string& action);

struct Confirmation {
    std::string kind;
    std::string code;
    std::string name;
    bool marketPrice = false;
    std::string priceTypeName;  // with a market price
    std::string price;          // with the limit price
    bool transfer = false;      // a collateral transfer at the limit price names no price
    std::string quantity;
    std::string unit;
    std::string account;
    std::string warning;
};
// The text of the "交易确认" alert; "\r" separates its lines.
std::string confirmationText(const Confirmation& c);
std::string cashRepaymentConfirmationText(const std::string& amount);

// How an order ended for the user.
enum class OrderOutcome { Accepted, Refused, Unknown };
struct OrderResult {
    OrderOutcome outcome = OrderOutcome::Accepted;
    std::string message;   // field 149 of an accepted order
    std::string contract;  // field 146
    std::string reason;    // the refusal's text
};
// The text of the result alert; broker 16 has its own wording (not for the cash repayment's
// acceptance). A cash repayment's refusal and unknown outcome are told as a repayment's, not an order's.
std::string orderResultText(const OrderResult& result, int brokerId, bool cashRepayment);

// The starting price of a quote for an empty price field: the best ask for a buy (kind 0), the
// best bid otherwise; then the other side, the last price and the previous close, each when the
// one before is below 0.01.
std::string startingPrice(int kind, const std::string& bestAsk, const std::string& bestBid,
                          const std::string& last, const std::string& previousClose);

// A price with more decimals than the code has is cut to them.
std::string cutDecimals(const std::string& price, int decimals);
// One click of the price stepper: a cent (a tenth of a cent for three decimals) up or down, not
// below 0.
std::string steppedPrice(const std::string& price, int direction, int decimals);
// One click of the quantity stepper: a unit step up or down, not below 0, not above a positive
// maximum.
std::string steppedQuantity(const std::string& quantity, int direction, int unit, const std::string& maximum);
// One click of the repayment stepper: a cent up or down, not below 0.
std::string steppedAmount(const std::string& amount, int direction);

}  // namespace orderform
