// The order form's rules as tables: the checks and the field each refocuses, units and quantities
// sent, price types by market, order flags, the warning and confirmation texts, the result texts by
// broker, the starting price of a quote and the steppers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "quote/EGetData.h"
#include "runtime/PriceTicks.h"
#include "views/trade/OrderFormRules.h"

namespace {

using namespace orderform;

// Baseline for the check table: a six-digit code of market 1 whose lookup succeeded, with a price,
// a quantity and an account. Fields not set here keep the defaults of OrderEntry. The first row of
// the table shows that this entry passes every check; without that, a later row could report the
// baseline's own fault instead of the one it introduces.
OrderEntry goodEntry() {
    OrderEntry e;
    e.code = "600000";
    e.lookup = Lookup::Found;
    e.market = 1;
    e.price = "10.00";
    e.quantity = "100";
    e.hasAccount = true;
    return e;
}

TEST(OrderFormChecks, FirstFailingCheckAndTheFieldItRefocuses) {
    const struct {
        const char* what;
        // A plain function pointer, so each row's lambda must capture nothing; one that captures
        // would not convert and would not compile.
        void (*change)(OrderEntry&);
        // nullopt means the order may go on. The number in a CheckFailure is the field to refocus:
        // 1 the code, 2 the price, 3 the quantity. A pending lookup gives 3, since the code itself
        // needs no retyping, while a missing shareholder account gives 1.
        std::optional<CheckFailure> expected;
    } cases[] = {
        {"all good", [](OrderEntry&) {}, std::nullopt},
        {"no code", [](OrderEntry& e) { e.code.clear(); }, CheckFailure{"请输入股票代码", 1}},
        {"four characters", [](OrderEntry& e) { e.code = "6000"; }, CheckFailure{"输入完整的股票代码", 1}},
        {"five characters", [](OrderEntry& e) { e.code = "60000"; }, CheckFailure{"输入完整的股票代码", 1}},
        {"not digits", [](OrderEntry& e) { e.code = "60000a"; }, CheckFailure{"输入完整的股票代码", 1}},
        {"lookup refused by the server", [](OrderEntry& e) { e.lookup = Lookup::NotFound; },
         CheckFailure{"证券代码不存在,请重新输入", 1}},
        {"an index", [](OrderEntry& e) { e.lookup = Lookup::Index; },
         CheckFailure{"该品种不能进行此操作", 1}},
        {"lookup not answered yet", [](OrderEntry& e) { e.lookup = Lookup::Pending; },
         CheckFailure{"正在查询证券信息,请稍候", 3}},
        {"lookup timed out", [](OrderEntry& e) { e.lookup = Lookup::TimedOut; },
         CheckFailure{"查询证券信息超时,请重新输入证券代码", 1}},
        {"lookup failed on the way", [](OrderEntry& e) { e.lookup = Lookup::Failed; },
         CheckFailure{"查询证券信息失败,请重新输入证券代码", 1}},
        {"code never looked up", [](OrderEntry& e) { e.lookup = Lookup::None; },
         CheckFailure{"查询证券信息失败,请重新输入证券代码", 1}},
        {"code before its lookup",
         [](OrderEntry& e) {
             // Two faults at once: five characters and a pending lookup. The length check has to
             // win, so the answer refocuses the code (1) and not the quantity (3), which the
             // pending lookup alone would give.
             e.code = "60000";
             e.lookup = Lookup::Pending;
         },
         CheckFailure{"输入完整的股票代码", 1}},
        {"price type past Shanghai's three", [](OrderEntry& e) { e.priceTypeIndex = 3; },
         CheckFailure{"请选择报价方式", 1}},
        {"price type 5 of Shenzhen",
         [](OrderEntry& e) {
             // Market 0 offers six price types, so index 5 is its last valid one, whereas index 3
             // already lies past the end in market 1. The range of the index therefore depends on
             // the market of the entry.
             e.market = 0;
             e.priceTypeIndex = 5;
             e.marketPrice = true;
         },
         std::nullopt},
        {"negative price type", [](OrderEntry& e) { e.priceTypeIndex = -1; },
         CheckFailure{"请选择报价方式", 1}},
        {"no price", [](OrderEntry& e) { e.price.clear(); }, CheckFailure{"请输入委托价格", 2}},
        {"price 0.0001", [](OrderEntry& e) { e.price = "0.0001"; }, CheckFailure{"请输入委托价格", 2}},
        {"price 0.0002", [](OrderEntry& e) { e.price = "0.0002"; }, std::nullopt},
        {"market price needs none",
         [](OrderEntry& e) {
             // With a market price the empty price must not be refused. Index 1 is valid in market
             // 1, so the price type check passes too. For limit orders the price counts as missing
             // at 0.0001 and as present at 0.0002, so the test is against a small threshold and
             // not against exact zero.
             e.price.clear();
             e.marketPrice = true;
             e.priceTypeIndex = 1;
         },
         std::nullopt},
        {"no quantity", [](OrderEntry& e) { e.quantity.clear(); }, CheckFailure{"请输入委托数量", 3}},
        {"quantity 0", [](OrderEntry& e) { e.quantity = "0"; }, CheckFailure{"请输入委托数量", 3}},
        {"lots past 32 bits",
         [](OrderEntry& e) {
             // The range is checked on the quantity sent, not on the digits typed: 999999999 lots
             // become 9999999990, past the 32-bit maximum of 2147483647. The next row sends the
             // same digits as shares, which fit unchanged.
             e.quantity = "999999999";
             e.unit = kLots;
         },
         CheckFailure{"委托数量超出范围,请重新输入", 3}},
        {"shares of nine digits", [](OrderEntry& e) { e.quantity = "999999999"; }, std::nullopt},
        {"no account", [](OrderEntry& e) { e.hasAccount = false; }, CheckFailure{"请选择对应的股东!", 1}},
        {"code before price",
         [](OrderEntry& e) {
             // Both the code and the price are wrong here. Only the first failure is returned, so
             // this row pins the code check ahead of the price check.
             e.code = "6";
             e.price.clear();
         },
         CheckFailure{"输入完整的股票代码", 1}},
    };
    // Each row starts from a new baseline, so a change made for one case cannot leak into the
    // next.
    for (const auto& c : cases) {
        OrderEntry e = goodEntry();
        c.change(e);
        EXPECT_EQ(checkOrder(e), c.expected) << c.what;
    }
}

TEST(OrderFormUnits, UnitsByBondFlagMarketAndSetting) {
    const struct {
        bool bond;
        // sz is the setting for market 0 and sh the one for market 1; the other is ignored. A bond
        // is counted in lots where its market's setting is 1 and in bond units where it is 0.
        // Without the bond flag the unit is shares, whatever the setting.
        int market, sz, sh;
        int unit;
        const char* name;
        const char* confirmation;
        const char* typed;
        // nullopt marks a quantity that does not fit the request. One lot is sent as ten:
        // 214748364 lots give 2147483640, just inside the 32-bit maximum of 2147483647, and one
        // lot more gives 2147483650, which is outside it. Shares and bond units are sent as typed.
        std::optional<std::int32_t> sent;
    } cases[] = {
        {false, 0, 1, 1, kShares, "股", "股", "300", 300},
        {true, 0, 1, 0, kLots, "手", "手", "3", 30},
        {true, 0, 0, 1, kBondUnits, "张", "张", "3", 3},
        {true, 1, 0, 1, kLots, "手", "手", "214748364", 2147483640},
        {true, 1, 0, 1, kLots, "手", "手", "214748365", std::nullopt},
        {true, 1, 1, 0, kBondUnits, "张", "张", "007", 7},
        // Neither market: shares, but the confirmation still names a bond's lot.
        {true, 2, 1, 1, kShares, "股", "手", "100", 100},
    };
    for (const auto& c : cases) {
        // The computed unit, not the expected one, feeds the name, the confirmation and the
        // quantity below, so a wrong unit shows up in several failures of the same row.
        const int unit = unitOf(c.bond, c.market, c.sz, c.sh);
        EXPECT_EQ(unit, c.unit) << c.market << c.bond;
        EXPECT_STREQ(unitName(unit), c.name);
        EXPECT_STREQ(confirmationUnit(c.bond, unit), c.confirmation);
        EXPECT_EQ(quantityToSend(c.typed, unit), c.sent) << c.typed;
    }
    EXPECT_EQ(normalizeQuantity("007"), "7");
    // Zero normalizes to an empty text, so a quantity of 0 and no quantity at all look alike to
    // whoever reads the result.
    EXPECT_EQ(normalizeQuantity("0"), "");
    EXPECT_EQ(normalizeQuantity(""), "");
}

TEST(OrderFormPriceTypes, ListsAndCodesByMarket) {
    // Collects the names in list order. The order matters as much as the words: the position in
    // this list is the index that the price type check and orderTypeCode work with.
    const auto names = [](int market) {
        std::vector<std::string> out;
        for (const auto& t : priceTypes(market)) {
            out.emplace_back(t.name);
        }
        return out;
    };
    EXPECT_EQ(names(0), (std::vector<std::string>{"限价委托", "对方最优价格", "本方最优价格",
                                                  "即时成交剩余撤销", "五档即成剩撤", "全额成交或撤销"}));
    EXPECT_EQ(names(1), (std::vector<std::string>{"限价委托", "五档即成剩撤", "五档即成转限价"}));
    EXPECT_TRUE(names(-1).empty());
    const struct {
        // The code sent is not always the list position: in market 1, positions 1 and 2 are sent
        // as 4 and 6. A position past the list, or an unknown market, gives 0, the same as a limit
        // order, so 0 does not prove that the index was valid; checkOrder has to refuse a bad
        // index beforehand.
        int market, index, code;
    } codes[] = {{0, 0, 0}, {0, 3, 3}, {0, 5, 5}, {1, 1, 4}, {1, 2, 6}, {1, 3, 0}, {-1, 1, 0}};
    for (const auto& c : codes) {
        EXPECT_EQ(orderTypeCode(c.market, c.index), c.code) << c.market << "/" << c.index;
    }
}

TEST(OrderFormFlags, StockAndMarginFlags) {
    EXPECT_EQ(stockOrderFlag(0, false), 0);
    EXPECT_EQ(stockOrderFlag(0, true), 67);
    EXPECT_EQ(stockOrderFlag(1, false), 1);
    EXPECT_EQ(stockOrderFlag(1, true), 68);
    // Kind 3, a short sale, takes the sell side's flag.
    EXPECT_EQ(stockOrderFlag(3, false), 1);
    const struct {
        int tradeType;
        std::optional<int> flag;
        // A missing flag does not by itself mean that the kind is refused. Trade types 21 and 23
        // have no flag and cannot be ordered, but 22, the cash repayment, has none and is still
        // allowed.
        bool orderable;
    } margin[] = {{0, 0, true},
                  {1, 1, true},
                  {2, 69, true},
                  {3, 70, true},
                  {8, 74, true},
                  {20, 76, true},
                  {21, std::nullopt, false},
                  {23, std::nullopt, false},
                  {22, std::nullopt, true}};
    for (const auto& m : margin) {
        EXPECT_EQ(marginOrderFlag(m.tradeType), m.flag) << m.tradeType;
        EXPECT_EQ(kindCanBeOrdered(m.tradeType), m.orderable) << m.tradeType;
    }
}

TEST(OrderFormCaptions, CaptionsBySideAndCode) {
    const struct {
        int kind;
        CodeKind code;
        int tradeType;
        // The wording follows the side and the kind of code together: kinds 0, 2 and 21 read as
        // the buying side, 1, 3 and 20 as the selling side, and a repo or pledge code replaces the
        // verbs of its side. The closing flag is true in the rows of the first group and false in
        // those of the second.
        Captions expected;
    } cases[] = {
        {0, CodeKind::Ordinary, 0, {"买入价格:", "最大可买:", "买入数量:", "买入下单", true}},
        {0, CodeKind::Repo, 0, {"融资价格:", "最大可融:", "融资数量:", "融资下单", true}},
        {2, CodeKind::Pledge, 0, {"出库价格:", "最大可出:", "出库数量:", "出库下单", true}},
        {2, CodeKind::Ordinary, 2, {"买入价格:", "最大可融:", "买入数量:", "买入下单", true}},
        {1, CodeKind::Ordinary, 1, {"卖出价格:", "最大可卖:", "卖出数量:", "卖出下单", false}},
        {3, CodeKind::Repo, 3, {"融券价格:", "最大可融:", "融券数量:", "融券下单", false}},
        {20, CodeKind::Pledge, 20, {"入库价格:", "最大可入:", "入库数量:", "入库下单", false}},
        // A buy to return buys, before and after its code is looked up.
        {21, CodeKind::Ordinary, 21, {"买入价格:", "最大可买:", "买入数量:", "买入下单", true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(captionsFor(c.kind, c.code, c.tradeType), c.expected) << c.kind;
    }
}

TEST(OrderFormConfirmation, WarningLines) {
    const struct {
        int kind;
        CodeKind code;
        bool marketPrice;
        double price;
        std::int64_t quantity, maximum;
        // Both comparisons are strict: a quantity of 100 against a maximum of 100 is silent, 200
        // against 100 is warned. Price and quantity parts are joined by a comma before one shared
        // ending, and with no part the whole line is empty. Pledge codes get no price part, even
        // at 11.5 or 8, outside the limits of 9 and 11.
        const char* expected;
    } cases[] = {
        {0, CodeKind::Ordinary, false, 11.5, 200, 100,
         "买入价格高于涨停价,买入数量大于最大可买,交易可能不会成功!"},
        {0, CodeKind::Ordinary, false, 8.5, 100, 100, "买入价格低于跌停价,交易可能不会成功!"},
        {0, CodeKind::Ordinary, true, 11.5, 100, 100, ""},
        {0, CodeKind::Ordinary, false, 10, 100, 100, ""},
        {1, CodeKind::Ordinary, false, 10, 300, 200, "卖出数量大于最大可卖,交易可能不会成功!"},
        {0, CodeKind::Repo, false, 11.5, 100, 100, "融资价格高于涨停价,交易可能不会成功!"},
        {1, CodeKind::Repo, false, 10, 300, 200, "融券数量大于最大可融,交易可能不会成功!"},
        {0, CodeKind::Pledge, false, 11.5, 300, 200, "出库数量大于最大可出,交易可能不会成功!"},
        {1, CodeKind::Pledge, false, 8, 300, 200, "入库数量大于最大可入,交易可能不会成功!"},
        // A margin buy buys, against its margin maximum; a short sale sells against the maximum the
        // broker lends, which the form asks for it.
        {2, CodeKind::Ordinary, false, 11.5, 300, 200,
         "买入价格高于涨停价,买入数量大于最大可融,交易可能不会成功!"},
        {2, CodeKind::Ordinary, false, 10, 100, 200, ""},
        {3, CodeKind::Ordinary, false, 11.5, 300, 200,
         "卖出价格高于涨停价,卖出数量大于最大可卖,交易可能不会成功!"},
        {3, CodeKind::Ordinary, false, 10, 100, 200, ""},
        {3, CodeKind::Repo, false, 10, 300, 200, "融券数量大于最大可融,交易可能不会成功!"},
    };
    for (const auto& c : cases) {
        WarningInput in;
        in.kind = c.kind;
        in.code = c.code;
        in.marketPrice = c.marketPrice;
        in.price = c.price;
        in.limitUp = 11;
        in.limitDown = 9;
        in.quantity = c.quantity;
        in.maximum = c.maximum;
        EXPECT_EQ(warningLine(in), c.expected) << c.kind << " " << c.price;
    }
}

// Closes at the edges of the rounding, two and three decimals, the 10 % and 5 % rules and ST names,
// through the limits as the form takes them (limits and one tick beyond from Python's decimal
// module, rounding half up): the limit itself passes without a word, one tick beyond is warned.
TEST(OrderFormConfirmation, TheLimitPassesAndOneTickBeyondIsWarned) {
    const struct {
        const char *name, *code;
        int market;
        const char* close;
        int decimals;
        // Each limit is rounded half up on its own. For a close of 10.25 the products are 11.275
        // and 9.225, giving 11.28 and 9.23; rounding the tenth to 1.03 first and subtracting it
        // would give 9.22. The 5 % rule also applies to 400001, whose name has no ST: 1.005 gives
        // 1.05525, so 1.055.
        const char *up, *down, *aboveUp, *belowDown;
    } cases[] = {
        {"浦发银行", "600000", 1, "10.26", 2, "11.29", "9.23", "11.30", "9.22"},
        {"平安银行", "000001", 0, "10.25", 2, "11.28", "9.23", "11.29", "9.22"},
        {"万科A", "000002", 0, "10.05", 2, "11.06", "9.05", "11.07", "9.04"},
        {"创业", "300001", 0, "20.13", 2, "22.14", "18.12", "22.15", "18.11"},
        {"贵州茅台", "600519", 1, "1799.99", 2, "1979.99", "1619.99", "1980.00", "1619.98"},
        {"低价", "600010", 1, "0.99", 2, "1.09", "0.89", "1.10", "0.88"},
        {"ST中天", "000540", 0, "3.33", 2, "3.50", "3.16", "3.51", "3.15"},
        {"*ST大集", "000559", 0, "1.99", 2, "2.09", "1.89", "2.10", "1.88"},
        {"S佳通", "600182", 1, "7.77", 2, "8.16", "7.38", "8.17", "7.37"},
        {"上证50ETF", "510050", 1, "2.345", 3, "2.580", "2.111", "2.581", "2.110"},
        {"三板", "400001", 0, "1.005", 3, "1.055", "0.955", "1.056", "0.954"},
        {"ST三板", "400002", 0, "0.735", 3, "0.772", "0.698", "0.773", "0.697"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::int64_t close = price_ticks::fromText(c.close, c.decimals).value();
        WarningInput in;
        in.decimals = c.decimals;
        const std::int64_t up = EGetData::GetTPPrice(c.name, c.code, c.market, close, true);
        const std::int64_t down = EGetData::GetTPPrice(c.name, c.code, c.market, close, false);
        EXPECT_EQ(price_ticks::toText(up, c.decimals), c.up);
        EXPECT_EQ(price_ticks::toText(down, c.decimals), c.down);
        // The limits reach the warning as doubles, while the tested prices are parsed from text.
        // The two must compare as equal at the limit, or an order exactly at the limit would be
        // warned.
        in.limitUp = price_ticks::toValue(up, c.decimals);
        in.limitDown = price_ticks::toValue(down, c.decimals);
        // Changes only the price of the shared input; the limits set above stay in place for all
        // four calls.
        const auto warning = [&](const char* price) {
            in.price = std::strtod(price, nullptr);
            return warningLine(in);
        };
        EXPECT_EQ(warning(c.up), "");
        EXPECT_EQ(warning(c.down), "");
        EXPECT_EQ(warning(c.aboveUp), "买入价格高于涨停价,交易可能不会成功!");
        EXPECT_EQ(warning(c.belowDown), "买入价格低于跌停价,交易可能不会成功!");
    }
}

TEST(OrderFormConfirmation, NoPriceWarningWhileTheLimitsAreNotKnown) {
    // Pressed after the code's lookup but before its first quote: the limits are still 0.
    for (const double price : {0.5, 10.0, 1000.0}) {
        WarningInput in;
        in.price = price;
        // Equal to the maximum, so no quantity warning can hide what is tested. A limit of 0 taken
        // literally would make each of these prices exceed the upper limit.
        in.quantity = 100;
        in.maximum = 100;
        EXPECT_EQ(warningLine(in), "") << price;
    }
}

TEST(OrderFormConfirmation, NoQuantityWarningWhileTheMaximumIsNotKnown) {
    // Pressed before the maximum's answer: the price warning stands alone.
    const struct {
        int kind;
        double price;
        const char* expected;
    } cases[] = {
        {0, 10, ""},
        {1, 10, ""},
        {2, 10, ""},
        {0, 11.5, "买入价格高于涨停价,交易可能不会成功!"},
        {1, 8.5, "卖出价格低于跌停价,交易可能不会成功!"},
    };
    for (const auto& c : cases) {
        WarningInput in;
        in.kind = c.kind;
        in.price = c.price;
        in.limitUp = 11;
        in.limitDown = 9;
        // Large enough to be far over an ordinary maximum. The maximum itself stays at its
        // default, so the silence comes from its being unset and not from a small quantity.
        in.quantity = 99999900;
        EXPECT_EQ(warningLine(in), c.expected) << c.kind << " " << c.price;
    }
}

TEST(OrderFormConfirmation, TextsOfLimitMarketAndTransferOrders) {
    Confirmation c;
    c.kind = confirmationKind(false, 0, "买入");
    c.code = "600000";
    c.name = "浦发银行";
    c.price = "10.50";
    c.quantity = "200";
    c.unit = "股";
    c.account = "沪A A100000001";
    EXPECT_EQ(confirmationText(c),
              "请确认以下信息:\r\r操作类别:   买入\r股票代码:   600000 浦发银行\r报价方式:   限价委托\r"
              "委托价格:   10.50\r委托数量:   200股\r股东代码:   沪A A100000001\r\r"
              "(如果股东代码有误，请选择正确的股东代码.)");
    // The same object is changed step by step, so earlier values remain. The price is still 10.50,
    // but a market order leaves out the price line and names its price type instead; the warning
    // follows after an empty line.
    c.marketPrice = true;
    c.priceTypeName = "五档即成剩撤";
    c.warning = "买入数量大于最大可买,交易可能不会成功!";
    EXPECT_EQ(confirmationText(c),
              "请确认以下信息:\r\r操作类别:   买入\r股票代码:   600000 浦发银行\r报价方式:   五档即成剩撤\r"
              "委托数量:   200股\r股东代码:   沪A A100000001\r\r(如果股东代码有误，请选择正确的股东代码.)\r\r"
              "买入数量大于最大可买,交易可能不会成功!");
    c.marketPrice = false;
    c.transfer = true;
    c.kind = confirmationKind(true, 8, "卖出");
    c.account = "0600000001";
    // Without this the warning of the previous step would be appended to the transfer's text as
    // well. A transfer shows neither price type nor price, although both fields are still filled.
    c.warning.clear();
    EXPECT_EQ(confirmationText(c),
              "请确认以下信息:\r\r操作类别:   担保品划转\r股票代码:   600000 浦发银行\r委托数量:   200股\r"
              "股东代码:   0600000001\r\r(如果股东代码有误，请选择正确的股东代码.)");
    EXPECT_EQ(cashRepaymentConfirmationText("100.00"),
              "请确认以下信息:\r\r操作类别:   现金还款\r还款金额:   100.00 元");
    // Trade type 5 has no wording of its own here, so the word passed in is kept; types 8 and 20
    // replace it.
    EXPECT_EQ(confirmationKind(true, 5, "买入"), "买入");
    EXPECT_EQ(confirmationKind(true, 20, "卖出"), "卖券还款");
}

TEST(OrderFormResults, TextsByOutcomeAndBroker) {
    const struct {
        OrderOutcome outcome;
        // For an accepted order a message from the broker replaces the whole standard text,
        // contract number included, even for broker 16 with its own wording.
        const char* message;
        int broker;
        bool cash;
        const char* expected;
    } cases[] = {
        {OrderOutcome::Accepted, "", 0, false, "委托已提交,合同号是100001"},
        {OrderOutcome::Accepted, "", 16, false, "您的申请已提交,合同号是100001"},
        {OrderOutcome::Accepted, "", 16, true, "委托已提交,合同号是100001"},
        {OrderOutcome::Accepted, "委托已成交", 16, false, "委托已成交"},
        // A refusal reads as a failure for every broker.
        {OrderOutcome::Refused, "", 0, false, "委托失败,证券系统返回的原因:\r可用资金不足"},
        {OrderOutcome::Refused, "", 40, false, "委托失败,证券系统返回的原因:\r可用资金不足"},
        {OrderOutcome::Refused, "", 16, false, "您的申请处理失败,原因是:\r可用资金不足"},
        {OrderOutcome::Unknown, "", 0, false,
         "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!"},
        {OrderOutcome::Unknown, "", 16, false,
         "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!"},
        // A repayment is no order.
        {OrderOutcome::Refused, "", 0, true, "还款失败,证券系统返回的原因:\r可用资金不足"},
        {OrderOutcome::Refused, "", 40, true, "还款失败,证券系统返回的原因:\r可用资金不足"},
        {OrderOutcome::Unknown, "", 0, true,
         "还款结果未知(未收到证券系统的应答),请查询资金流水,确认后再决定是否重新还款!"},
    };
    for (const auto& c : cases) {
        // Every row carries both a contract number and a reason, whatever its outcome. Only the
        // outcome decides which is shown, and an unknown result must show neither.
        OrderResult r{c.outcome, c.message, "100001", "可用资金不足"};
        EXPECT_EQ(orderResultText(r, c.broker, c.cash), c.expected) << c.broker;
    }
    EXPECT_EQ(orderResultText({OrderOutcome::Refused, "", "", ""}, 0, false),
              "委托失败,证券系统返回的原因:\r未知原因");
}

TEST(OrderFormQuote, StartingPriceFallbacks) {
    const struct {
        int kind;
        // A buy tries the ask and then the bid, a sell the bid and then the ask; both fall back to
        // the last price and then to the close. Empty texts and tiny values count as no price:
        // with ask 0 and bid 0.005 the result is the last price, 9.99. The close is returned even
        // when it is 0.00.
        const char *ask, *bid, *last, *close, *expected;
    } cases[] = {
        {0, "10.01", "10.00", "9.99", "9.80", "10.01"},
        {1, "10.01", "10.00", "9.99", "9.80", "10.00"},
        // Limit-up: no sellers, the buy takes the best bid.
        {0, "0.00", "11.00", "10.99", "10.00", "11.00"},
        {1, "10.01", "0.00", "9.99", "9.80", "10.01"},
        {0, "0", "0.005", "9.99", "9.80", "9.99"},
        {0, "0", "0", "0", "9.80", "9.80"},
        {0, "", "", "", "0.00", "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startingPrice(c.kind, c.ask, c.bid, c.last, c.close), c.expected)
            << c.kind << c.ask << c.bid;
    }
}

TEST(OrderFormSteppers, ArrowsStepByUnitWithinTheMaximum) {
    const struct {
        const char* quantity;
        int direction, unit;
        // The maximum caps upward steps only when it is positive; empty or "0" means no cap. A
        // step is 100 shares, 1 lot or 10 bond units, so 250 shares would become 350 and stop at
        // the maximum of 260. Steps down end at 0.
        const char* maximum;
        const char* expected;
    } cases[] = {
        {"", 1, kShares, "", "100"},       {"300", 1, kShares, "300", "300"}, {"300", 1, kShares, "0", "400"},
        {"0", -1, kShares, "", "0"},       {"5", 1, kLots, "", "6"},          {"5", 1, kBondUnits, "", "15"},
        {"250", 1, kShares, "260", "260"}, {"100", -1, kShares, "50", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steppedQuantity(c.quantity, c.direction, c.unit, c.maximum), c.expected)
            << c.quantity << " " << c.direction;
    }
    // The last argument is the number of decimals, and one step is one unit of the last decimal:
    // 0.01 with two, 0.001 with three. The price does not go below zero.
    EXPECT_EQ(steppedPrice("10.00", 1, 2), "10.01");
    EXPECT_EQ(steppedPrice("10.000", -1, 3), "9.999");
    EXPECT_EQ(steppedPrice("0.00", -1, 2), "0.00");
    EXPECT_EQ(steppedAmount("0.01", -1), "0.00");
    EXPECT_EQ(steppedAmount("99.99", 1), "100.00");
    EXPECT_EQ(cutDecimals("10.1234", 2), "10.12");
    EXPECT_EQ(cutDecimals("10.1234", 3), "10.123");
    // Texts with fewer decimals than allowed come back unchanged, without padding, so a price that
    // is still being typed is not altered.
    EXPECT_EQ(cutDecimals("10.1", 2), "10.1");
    EXPECT_EQ(cutDecimals("10", 2), "10");
}

}  // namespace
