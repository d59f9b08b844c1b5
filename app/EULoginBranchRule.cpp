/*
 * Turns the chosen branch, or failing that the leading digits of the account, into a branch
 * number. The account is rewritten before its length and prefix are tested, so the order of the
 * steps in virtualBranchId matters.
 */
#include "app/EULoginBranchRule.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace {

// The brokers whose accounts follow rules of their own.
constexpr std::int16_t kBrokerWithPlainBranch = 18;
const char* const kPlainBranchName = "普通交易";

}  // namespace

std::int32_t leadingNumber(std::string_view text) {
    std::int32_t value = 0;
    // Parsing stops at the first non-digit, so "0012ab" gives 12, but a leading blank gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

std::int32_t virtualBranchId(const BranchRuleInput& input, std::string& account) {
    const bool broker18 = input.broker == kBrokerWithPlainBranch;
    const std::vector<YybRange> none;
    const std::vector<YybRange>& ranges = input.map && input.map->yybrange() ? *input.map->yybrange() : none;
    const auto n = static_cast<std::int32_t>(ranges.size());
    const bool plainBranch = broker18 && input.branch && input.branch->yybname() == kPlainBranchName;

    // With branch id "0012", account "12345" becomes "001200012345"; the limit of seven keeps the
    // subtraction from wrapping.
    if (account.size() <= 7 && input.accountType == 8 && input.branch) {
        // Joined directly: nothing from the configuration ever becomes a format.
        account = input.branch->yybid().value_or("") + std::string(8 - account.size(), '0') + account;
    }
    if (input.branch) {
        // A chosen branch settles the number here, except broker 18's plain branch when the map
        // has ranges.
        if (!(n > 0 && input.map && plainBranch)) {
            return leadingNumber(input.branch->yybid().value_or(""));
        }
    } else if (!input.map || n == 0) {
        return 0;
    }
    if (broker18 && account.size() == 7) {
        account = "0" + account;
    }
    const std::int32_t headlen = input.map ? input.map->headlen() : 0;
    std::int32_t prefix = 0;
    if (headlen > 0 && account.size() > static_cast<std::size_t>(headlen)) {
        prefix = leadingNumber(std::string_view(account).substr(0, static_cast<std::size_t>(headlen)));
    }
    // Too short an account gets the number after the entry count: 5 for four entries. The clamp
    // stops a negative length from turning into a huge unsigned one.
    if (broker18 && input.map &&
        account.size() < static_cast<std::size_t>(std::max(input.map->maxaccountlen(), 0))) {
        return n + 1;
    }
    for (const YybRange& entry : ranges) {
        const int pairs = std::min(entry.nRealNum(), YybRange::kMaxRanges);
        for (int i = 0; i < pairs; ++i) {
            // Both ends are inclusive and the first matching entry wins.
            if (entry.GetStartRange(i) <= prefix && prefix <= entry.GetEndRange(i)) {
                return entry.id();
            }
        }
    }
    return 0;
}
