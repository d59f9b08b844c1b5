/*
 * Works out what orders tie up while they are open and what their fills do to funds, positions and
 * credit contracts. An order's flag is looked up in one table, and the kind of trade found there
 * selects the rule. Amounts held back are computed from the order list on each call, not stored,
 * so they follow fills and cancellations by themselves. bookFill() applies a fill: it updates the
 * order first, then any credit contract, then cash and shares.
 */
#include "tools/simbroker/OrderSides.h"

#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

// Looked up by flag from the top, so each flag needs a row of its own. Names do not identify a
// row: 0 and 67 share one.
constexpr OrderSide kSides[] = {
    {0, "买入", Trade::Buy},
    {1, "卖出", Trade::Sell},
    {67, "买入", Trade::Buy, true},
    {68, "卖出", Trade::Sell, true},
    {69, "融资买入", Trade::Buy, false, true},
    {70, "融券卖出", Trade::ShortSell},
    {74, "担保品划转", Trade::AtOnce},
    {75, "现金还款", Trade::AtOnce},
    {76, "卖券还款", Trade::Sell},
};

}  // namespace

// The pointer leads into the constant table and stays valid for the whole run. It is null for an
// unlisted flag, which callers have to expect.
const OrderSide* sideOf(std::int32_t bsFlag) {
    for (const OrderSide& side : kSides) {
        if (side.bsFlag == bsFlag) {
            return &side;
        }
    }
    return nullptr;
}

bool trades(std::int32_t bsFlag, Trade trade) {
    const OrderSide* side = sideOf(bsFlag);
    return side != nullptr && side->trade == trade;
}

std::string sideName(std::int32_t bsFlag) {
    const OrderSide* side = sideOf(bsFlag);
    return side != nullptr ? side->name : "委托";
}

bool orderOpen(const SimOrder& o) {
    return !o.cancelled && o.filled < o.quantity;
}

// Only the unfilled part counts, at the order's own price. A buy of 1000 at 10 with 300 filled
// holds 7000, as credit if the side is borrowed and as cash otherwise; a sale holds its remaining
// shares. Other kinds hold nothing.
Holds heldBy(const SimOrder& o) {
    if (!orderOpen(o)) {
        return {};
    }
    const std::int64_t left = o.quantity - o.filled;
    if (trades(o.bsFlag, Trade::Buy)) {
        const double amount = o.price * static_cast<double>(left);
        return sideOf(o.bsFlag)->borrowed ? Holds{0, 0, amount} : Holds{amount, 0};
    }
    if (trades(o.bsFlag, Trade::Sell)) {
        return {0, left};
    }
    return {};
}

// The effect of all fills so far, computed from the average fill price. It has to agree with what
// bookFill() books in steps: borrowed buys leave cash alone, and repayments are taken off sale
// proceeds.
double fundsChange(const SimOrder& o) {
    const double fills = o.fillPrice * static_cast<double>(o.filled);
    const OrderSide* side = sideOf(o.bsFlag);
    if (side == nullptr) {
        return 0;
    }
    switch (side->trade) {
        case Trade::Buy:
            return side->borrowed ? 0 : -fills;
        case Trade::Sell:
            return fills - o.repaid;
        case Trade::ShortSell:
            return fills;
        case Trade::AtOnce:
            // For flag 75 the price field carries the amount paid, and the number filled plays no
            // part.
            return o.bsFlag == 75 ? -o.price : 0;
    }
    return 0;
}

namespace {

// A part of what the open orders of a fund account hold back, to the cent.
double heldBackOf(const SimAccount& account, const std::string& zjzh, double Holds::*part) {
    double held = 0;
    for (const auto& o : account.orders) {
        if (o.zjzh == zjzh) {
            held += heldBy(o).*part;
        }
    }
    return std::round(held * 100) / 100;
}

}  // namespace

double heldBack(const SimAccount& account, const std::string& zjzh) {
    return heldBackOf(account, zjzh, &Holds::cash);
}

double creditHeldBack(const SimAccount& account, const std::string& zjzh) {
    return heldBackOf(account, zjzh, &Holds::credit);
}

double marginDebt(const SimAccount& account, const std::string& zjzh) {
    double debt = 0;
    for (const auto& c : account.contracts) {
        if (c.zjzh == zjzh && !c.shortSale) {
            debt += c.amount - c.repaid;
        }
    }
    return std::round(debt * 100) / 100;
}

double shortSold(const SimAccount& account, const std::string& zjzh) {
    double sold = 0;
    for (const auto& c : account.contracts) {
        if (c.zjzh == zjzh && c.shortSale) {
            sold += c.amount;
        }
    }
    return std::round(sold * 100) / 100;
}

