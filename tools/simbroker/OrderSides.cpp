#include "tools/simbroker/OrderSides.h"

#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

constexpr OrderSide kSides[] = {
    {0, "买入", Trade::Buy},           {1, "卖出", Trade::Sell},        {67, "买入", Trade::Buy, true},
    {68, "卖出", Trade::Sell, true},   {69, "融资买入", Trade::Buy},    {70, "融券卖出", Trade::ShortSell},
    {74, "担保品划转", Trade::AtOnce}, {75, "现金还款", Trade::AtOnce}, {76, "卖券还款", Trade::Sell},
};

}  // namespace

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

Holds heldBy(const SimOrder& o) {
    if (!orderOpen(o)) {
        return {};
    }
    const std::int64_t left = o.quantity - o.filled;
    if (trades(o.bsFlag, Trade::Buy)) {
        return {o.price * static_cast<double>(left), 0};
    }
    if (trades(o.bsFlag, Trade::Sell)) {
        return {0, left};
    }
    return {};
}

double fundsChange(const SimOrder& o) {
    const double fills = o.fillPrice * static_cast<double>(o.filled);
    const OrderSide* side = sideOf(o.bsFlag);
    if (side == nullptr) {
        return 0;
    }
    switch (side->trade) {
        case Trade::Buy:
            return -fills;
        case Trade::Sell:
        case Trade::ShortSell:
            return fills;
        case Trade::AtOnce:
            return o.bsFlag == 75 ? -o.price : 0;
    }
    return 0;
}

double heldBack(const SimAccount& account, const std::string& zjzh) {
    double held = 0;
    for (const auto& o : account.orders) {
        if (o.zjzh == zjzh) {
            held += heldBy(o).cash;
        }
    }
    return std::round(held * 100) / 100;
}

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
    o.fillPrice =
        (o.fillPrice * static_cast<double>(o.filled) + amount) / static_cast<double>(o.filled + quantity);
    o.filled += quantity;
    if (trades(o.bsFlag, Trade::Buy)) {
        account.funds[o.zjzh][0] -= amount;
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
            const double before = static_cast<double>(held->quantity);
            held->quantity += quantity;
            held->cost = (held->cost * before + amount) / static_cast<double>(held->quantity);
        }
        return;
    }
    account.funds[o.zjzh][0] += amount;
    if (!trades(o.bsFlag, Trade::Sell)) {
        return;
    }
    std::int64_t left = quantity;
    for (auto& p : account.positions) {
        if (p.code == o.code && p.gddm == o.gddm && left > 0) {
            const std::int64_t take = std::min(left, p.available);
            p.quantity -= take;
            p.available -= take;
            left -= take;
        }
    }
}

}  // namespace simbroker
