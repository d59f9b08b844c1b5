/*
 * Maps the names of the function tree to the numbers that open a page, and back, and builds the
 * addresses of the service entries. Both lookups scan one constant table from the top, so the
 * order of its entries decides which comes first. The names they return are views of string
 * literals and stay valid for the whole run.
 */
#include "views/trade/TradeFunctionTable.h"

#include <array>
#include <vector>

#include "runtime/UrlBase64.h"

namespace {

// Marks entries that leave the hub's trade type alone; 0 would not do, since it is a real trade
// type here.
constexpr std::int32_t kNoType = -1;

// Names with leading blanks carry exactly four ordinary blanks: they are told apart from the same
// text without them.
constexpr std::array kFunctions = {
    TradeFunction{"买入", 0, 6101, 0, 1},
    TradeFunction{"卖出", 1, 6101, 1, 1},
    TradeFunction{"担保品买入", 0, 6101, 0, 1},
    TradeFunction{"担保品卖出", 1, 6101, 1, 1},
    TradeFunction{"融资买入", 2, 6101, 2, 1},
    TradeFunction{"融券卖出", 3, 6101, 3, 1},
    TradeFunction{"担保品划转", 8, 6101, 8, 1},
    TradeFunction{"担保品划转撤单", kNoType, 6104, 119, 1},
    TradeFunction{"卖券还款", 20, 6101, 20, 1},
    TradeFunction{"买券还券", 21, 6101, 21, 112},
    TradeFunction{"现金还款", 22, 6101, 22, 113},
    TradeFunction{"现券还券", 23, 6101, 23, 114},
    TradeFunction{"撤单", kNoType, 6104, 7, 1},
    TradeFunction{"资金股份", 0, 6102, 6, 1},
    TradeFunction{"当日委托", 0, 6104, 12, 1},
    TradeFunction{"当日成交", 0, 6102, 11, 1},
    TradeFunction{"历史委托", 0, 6102, 57, 1},
    TradeFunction{"历史成交", 0, 6102, 58, 1},
    TradeFunction{"成交汇总", 0, 6102, 59, 1},
    TradeFunction{"资金流水", 0, 6102, 60, 1},
    TradeFunction{"股东查询", 0, 6102, 2, 1},
    TradeFunction{"    信用资产查询", 9, 6102, 102, 1},
    TradeFunction{"    信用融资合约查询", 12, 6102, 103, 1},
    TradeFunction{"    信用融券合约查询", 13, 6102, 104, 1},
    TradeFunction{"    信用负债查询", 10, 6102, 105, 1},
    TradeFunction{"    信用上限查询", 11, 6102, 120, 1},
    TradeFunction{"    标的证券查询", 2, 6102, 106, 1},
    TradeFunction{"    担保品证券查询", 14, 6102, 107, 1},
    TradeFunction{"新股申购", 0, 6102, 122, 1},
    TradeFunction{"    待缴款查询", 0, 6102, 121, 1},
    TradeFunction{"配号查询", 0, 6102, 61, 1},
    TradeFunction{"中签查询", 0, 6102, 108, 1},
    TradeFunction{"    新股申购额度查询", 0, 6102, 100, 1},
    TradeFunction{"银证转账", 0, 6103, 14, 1},
    TradeFunction{"银行余额", 0, 6103, 50, 1},
    TradeFunction{"资金转账", 0, 6103, 115, 1},
    TradeFunction{"转账查询", 0, 6103, 15, 1},
    TradeFunction{"股东列表", 0, 6102, 2, 1},
    TradeFunction{"修改密码", kNoType, 6107, 2, 1},
};

}  // namespace

std::optional<TradeFunction> tradeFunctionNamed(std::string_view name) {
    for (const TradeFunction& f : kFunctions) {
        // An exact comparison, blanks included: a name listed with four leading blanks is not
        // found without them.
        if (f.name == name) {
            return f;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> tradeFunctionNames(std::int32_t typeID, std::int32_t pareOne) {
    std::vector<std::string_view> names;
    for (const TradeFunction& f : kFunctions) {
        // Several names may open the same page: 6101 with 0 gives "买入" and then "担保品买入", and 6102
        // with 2 gives "股东查询" and "股东列表". For 6107 pareOne is ignored, so 0 finds "修改密码" although
        // its entry holds 2. A pair not in the table gives an empty list.
        if (f.typeID == typeID && (f.pareOne == pareOne || typeID == tradefunc::kPassword)) {
            names.push_back(f.name);
        }
    }
    return names;
}

bool serviceTakesAccount(std::string_view name) {
    return name == "专家在线" || name == "我的投资顾问";
}

std::string serviceAddress(std::string_view name, const std::string& brokerAddress,
                           const std::string& account) {
    // An empty address stays empty even for an entry that takes the account, so the result is
    // never a bare query string.
    if (!serviceTakesAccount(name) || brokerAddress.empty()) {
        return brokerAddress;
    }
    // An address that already has a query gets "&khh=", one without gets "?khh=".
    const char joiner = brokerAddress.find('?') == std::string::npos ? '?' : '&';
    // Encoding keeps a reserved character in the account, such as '&', from being read as the
    // start of another parameter.
    return brokerAddress + joiner + "khh=" + url_encode_text(account);
}