// Pays contracts in their stored order and returns what was used, which can be less than amount.
// With debts of 300 and 400, an amount of 500 clears the first and leaves 200 on the second; an
// amount of 1000 returns 700.
double repayMargin(SimAccount& account, const std::string& zjzh, double amount) {
    double paid = 0;
    for (auto& c : account.contracts) {
        if (c.zjzh != zjzh || c.shortSale) {
            continue;
        }
        // To the cent, so that a contract paid back in full owes nothing at all.
        const double part =
            std::min(std::round((amount - paid) * 100) / 100, std::round((c.amount - c.repaid) * 100) / 100);
        if (part > 0) {
            c.repaid += part;
            paid += part;
        }
    }
    return paid;
}

namespace {

// The contract an order's fill adds to: its own, made at its first fill.
SimCreditContract& contractOf(SimAccount& account, const SimOrder& o) {
    // An order number is matched together with its fund account, so equal numbers in different
    // accounts stay apart.
    for (auto& c : account.contracts) {
        if (c.number == o.number && c.zjzh == o.zjzh) {
            return c;
        }
    }
    SimCreditContract c;
    c.number = o.number;
    c.zjzh = o.zjzh;
    c.code = o.code;
    c.name = o.name;
    c.shortSale = trades(o.bsFlag, Trade::ShortSell);
    c.date = o.date;
    // Quantity and price are those ordered; bookFill() adds the filled quantity and its amount.
    c.quantity = o.quantity;
    c.price = o.price;
    return account.contracts.emplace_back(std::move(c));
}

}  // namespace

// Here p has to be an element of account.positions, since it is recognised by address. Shares held
// by open sales are charged to earlier positions of the same holder and code first: with 500 held
// and positions of 300 and 400 available, the first can sell none and the second 200.
std::int64_t sellable(const SimAccount& account, const SimPosition& p) {
    std::int64_t held = 0;
    for (const auto& o : account.orders) {
        if (o.gddm == p.gddm && o.code == p.code) {
            held += heldBy(o).shares;
        }
    }
    for (const auto& q : account.positions) {
        if (&q == &p) {
            break;
        }
        if (q.gddm == p.gddm && q.code == p.code) {
            held -= std::min(held, q.available);
        }
    }
    return p.available - std::min(held, p.available);
}

void bookFill(SimAccount& account, SimOrder& o, std::int64_t quantity, double price) {
    const double amount = price * static_cast<double>(quantity);
    // The average needs the old filled count, so it is computed before the count grows. 100 at 10
    // followed by 300 at 12 gives (1000 + 3600) / 400 = 11.5.
    o.fillPrice =
        (o.fillPrice * static_cast<double>(o.filled) + amount) / static_cast<double>(o.filled + quantity);
    o.filled += quantity;
    const OrderSide* side = sideOf(o.bsFlag);
    if (side != nullptr && (side->borrowed || side->trade == Trade::ShortSell)) {
        SimCreditContract& contract = contractOf(account, o);
        contract.filled += quantity;
        contract.amount += amount;
    }
    if (trades(o.bsFlag, Trade::Buy)) {
        if (!side->borrowed) {
            // Bought with the customer's own cash; a borrowed buy has gone into the contract above
            // instead.
            account.funds[o.zjzh][0] -= amount;
        }
        const auto held = std::find_if(
            account.positions.begin(), account.positions.end(),
            [&](const SimPosition& p) { return p.zjzh == o.zjzh && p.gddm == o.gddm && p.code == o.code; });
        if (held == account.positions.end()) {
            const auto holder = std::find_if(account.shareholders.begin(), account.shareholders.end(),
                                             [&](const SimShareholder& s) { return s.gddm == o.gddm; });
            account.positions.push_back({o.zjzh, o.gddm, o.code,
                                         holder != account.shareholders.end() ? holder->xwdm : "", quantity,
                                         0, price, o.name});
        } else {
            // The old quantity is kept because it weights the old cost in the new average. The
            // available count is not raised, so this fill adds nothing to what sellable() reports.
            const double before = static_cast<double>(held->quantity);
            held->quantity += quantity;
            held->cost = (held->cost * before + amount) / static_cast<double>(held->quantity);
        }
        return;
    }
    // A 卖券还款 pays the margin debt first; what is left is the customer's.
    const double repaid = o.bsFlag == 76 ? repayMargin(account, o.zjzh, amount) : 0;
    o.repaid += repaid;
    account.funds[o.zjzh][0] += amount - repaid;
    // A short sale brings in cash but takes no shares from any position.
    if (!trades(o.bsFlag, Trade::Sell)) {
        return;
    }
    std::int64_t left = quantity;
    for (auto& p : account.positions) {
        if (p.code == o.code && p.gddm == o.gddm && left > 0) {
            // One sale may draw on several positions in turn, from each no more than it has
            // available. Both counts fall together, so shares that were not available remain.
            const std::int64_t take = std::min(left, p.available);
            p.quantity -= take;
            p.available -= take;
            left -= take;
        }
    }
}

}  // namespace simbroker
