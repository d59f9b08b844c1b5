#pragma once
// The branch number that a trade login sends, found from the chosen branch, the broker's branch map
// and the account. A few brokers number their customers per branch and want the account written out
// in full; the rule may therefore rewrite the account that the user typed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/BrokerRecords.h"

struct BranchRuleInput {
    std::int16_t broker = 0;
    // The chosen login mode's account type, 9 without one.
    std::int32_t accountType = 9;
    std::optional<Yybs> branch;
    std::optional<Vyyb> map;
};

// The branch number, 0 when none is found; `account` may be rewritten: a short fund account of a
// chosen branch becomes the branch id, zeros up to eight digits and the account; a broker-18
// account of seven characters gets a leading "0".
std::int32_t virtualBranchId(const BranchRuleInput& input, std::string& account);

// The number that the leading digits of the text form; 0 without any or when it does not fit.
std::int32_t leadingNumber(std::string_view text);
