#pragma once
// Fills of the simulated back office's waiting orders, for tests.

#include <cstdint>
#include <string>

#include "tools/simbroker/BackOffice.h"

namespace simbroker {

struct BackOfficeFills {
    // Fills `quantity` more shares of an open order at `price`, as the market would: a buy pays (what
    // it held back of the cash is given back as its shares fill) and adds to the holding, a sell
    // takes the shares it held back and is paid, a short sale is paid. False, and nothing booked, for an
    // order that is not open, a quantity beyond what is left of it, or a price worse than its limit.
    static bool fill(BackOffice& office, const std::string& login, const std::string& number,
                     std::int64_t quantity, double price);
};

}  // namespace simbroker
