#pragma once
// The trade function of every name the function tree knows, and the broker's service entries. The
// tree is matched by name only: a node whose name is not here opens nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The trade panel's functions by number.
namespace tradefunc {
inline constexpr std::int32_t kOrderForm = 6101;
inline constexpr std::int32_t kQuery = 6102;
inline constexpr std::int32_t kBank = 6103;
inline constexpr std::int32_t kCancel = 6104;
inline constexpr std::int32_t kRefresh = 6105;
inline constexpr std::int32_t kPassword = 6107;
}  // namespace tradefunc

struct TradeFunction {
    std::string_view name;
    // The hub's trade type set before asking; none for -1.
    std::int32_t tradeType;
    std::int32_t typeID;
    std::int32_t pareOne;
    std::int32_t paraTwo;
};

// The first entry of that name, in table order.
std::optional<TradeFunction> tradeFunctionNamed(std::string_view name);
// The names that open (typeID, pareOne), in table order. The password change (6107) has one page
// whatever pareOne asks for, so any pareOne finds it.
std::vector<std::string_view> tradeFunctionNames(std::int32_t typeID, std::int32_t pareOne);

// The service entries that add the login account to their address as "khh".
bool serviceTakesAccount(std::string_view name);
// The address of a service: the broker's address, with "khh" set to the percent-encoded account for
// the entries that take it.
std::string serviceAddress(std::string_view name, const std::string& brokerAddress,
                           const std::string& account);
