/*
 * Checks a requested fill against one order of one login, all under the office's mutex, and passes
 * it to bookFill only when every test holds.
 */
#include "tests/support/BackOfficeFills.h"

#include <algorithm>
#include <mutex>

#include "tools/simbroker/OrderSides.h"

namespace simbroker {

bool BackOfficeFills::fill(BackOffice& office, const std::string& login, const std::string& number,
                           std::int64_t quantity, double price) {
    // Held until bookFill returns, so no other holder of this mutex can change the order between
    // the checks and the booking.
    std::lock_guard lock(office.mutex_);
    const auto it = office.accounts_.find(login);
    if (it == office.accounts_.end()) {
        return false;
    }
    SimAccount& account = it->second;
    const auto o = std::find_if(account.orders.begin(), account.orders.end(),
                                [&](const SimOrder& order) { return order.number == number; });
    // The end test must come first, since the later ones dereference o. With 60 of 100 filled, 40
    // passes and 41 fails; at a limit of 10, a buy at 10.5 fails, as does a non-buy at 9.5.
    if (o == account.orders.end() || !orderOpen(*o) || o->code.empty() || trades(o->bsFlag, Trade::AtOnce) ||
        sideOf(o->bsFlag) == nullptr || quantity <= 0 || quantity > o->quantity - o->filled || price <= 0 ||
        (trades(o->bsFlag, Trade::Buy) ? price > o->price : price < o->price)) {
        return false;
    }
    bookFill(account, *o, quantity, price);
    return true;
}

}  // namespace simbroker
