#pragma once
// What the back office's orders do to an account, by side (F130). A buy holds back the cash of every
// share still to fill at its limit price (the back office charges no fees) and, as it fills, pays and
// adds to the holding; a margin buy (融资买入) holds back and then borrows as much of the margin line
// instead, its fills making a margin contract; a sell of the customer's own shares (卖出, 卖券还款)
// holds back the shares still to sell and, as it fills, takes them out of the holding and is paid,
// a 卖券还款's proceeds repaying the margin contracts first; a short sale sells borrowed shares,
// holding none of the customer's, its fills making a short-sale contract; a collateral transfer and a
// cash repayment are done when placed and never wait. What is held is what the open orders hold, so
// that a cancel or a fill gives back what its order held, whatever its side.

#include <cstdint>
#include <string>

#include "tools/simbroker/BackOffice.h"

namespace simbroker {

enum class Trade { Buy, Sell, ShortSell, AtOnce };

struct OrderSide {
    std::int32_t bsFlag;
    const char* name;  // as the order lists show it
    Trade trade;
    bool atMarket = false;  // trades at the market's price, whatever price the order carries
    bool borrowed = false;  // a buy paid with the margin line, not the cash
};

// The side of an F130, nullptr for one the back office does not take.
const OrderSide* sideOf(std::int32_t bsFlag);
bool trades(std::int32_t bsFlag, Trade trade);
// The side's name, "委托" for one the back office does not know.
std::string sideName(std::int32_t bsFlag);

bool orderOpen(const SimOrder& o);

// What an order holds back while it is open: the cash of a buy, the margin line of a margin buy,
// the shares of a sell.
struct Holds {
    double cash = 0;
    std::int64_t shares = 0;
    double credit = 0;
};
Holds heldBy(const SimOrder& o);

// What the open buys of a fund account hold back of its renminbi, to the cent.
double heldBack(const SimAccount& account, const std::string& zjzh);
// What the open margin buys of a fund account hold back of its margin line, to the cent.
double creditHeldBack(const SimAccount& account, const std::string& zjzh);

// The margin debt of a fund account: what its margin contracts borrowed and was not repaid.
double marginDebt(const SimAccount& account, const std::string& zjzh);
// What the short-sale contracts of a fund account sold.
double shortSold(const SimAccount& account, const std::string& zjzh);
// Pays back up to `amount` of the margin contracts, oldest first; the part that was owed.
double repayMargin(SimAccount& account, const std::string& zjzh, double amount);
// What may be sold of a holding today: what it held before the day, less what the open sells of its
// shareholder code and stock hold back (taken from the first rows of that code and stock first).
std::int64_t sellable(const SimAccount& account, const SimPosition& p);

// Books `quantity` more shares of an order as filled at `price`: a buy pays (a margin buy borrows)
// and adds to the holding (not sellable before the next day), a sell takes its shares out of the
// holding and is paid (a 卖券还款 repays the margin debt first), a short sale is paid and owes the
// shares. What the order holds back shrinks with what is left of it.
void bookFill(SimAccount& account, SimOrder& o, std::int64_t quantity, double price);

// What an order did to the renminbi funds: fills of buys take (not a margin buy's), fills of sells
// give (less what went to the margin debt), a cash repayment takes its amount.
double fundsChange(const SimOrder& o);

}  // namespace simbroker
