#include "tools/simbroker/BackOffice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "runtime/PriceTicks.h"
#include "tools/simbroker/ExchangeRules.h"
#include "tools/simbroker/OrderSides.h"

namespace simbroker {

namespace {

const std::string* findField(const TradeRequestRecord& request, const std::string& key) {
    for (const auto& [k, v] : request.fields) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

std::string get(const TradeRequestRecord& request, const std::string& key) {
    const std::string* value = findField(request, key);
    return value != nullptr ? *value : std::string();
}

bool has(const TradeRequestRecord& request, const std::string& key) {
    return findField(request, key) != nullptr;
}

std::int64_t integer(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::string money(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Money moves in whole cents.
constexpr const char* kCentsOnly = "金额最多只能有两位小数";

std::string refusal(int number, const std::string& text) {
    return "F|" + std::to_string(number) + "|" + text + "|";
}

// A reply table: "0|rows|", the header of id|title|type triples, one line per row. The reader drops
// the last triple of the header, so a spare one closes it.
struct Table {
    std::vector<std::pair<int, std::string>> columns;
    std::vector<std::vector<std::string>> rows;

    std::string text() const {
        std::string out = "0|" + std::to_string(rows.size()) + "|\r\n";
        for (const auto& [id, title] : columns) {
            out += "F" + std::to_string(id) + "|" + title + "|0|";
        }
        out += "F0|-|0|\r\n";
        for (const auto& row : rows) {
            for (const auto& cell : row) {
                out += cell + "|";
            }
            out += "\r\n";
        }
        return out;
    }
};

Table message(const std::string& text, std::vector<std::pair<int, std::string>> extra = {}) {
    Table table;
    table.columns.emplace_back(149, "返回信息");
    std::vector<std::string> row = {text};
    for (auto& [id, value] : extra) {
        table.columns.emplace_back(id, "");
        row.push_back(std::move(value));
    }
    table.rows.push_back(std::move(row));
    return table;
}

// The codes the market lists: six digits, not of the third board (4, 8) nor a subscription code (7).
bool listedCode(const std::string& code) {
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           code[0] != '4' && code[0] != '7' && code[0] != '8';
}

// What the margin account may borrow to sell short, and to buy on margin, in yuan.
constexpr double kShortSaleQuota = 200000.0;
constexpr double kMarginQuota = 500000.0;

bool creditMode(const std::string& mode) {
    return mode == "6" || mode == "N" || mode == "'N'" || mode == "7";
}

SimAccount makeNormalAccount() {
    SimAccount a;
    a.login = "880012";
    a.password = "123456";
    a.name = "张三";
    a.fundAccounts = {"880012", "880013"};
    // The client takes the fund account of the last row as the current one.
    a.shareholders = {
        {"0100000002", "张三", 0, "880013", "077012", ""},
        {"0100000001", "张三", 0, "880012", "077011", ""},
        {"A100000001", "张三", 1, "880012", "12345", ""},
    };
    a.banks = {
        {"B03", "工商银行", "6222000000000001", 0, "880012", "1111"},
        {"B05", "招商银行", "6225000000000002", 1, "880012", "2222", 0, 3, 1},
        // The second fund account's own link: the fund accounts offered for transfers between them
        // are those of the links.
        {"B08", "建设银行", "6227000000000003", 0, "880013", "3333"},
    };
    a.funds["880012"] = {100000.0, 5000.0, 8000.0};
    a.funds["880013"] = {20000.0, 0.0, 0.0};
    return a;
}

SimAccount makeCreditAccount() {
    SimAccount a;
    a.login = "990001";
    a.password = "654321";
    a.name = "李四";
    a.credit = true;
    a.wtfs = "7";
    a.fundAccounts = {"990001"};
    a.shareholders = {
        {"0200000001", "李四", 0, "990001", "077021", ""},
        {"B200000001", "李四", 1, "990001", "22345", ""},
        {"0600000001", "李四", 0, "990001", "077021", "信用"},
        {"E600000001", "李四", 1, "990001", "22345", "信用"},
    };
    a.banks = {{"B03", "工商银行", "6222000000000009", 0, "990001", "9999"}};
    a.funds["990001"] = {300000.0, 0.0, 0.0};
    // One contract of each kind from before the demo's day, so that every credit page has a row:
    // 1000 of 000002 bought on margin, 500 of 600000 sold short, both at 10.00.
    for (const bool shortSale : {false, true}) {
        SimCreditContract c;
        c.number = shortSale ? "200002" : "200001";
        c.zjzh = "990001";
        c.code = shortSale ? "600000" : "000002";
        c.shortSale = shortSale;
        c.date = 20261201;
        c.quantity = c.filled = shortSale ? 500 : 1000;
        c.price = 10.0;
        c.amount = c.price * static_cast<double>(c.quantity);
        a.contracts.push_back(c);
    }
    return a;
}

// A date some months later, the day kept where the month has it (up to the 28th).
std::int32_t monthsLater(std::int32_t date, std::int32_t months) {
    const std::int32_t month = date / 100 % 100 - 1 + months;
    return (date / 10000 + month / 12) * 10000 + (month % 12 + 1) * 100 + std::min(date % 100, 28);
}

std::string percent(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", value);
    return buffer;
}

// The money of a margin account's pages, every figure from its own state, so that the pages agree.
struct CreditFigures {
    double cash = 0;        // the balance
    double available = 0;   // what may be spent or taken out
    double holdings = 0;    // the market value of the fund account's holdings
    double marginDebt = 0;  // what its margin contracts owe
    double shortSold = 0;   // what its short sales sold
    double shortValue = 0;  // the market value of the shares they owe
    double assets() const { return cash + holdings; }
    double debts() const { return marginDebt + shortValue; }
};

// The time an order was placed, as the lists show it.
std::string orderTime(const SimOrder& o) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(o.time / 10000 % 100),
                  static_cast<int>(o.time / 100 % 100), static_cast<int>(o.time % 100));
    return text;
}

// Whether a date lies in the range a dated query asks for, F126 to F127; an end not given is open.
bool inRange(const TradeRequestRecord& request, std::int32_t date) {
    const std::int64_t from = integer(get(request, "F126"));
    const std::int64_t to = integer(get(request, "F127"));
    return (from <= 0 || date >= from) && (to <= 0 || date <= to);
}

// Placed now, by the market's clock.
void stampWithClock(const SimMarket& market, SimOrder& o) {
    const SimClock now = market.now();
    o.date = now.date;
    o.time = now.time;
}

// The money of a currency that may be spent or taken out: the balance less what waiting buys hold
// back.
double available(SimAccount& account, const std::string& zjzh, std::size_t bz) {
    return account.funds[zjzh][bz] - (bz == 0 ? heldBack(account, zjzh) : 0.0);
}

// What is left of the margin line to borrow: the quota less the debt and what waiting margin buys
// hold back.
double marginRoom(const SimAccount& account, const std::string& zjzh) {
    return kMarginQuota - marginDebt(account, zjzh) - creditHeldBack(account, zjzh);
}

// Whether an amount is more than the money there is, to the cent.
bool beyond(double amount, double money) {
    return amount - money > 0.005;
}

std::string orderStatus(const SimOrder& o) {
    return o.cancelled ? "已撤" : orderOpen(o) ? (o.filled > 0 ? "部成" : "已报") : "已成";
}

// The account type of an order: that of its shareholder account, else its market's.
std::string accountTypeOf(const SimAccount& account, const SimOrder& order) {
    for (const auto& s : account.shareholders) {
        if (s.gddm == order.gddm) {
            return std::to_string(s.wttype);
        }
    }
    return std::to_string(marketOf(order.code));
}

// The orders of the day as the cancel page lists them: time, number, account, code, name,
// direction, price, quantity, filled, status, and the hidden market, account type and side that a
// cancel names. Collateral transfers only for the transfer list; open ones only for the cancel list.
// An empty fund account lists the orders of every fund account of the customer.
void orderRows(const SimAccount& account, const std::string& zjzh, bool openOnly, bool transfers, Table& t) {
    t.columns = {{150, "委托时间"}, {146, "合同编号"}, {123, "股东代码"}, {140, "证券代码"},
                 {141, "证券名称"}, {5503, "操作"},    {145, "委托价格"}, {144, "委托数量"},
                 {152, "成交数量"}, {147, "状态说明"}, {100, "市场"},     {125, "账号类别"},
                 {130, "买卖标志"}};
    for (const auto& o : account.orders) {
        if ((!zjzh.empty() && o.zjzh != zjzh) || (openOnly && !orderOpen(o)) || o.code.empty() ||
            (o.bsFlag == 74) != transfers) {
            continue;
        }
        const std::string market = std::to_string(marketOf(o.code));
        t.rows.push_back({orderTime(o), o.number, o.gddm, o.code, o.name, sideName(o.bsFlag), money(o.price),
                          std::to_string(o.quantity), std::to_string(o.filled), orderStatus(o), market,
                          accountTypeOf(account, o), std::to_string(o.bsFlag)});
    }
}

}  // namespace

void BackOffice::addPositions(const std::string& login, const std::vector<SimPosition>& positions) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(login);
    if (it == accounts_.end()) {
        return;
    }
    for (SimPosition p : positions) {
        if (p.cost <= 0) {
            p.cost = std::round(price(p.code) * 95.0) / 100.0;
        }
        if (p.name.empty()) {
            p.name = name(p.code);
        }
        it->second.positions.push_back(std::move(p));
    }
}

void BackOffice::addOrders(const std::string& login, const std::vector<SimOrder>& orders) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(login);
    if (it == accounts_.end()) {
        return;
    }
    for (SimOrder o : orders) {
        if (o.number.empty()) {
            o.number = std::to_string(100000 + nextNumber_++);
        }
        if (o.name.empty()) {
            o.name = name(o.code);
        }
        if (o.date == 0) {
            stampWithClock(*market_, o);
        }
        it->second.orders.push_back(std::move(o));
    }
}

void BackOffice::addTransfers(const std::string& login, const std::vector<SimTransfer>& transfers) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(login);
    if (it == accounts_.end()) {
        return;
    }
    for (SimTransfer t : transfers) {
        if (t.serial.empty()) {
            t.serial = "LS" + std::to_string(nextNumber_++);
        }
        if (t.date == 0) {
            t.date = market_->now().date;
        }
        it->second.transfers.push_back(std::move(t));
    }
}

namespace {

void orderList(const SimAccount& account, const std::string& zjzh, bool openOnly, Table& t) {
    orderRows(account, zjzh, openOnly, false, t);
}

// The history and the margin account's queries; false for a function the back office does not know.
bool historyOrCredit(const SimAccount& account, const TradeRequestRecord& request, const std::string& zjzh,
                     std::int32_t function, const CreditFigures& figures,
                     const std::function<double(const std::string&)>& priceOf, Table& t) {
    const auto row = [&t](std::vector<std::string> cells) { t.rows.push_back(std::move(cells)); };
    switch (function) {
        case 522:  // order history
            t.columns = {{142, "委托日期"}, {150, "委托时间"}, {146, "合同编号"}, {140, "证券代码"},
                         {141, "证券名称"}, {5503, "操作"},    {145, "委托价格"}, {144, "委托数量"},
                         {152, "成交数量"}, {147, "状态说明"}};
            for (const auto& o : account.orders) {
                if (o.zjzh == zjzh && !o.code.empty() && inRange(request, o.date)) {
                    row({std::to_string(o.date), orderTime(o), o.number, o.code, o.name, sideName(o.bsFlag),
                         money(o.price), std::to_string(o.quantity), std::to_string(o.filled),
                         orderStatus(o)});
                }
            }
            return true;
        case 524:  // fill history
            t.columns = {{142, "成交日期"}, {146, "合同编号"}, {140, "证券代码"}, {141, "证券名称"},
                         {5503, "操作"},    {153, "成交价格"}, {152, "成交数量"}, {154, "成交金额"}};
            for (const auto& o : account.orders) {
                if (o.zjzh == zjzh && o.filled > 0 && !o.code.empty() && inRange(request, o.date)) {
                    row({std::to_string(o.date), o.number, o.code, o.name, sideName(o.bsFlag),
                         money(o.fillPrice), std::to_string(o.filled),
                         money(o.fillPrice * static_cast<double>(o.filled))});
                }
            }
            return true;
        case 1138: {  // fill totals by code and side
            t.columns = {
                {140, "证券代码"}, {141, "证券名称"}, {5503, "操作"}, {152, "成交数量"}, {154, "成交金额"}};
            std::map<std::pair<std::string, std::int32_t>, std::pair<std::int64_t, double>> sums;
            std::map<std::string, std::string> names;
            for (const auto& o : account.orders) {
                if (o.zjzh == zjzh && o.filled > 0 && !o.code.empty() && inRange(request, o.date)) {
                    names[o.code] = o.name;
                    auto& s = sums[{o.code, o.bsFlag}];
                    s.first += o.filled;
                    s.second += o.fillPrice * static_cast<double>(o.filled);
                }
            }
            for (const auto& [key, sum] : sums) {
                row({key.first, names[key.first], sideName(key.second), std::to_string(sum.first),
                     money(sum.second)});
            }
            return true;
        }
        case 526:  // allotment numbers, subscriptions
            t.columns = {
                {142, "日期"}, {140, "证券代码"}, {141, "证券名称"}, {1230, "起始配号"}, {144, "配号数量"}};
            row({"20261210", "732001", "新股732001", "100012345", "8"});
            row({"20261211", "002901", "新股002901", "200034567", "2"});
            return true;
        case 1126:  // winnings
            t.columns = {{142, "中签日期"}, {140, "证券代码"}, {141, "证券名称"}, {153, "成交价格"},
                         {152, "成交数量"}, {123, "股东代码"}, {147, "状态说明"}};
            row({"20261212", "732001", "新股732001", "12.34", "500", "A100000001", "中签"});
            return true;
        case 1340:  // subscription quota
            t.columns = {{123, "股东代码"}, {1217, "市场"}, {144, "申购额度"}};
            for (const auto& s : account.shareholders) {
                row({s.gddm, s.wttype == 1 ? "上海A股" : "深圳A股", "5000"});
            }
            return true;
        case 1370:  // payments due
            t.columns = {{140, "证券代码"}, {141, "证券名称"}, {152, "中签数量"}, {154, "应缴金额"}};
            row({"732001", "新股732001", "500", "6170.00"});
            return true;
        case 3200: {  // credit assets: three pairs of title and value
            t.columns = {{1, "信用资产信息"}, {2, "数值"}, {3, "--"},       {4, "融资信息"},
                         {5, "数值"},         {6, "--"},   {7, "融券信息"}, {8, "数值"}};
            const double debts = figures.debts();
            row({"总资产", money(figures.assets()), "", "融资额度", money(kMarginQuota), "", "融券额度",
                 money(kShortSaleQuota)});
            row({"维持担保比例", debts > 0.005 ? percent(figures.assets() / debts * 100) : "--", "",
                 "已用融资", money(figures.marginDebt), "", "已用融券", money(figures.shortSold)});
            return true;
        }
        case 3274:    // margin-buy contracts
        case 3276: {  // short-sell contracts
            t.columns = {
                {121, "资金帐号"}, {132, "币种"},     {146, "委托编号"},     {140, "证券代码"},
                {141, "证券名称"}, {142, "委托日期"}, {1217, "交易所名称"},  {144, "委托数量"},
                {152, "成交数量"}, {154, "委托金额"}, {155, "委托冻结金额"}, {156, "成交金额"},
                {157, "清算金额"}, {147, "合约状态"}, {158, "负载截止日期"}, {159, "原始的负债截止日期"}};
            const bool shortSale = function == 3276;
            for (const char* extra :
                 shortSale ? std::vector<const char*>{"应偿还数量", "融券负债", "融券本金", "融券其它费合计"}
                           : std::vector<const char*>{"融资本金", "融资其它费合计", "融资负载本金"}) {
                t.columns.emplace_back(static_cast<int>(5300 + t.columns.size()), extra);
            }
            for (const auto& c : account.contracts) {
                if (c.zjzh != zjzh || c.shortSale != shortSale) {
                    continue;
                }
                // What the contract's order still holds back of the margin line, while it waits.
                double frozen = 0;
                for (const auto& o : account.orders) {
                    if (o.number == c.number) {
                        frozen = heldBy(o).credit;
                    }
                }
                const double owed = c.amount - c.repaid;
                const std::string due = std::to_string(monthsLater(c.date, 6));
                std::vector<std::string> cells = {zjzh,
                                                  "0",
                                                  c.number,
                                                  c.code,
                                                  c.name,
                                                  std::to_string(c.date),
                                                  marketOf(c.code) == 1 ? "上海" : "深圳",
                                                  std::to_string(c.quantity),
                                                  std::to_string(c.filled),
                                                  money(c.price * static_cast<double>(c.quantity)),
                                                  money(frozen),
                                                  money(c.amount),
                                                  money(c.amount),
                                                  shortSale || owed > 0.005 ? "未了结" : "已了结",
                                                  due,
                                                  due};
                if (shortSale) {
                    cells.insert(cells.end(), {std::to_string(c.filled),
                                               money(priceOf(c.code) * static_cast<double>(c.filled)),
                                               money(c.amount), "0.00"});
                } else {
                    cells.insert(cells.end(), {money(c.amount), "0.00", money(owed)});
                }
                row(std::move(cells));
            }
            return true;
        }
        case 3210:  // debts
            t.columns = {{121, "资金帐号"}, {132, "币种"},   {1, "总资产"},     {2, "总负债"},
                         {3, "融资负债"},   {4, "融券市值"}, {301, "可用资金"}, {5, "负债比例"}};
            row({zjzh, "0", money(figures.assets()), money(figures.debts()), money(figures.marginDebt),
                 money(figures.shortValue), money(figures.available),
                 percent(figures.assets() > 0 ? figures.debts() / figures.assets() * 100 : 0)});
            return true;
        case 3216:  // margin securities
        case 3232:  // short-sell securities
        case 3204:  // securities to return
            t.columns = {{1217, "交易所名称"},
                         {140, "证券代码"},
                         {141, "证券名称"},
                         {200, "证券数量"},
                         {201, "可卖数量"}};
            for (const auto& p : account.positions) {
                if (p.zjzh == zjzh) {
                    row({marketOf(p.code) == 1 ? "上海" : "深圳", p.code, p.name, std::to_string(p.quantity),
                         std::to_string(sellable(account, p))});
                }
            }
            if (t.rows.empty()) {
                row({"上海", "600000", "证券600000", "0", "0"});
            }
            return true;
        case 3220:  // collateral securities
            t.columns = {
                {1217, "交易所名称"}, {140, "证券代码"}, {141, "证券名称"}, {1, "担保品折算率"}, {2, "备注"}};
            row({"深圳", "000002", "证券000002", "0.70", ""});
            row({"上海", "600000", "证券600000", "0.65", ""});
            return true;
        case 3240:  // collateral that can be moved
            t.columns = {{140, "证券代码"}, {141, "证券名称"},   {200, "证券数量"},    {1, "库存数量"},
                         {201, "可卖数量"}, {2, "担保品折算率"}, {1217, "交易所名称"}, {123, "股东代码"}};
            for (const auto& p : account.positions) {
                if (p.zjzh == zjzh) {
                    row({p.code, p.name, std::to_string(p.quantity), std::to_string(p.quantity),
                         std::to_string(sellable(account, p)), "0.70",
                         marketOf(p.code) == 1 ? "上海" : "深圳", p.gddm});
                }
            }
            return true;
        case 3208:  // credit limits
            t.columns = {
                {1, "序号"}, {2, "信用上限"}, {3, "融资保证金比例"}, {4, "融券保证金比例"}, {5, "担保比例"}};
            row({"1", "800000.00", "100%", "100%", "130%"});
            return true;
        case 3278:  // collateral transfers that can be cancelled
            orderRows(account, zjzh, true, true, t);
            return true;
        default:
            return false;
    }
}

}  // namespace

BackOffice::BackOffice(std::uint64_t seed, const SimMarket* market)
    : seed_(seed),
      ownMarket_(market ? nullptr
                        : std::make_unique<SimMarket>(seed,
                                                      [] {
                                                          return SimClock{20261214, 100000};
                                                      })),
      market_(market ? market : ownMarket_.get()) {
    SimAccount normal = makeNormalAccount();
    // Enough holdings for two pages of 300 rows, and a few in the second fund account.
    normal.positions.push_back({"880012", "A100000001", "600000", "12345", 1000, 1000, 0});
    for (int i = 0; i < 320; ++i) {
        normal.positions.push_back({"880012", "0100000001", std::to_string(300001 + i), "077011",
                                    100 * (1 + i % 9), 100 * (1 + i % 9), 0});
    }
    normal.positions.push_back({"880013", "0100000002", "000001", "077012", 500, 500, 0});
    SimAccount credit = makeCreditAccount();
    credit.positions.push_back({"990001", "0600000001", "000002", "077021", 2000, 2000, 0});
    for (SimAccount* a : {&normal, &credit}) {
        for (auto& p : a->positions) {
            p.cost = std::round(price(p.code) * 95.0) / 100.0;
            p.name = name(p.code);
        }
        for (auto& c : a->contracts) {
            c.name = name(c.code);
        }
        accounts_[a->login] = std::move(*a);
    }
}

double BackOffice::holdingsValue(const SimAccount& account, const std::string& zjzh) const {
    double value = 0;
    for (const auto& p : account.positions) {
        if (p.zjzh == zjzh) {
            value += price(p.code) * static_cast<double>(p.quantity);
        }
    }
    return value;
}

const SimStock* BackOffice::listed(const std::string& code) const {
    const SimStock* s = market_->find(marketOf(code), code);
    return s && !s->index ? s : nullptr;
}

std::string BackOffice::name(const std::string& code) const {
    const SimStock* s = listed(code);
    return s ? s->name : "证券" + code;
}

double BackOffice::price(const std::string& code) const {
    return price_ticks::toValue(priceTicks(code), kPriceDecimals);
}

std::int64_t BackOffice::priceTicks(const std::string& code) const {
    // The market's prices are floats: 10.08 is 10.0799999, so the back office takes their nearest
    // tick, as the client does, and an order at the price the customer was shown meets it exactly.
    if (const SimStock* s = listed(code)) {
        const SimQuote q = market_->quote(*s);
        const float last = q.now > 0 ? q.now : q.buyPrice[0] > 0 ? q.buyPrice[0] : s->prevClose;
        return price_ticks::fromValue(last, kPriceDecimals);
    }
    std::uint64_t h = 1469598103934665603ULL ^ seed_;
    for (const char c : code) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return 500 + static_cast<std::int64_t>(h % 5000);
}

void BackOffice::attach(TradeListener& listener) {
    listener.setResponder([this](const TradeRequestRecord& request) { return answer(request); });
}

SimAccount BackOffice::account(const std::string& login) const {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(login);
    return it != accounts_.end() ? it->second : SimAccount{};
}

std::vector<std::string> BackOffice::logins() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [login, account] : accounts_) {
        out.push_back(login);
    }
    return out;
}

void BackOffice::setPreviousClose(const std::string& code, double close) {
    std::lock_guard lock(mutex_);
    previousCloses_[code] = close;
}

void BackOffice::setBankLink(const std::string& login, const SimBankLink& link) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(login);
    if (it == accounts_.end()) {
        return;
    }
    auto& banks = it->second.banks;
    const auto same =
        std::find_if(banks.begin(), banks.end(), [&](const SimBankLink& b) { return b.yhdm == link.yhdm; });
    if (same != banks.end()) {
        *same = link;
    } else {
        banks.push_back(link);
    }
}

std::string BackOffice::answer(const TradeRequestRecord& request) {
    if (request.reqIndex == 98 || request.reqIndex == 99 || has(request, "skey")) {
        return TradeListener::defaultReply(request);
    }
    const std::string functionText = has(request, "FuncID") ? get(request, "FuncID") : get(request, "FUNCID");
    if (functionText.empty()) {
        return refusal(-1, "缺少功能号");
    }
    std::lock_guard lock(mutex_);
    const auto it = findAccount(get(request, "F120"));
    if (it == accounts_.end()) {
        return refusal(1001, "账号不存在");
    }
    SimAccount& account = it->second;
    const std::int32_t function = static_cast<std::int32_t>(integer(functionText));
    if (get(request, "F134") != account.password) {
        return refusal(1002, function == 106 ? "原密码错误" : "交易密码错误");
    }
    const std::string zjzh = get(request, "F121");
    if (has(request, "F121") && !zjzh.empty() &&
        std::find(account.fundAccounts.begin(), account.fundAccounts.end(), zjzh) ==
            account.fundAccounts.end()) {
        return refusal(1004, "资金账号不属于该客户");
    }
    return dispatch(account, request, function);
}

std::map<std::string, SimAccount>::iterator BackOffice::findAccount(const std::string& f120) {
    const auto exact = accounts_.find(f120);
    constexpr std::size_t kDigits = 8;
    if (exact != accounts_.end() || f120.size() <= kDigits ||
        !std::all_of(f120.begin(), f120.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return exact;
    }
    const std::string branch = f120.substr(0, f120.size() - kDigits);
    const std::string digits = f120.substr(f120.size() - kDigits);
    const auto it = accounts_.find(digits.substr(std::min(digits.find_first_not_of('0'), digits.size())));
    if (it == accounts_.end() || integer(branch) != integer(it->second.branch)) {
        return accounts_.end();
    }
    return it;
}

std::string BackOffice::dispatch(SimAccount& account, const TradeRequestRecord& request,
                                 std::int32_t function) {
    const std::string zjzh =
        get(request, "F121").empty() ? account.fundAccounts.front() : get(request, "F121");
    // An order, a maximum, a cancel, the order form's stock information or a transfer names a
    // shareholder code of the fund account it is for: one of another fund account of the customer
    // would book it there.
    if (function == 110 || function == 200 || function == 202 || function == 1124 || function == 900 ||
        function == 132 || function == 134) {
        if (const std::string gddm = get(request, "F123"); !gddm.empty()) {
            const auto holder = std::find_if(account.shareholders.begin(), account.shareholders.end(),
                                             [&](const SimShareholder& s) { return s.gddm == gddm; });
            if (holder == account.shareholders.end()) {
                return refusal(2001, "股东代码不存在");
            }
            if (holder->zjzh != zjzh) {
                return refusal(2008, "股东代码不属于该资金账号");
            }
        }
    }
    switch (function) {
        case 0:
            return message("成功").text();
        case 100:
            return login(account, request);
        case 102:
            if (!listedCode(get(request, "F140"))) {
                return refusal(2010, "证券代码不存在");
            }
            return quote(get(request, "F140"));
        case 1124: {
            // The order form's stock information: the name and the funds available.
            const std::string code = get(request, "F140");
            return message("成功", {{141, name(code)}, {301, money(available(account, zjzh, 0))}}).text();
        }
        case 110:
            return maximum(account, request, zjzh);
        case 202:
            return order(account, request);
        case 200:
            return cancel(account, request);
        case 2102:
        case 2132:
            return refusal(2102, "没有可撤的基金委托");
        case 900:
        case 904:
        case 948:
            return bankTransfer(account, request);
        case 132:
        case 134:
            return fundTransfer(account, request, function == 134);
        case 106:
            return passwordChange(account, request);
        default:
            return query(account, request, function);
    }
}

std::string BackOffice::quote(const std::string& code) const {
    // The market's five levels each side, in shares; for a code it does not list, levels a cent apart
    // around the price with volumes a function of the code.
    const double p = price(code);
    const SimStock* stock = listed(code);
    const SimQuote q = stock ? market_->quote(*stock) : SimQuote{};
    const auto volume = [&](int level) {
        if (stock) {
            return std::to_string(100 * (level < 5 ? q.buyVolume[level] : q.sellVolume[level - 5]));
        }
        return std::to_string(100 * (1 + (static_cast<int>(p * 100) + 7 * level) % 50));
    };
    const auto bid = [&](int level) { return stock ? q.buyPrice[level] : p - 0.01 * level; };
    const auto ask = [&](int level) { return stock ? q.sellPrice[level] : p + 0.01 * (level + 1); };
    // touch() gives the first levels to the orders: the two must agree.
    Table t;
    std::vector<std::string> row;
    const auto add = [&](int id, const std::string& title, std::string value) {
        t.columns.emplace_back(id, title);
        row.push_back(std::move(value));
    };
    add(140, "证券代码", code);
    add(141, "证券名称", name(code));
    add(100, "市场", std::to_string(marketOf(code)));
    add(145, "现价", money(p));
    for (int i = 0; i < 5; ++i) {
        add(900 + i, "买量" + std::to_string(i + 1), volume(i));
        add(910 + i, "买价" + std::to_string(i + 1), money(bid(i)));
        add(920 + i, "卖量" + std::to_string(i + 1), volume(5 + i));
        add(930 + i, "卖价" + std::to_string(i + 1), money(ask(i)));
    }
    add(946, "昨收", money(previousClose(code)));
    add(949, "最新价", money(p));
    t.rows.push_back(std::move(row));
    return t.text();
}

BackOffice::Touch BackOffice::touch(const std::string& code, int decimals) const {
    const double p = price(code);
    const auto ticks = [&](float level, double otherwise) {
        return price_ticks::fromValue(level > 0 ? level : otherwise, decimals);
    };
    if (const SimStock* stock = listed(code)) {
        const SimQuote q = market_->quote(*stock);
        return {ticks(q.buyPrice[0], p), ticks(q.sellPrice[0], p)};
    }
    return {ticks(0, p), ticks(0, p + 0.01)};
}

double BackOffice::previousClose(const std::string& code) const {
    if (const auto pinned = previousCloses_.find(code); pinned != previousCloses_.end()) {
        return pinned->second;
    }
    const SimStock* stock = listed(code);
    return stock ? stock->prevClose : std::round(price(code) * 98.0) / 100.0;
}

std::string BackOffice::maximum(SimAccount& account, const TradeRequestRecord& request,
                                const std::string& zjzh) {
    const std::string code = get(request, "F140");
    const std::string kind = get(request, "F130");
    if (kind == "75") {
        // Cash repayment: the funds available to repay with (F301) and the amount due (F201), the
        // margin debt.
        return message("成功",
                       {{301, money(available(account, zjzh, 0))}, {201, money(marginDebt(account, zjzh))}})
            .text();
    }
    std::int64_t most = 0;
    const OrderSide* side = sideOf(static_cast<std::int32_t>(integer(kind)));
    const Trade trade = side != nullptr ? side->trade : Trade::Buy;
    if (trade == Trade::ShortSell) {
        // A short sale borrows what it sells: its maximum is the lending quota's worth at the price.
        if (!account.credit) {
            return refusal(2005, "非信用账户");
        }
        const double asked = number(get(request, "F949"));
        const double p = asked > 0 ? asked : price(code);
        if (p > 0) {
            most = static_cast<std::int64_t>(std::max(0.0, kShortSaleQuota - shortSold(account, zjzh)) / p) /
                   100 * 100;
        }
    } else if (trade == Trade::Sell || trade == Trade::AtOnce) {
        // A sell, and a collateral transfer, of the shares that may be sold.
        for (const auto& pos : account.positions) {
            if (pos.code == code && pos.zjzh == zjzh)
                most += sellable(account, pos);
        }
    } else {
        // The price the form asks with (F949), else the market's; a margin buy spends the margin line.
        const double asked = number(get(request, "F949"));
        const double p = asked > 0 ? asked : price(code);
        const double spendable =
            side != nullptr && side->borrowed ? marginRoom(account, zjzh) : available(account, zjzh, 0);
        if (p > 0) {
            most = static_cast<std::int64_t>(std::max(0.0, spendable) / p) / 100 * 100;
        }
    }
    return message("成功", {{201, std::to_string(most)}}).text();
}

std::string BackOffice::login(SimAccount& account, const TradeRequestRecord& request) {
    if (get(request, "F1214") == "1" && get(request, "F1248") != account.reloginToken) {
        return refusal(1003, "重登录凭证无效");
    }
    account.reloginToken = "RT" + account.login + "-" + std::to_string(nextNumber_++);
    Table t;
    t.columns = {{122, "客户姓名"}, {120, "资金账号"}, {0, "账号"},       {1212, "营业部"},
                 {110, "委托方式"}, {220, "权限"},     {221, "权限名称"}, {443, ""},
                 {411, ""},         {500, ""},         {281, "信用"},     {580, ""},
                 {1248, "凭证"},    {121, "基金账号"}, {214, ""},         {125, "账号类别"}};
    const std::string type = get(request, "F125");
    t.rows.push_back({account.name, account.fundAccounts.front(), account.fundAccounts.front(),
                      account.branch, account.wtfs, "1", account.credit ? "信用客户" : "普通客户", "0", "1",
                      "0", account.credit ? "1" : "0", "0", account.reloginToken, "J" + account.login, "1",
                      type});
    // Rows after the first list every fund account of the customer, the login's own first.
    for (std::size_t i = 0; i < account.fundAccounts.size(); ++i) {
        std::vector<std::string> row(t.columns.size());
        row[1] = account.fundAccounts[i];
        t.rows.push_back(std::move(row));
    }
    return t.text();
}

std::string BackOffice::order(SimAccount& account, const TradeRequestRecord& request) {
    const std::string zjzh =
        get(request, "F121").empty() ? account.fundAccounts.front() : get(request, "F121");
    const std::string gddm = get(request, "F123");
    const auto holder = std::find_if(account.shareholders.begin(), account.shareholders.end(),
                                     [&](const SimShareholder& s) { return s.gddm == gddm; });
    if (holder == account.shareholders.end()) {
        return refusal(2001, "股东代码不存在");
    }
    // The order's own mode is the last F110 of the body (the common ones come first).
    std::string mode;
    for (const auto& [k, v] : request.fields) {
        if (k == "F110")
            mode = v;
    }
    if (creditMode(mode) && !account.credit) {
        return refusal(2005, "非信用账户");
    }
    SimOrder o;
    o.number = std::to_string(100000 + nextNumber_++);
    stampWithClock(*market_, o);
    o.zjzh = zjzh;
    o.gddm = gddm;
    o.mode = mode;
    const std::string kind = get(request, "F130");
    if (kind == "75") {  // cash repayment: the amount travels in F144
        const std::string amountText = get(request, "F144");
        if (!withinDecimals(amountText, 2)) {
            return refusal(2018, kCentsOnly);
        }
        const double amount = number(amountText);
        if (amount <= 0 || beyond(amount, available(account, zjzh, 0))) {
            return refusal(2003, "可用资金不足");
        }
        if (beyond(amount, marginDebt(account, zjzh))) {
            return refusal(2013, "还款金额超过融资负债");
        }
        account.funds[zjzh][0] -= amount;
        o.bsFlag = 75;
        o.price = amount;
        o.repaid = repayMargin(account, zjzh, amount);
        account.orders.push_back(o);
        return message("还款成功", {{146, o.number}}).text();
    }
    o.code = get(request, "F140");
    o.name = name(o.code);
    o.bsFlag = static_cast<std::int32_t>(integer(kind));
    // The limit in whole ticks of the code, as the market's price: a text that is no price is none.
    const int decimals = priceDecimals(o.code);
    const std::string limitText = get(request, "F145");
    const std::int64_t limit = price_ticks::fromText(limitText, decimals).value_or(0);
    o.price = price_ticks::toValue(limit, decimals);
    o.quantity = integer(get(request, "F144"));
    if (marketOf(o.code) != holder->wttype) {
        return refusal(2002, "股东代码与市场不符");
    }
    if (o.quantity <= 0) {
        return refusal(2006, "委托数量错误");
    }
    const OrderSide* side = sideOf(o.bsFlag);
    if (side == nullptr) {
        return refusal(2011, "委托类别错误");
    }
    // The exchanges take buys in whole lots only; a sell may end a holding with its odd remainder.
    if (side->trade == Trade::Buy && o.quantity % kLot != 0) {
        return refusal(2015, "委托数量必须是100股的整数倍");
    }
    if (side->trade == Trade::AtOnce) {  // collateral transfer: moves at once
        o.filled = o.quantity;
        account.orders.push_back(o);
        return message("划转成功", {{146, o.number}}).text();
    }
    // The exchange takes a limit price of whole ticks within the day's limits; an order at the
    // market's price carries none of its own.
    if (!side->atMarket) {
        if (limit <= 0) {
            return refusal(2007, "委托价格错误");
        }
        if (!withinDecimals(limitText, decimals)) {
            return refusal(2017, "委托价格不符合最小变动价位(" + price_ticks::toText(1, decimals) + "元)");
        }
        const auto limits =
            priceLimits(o.name, o.code, price_ticks::fromValue(previousClose(o.code), decimals));
        if (limits && (limit < limits->down || limit > limits->up)) {
            return refusal(2016, "委托价格超出涨跌幅限制(跌停价" +
                                     price_ticks::toText(limits->down, decimals) + ",涨停价" +
                                     price_ticks::toText(limits->up, decimals) + ")");
        }
    }
    // A buy at or above the best ask takes the ask, a sell at or below the best bid the bid, as an
    // order at the market's price does; a limit short of them that reaches the last price trades
    // there, and one that does not waits.
    const bool buys = side->trade == Trade::Buy;
    const Touch best = touch(o.code, decimals);
    const std::int64_t taken = buys ? best.ask : best.bid;
    const std::int64_t last = price_ticks::fromValue(price(o.code), decimals);
    std::int64_t fill = 0;
    if (side->atMarket || (buys ? limit >= taken : limit <= taken)) {
        fill = taken;
    } else if (buys ? limit >= last : limit <= last) {
        fill = last;
    }
    if (side->atMarket) {
        o.price = price_ticks::toValue(taken, decimals);
    }
    const double fillPrice = price_ticks::toValue(fill, decimals);
    if (buys) {
        // The limit price of every share must be there beyond what waiting buys hold back: of the
        // cash, or for a margin buy of the margin line.
        if (side->borrowed && !account.credit) {
            return refusal(2005, "非信用账户");
        }
        if (side->borrowed && beyond(o.price * static_cast<double>(o.quantity), marginRoom(account, zjzh))) {
            return refusal(2014, "超出融资额度");
        }
        if (!side->borrowed &&
            beyond(o.price * static_cast<double>(o.quantity), available(account, zjzh, 0))) {
            return refusal(2003, "可用资金不足");
        }
        if (fill > 0) {
            bookFill(account, o, o.quantity, fillPrice);
        }
    } else {
        if (side->trade == Trade::Sell) {
            std::int64_t free = 0;
            for (const auto& p : account.positions) {
                if (p.code == o.code && p.gddm == gddm)
                    free += sellable(account, p);
            }
            if (free < o.quantity) {
                return refusal(2004, "可卖数量不足");
            }
        } else if (beyond(o.price * static_cast<double>(o.quantity),
                          kShortSaleQuota - shortSold(account, zjzh))) {
            return refusal(2012, "超出融券额度");
        }
        if (fill > 0) {
            bookFill(account, o, o.quantity, fillPrice);
        }
    }
    account.orders.push_back(o);
    return message(o.filled > 0 ? "委托已成交" : "委托已受理", {{146, o.number}}).text();
}

std::string BackOffice::cancel(SimAccount& account, const TradeRequestRecord& request) {
    const std::string number = get(request, "F146");
    // An account type that is not the order's is refused; an empty one leaves it to the order's.
    const std::string type = get(request, "F125");
    for (auto& o : account.orders) {
        if (o.number != number || o.cancelled || o.filled == o.quantity) {
            continue;
        }
        if (!type.empty() && type != accountTypeOf(account, o)) {
            return refusal(2103, "账号类别不符");
        }
        // What it held back, of any side, is no longer held: the holds are those of open orders.
        o.cancelled = true;
        return message("撤单已受理", {{146, o.number}}).text();
    }
    return refusal(2101, "委托不存在或不可撤");
}

std::string BackOffice::bankTransfer(SimAccount& account, const TradeRequestRecord& request) {
    const std::string zjzh = get(request, "F121");
    const std::string code = get(request, "F1101");
    const auto bank = std::find_if(account.banks.begin(), account.banks.end(),
                                   [&](const SimBankLink& b) { return b.yhdm == code; });
    if (bank == account.banks.end()) {
        return refusal(3001, "未签约该银行");
    }
    const std::string function = has(request, "FuncID") ? get(request, "FuncID") : "";
    if (function == "948") {
        return message("成功", {{1106, get(request, "F1106")}}).text();
    }
    // F1108: 0 bank to securities, 1 securities to bank.
    const std::string direction = get(request, "F1108");
    if (function != "904" && direction != "0" && direction != "1") {
        return refusal(3003, "转账参数错误");
    }
    const std::int32_t flag = function == "904" ? bank->yemm : direction == "0" ? bank->zrmm : bank->zcmm;
    if (flag != 0 && flag != 1 && get(request, "F1104") != bank->password) {
        return refusal(3002, "银行密码错误");
    }
    if (flag != 0 && flag != 2 && get(request, "F135") != account.password) {
        return refusal(3005, "资金密码错误");
    }
    if (function == "904") {
        // The message's line breaks travel escaped, as the four characters backslash r backslash n.
        return message("查询成功\\r\\n余额以银行为准", {{1101, bank->yhdm}, {1109, money(bank->balance)}})
            .text();
    }
    const std::int32_t type = direction == "0" ? 1 : 2;
    const std::string amountText = get(request, "F1107");
    const double amount = number(amountText);
    const std::int32_t bz = static_cast<std::int32_t>(integer(get(request, "F132")));
    if (amount <= 0 || bz < 0 || bz > 2) {
        return refusal(3003, "转账参数错误");
    }
    if (!withinDecimals(amountText, 2)) {
        return refusal(3008, kCentsOnly);
    }
    auto& funds = account.funds[zjzh];
    if (type == 2 && beyond(amount, available(account, zjzh, static_cast<std::size_t>(bz)))) {
        return refusal(2003, "可用资金不足");
    }
    if (type == 1 && amount > bank->balance) {
        return refusal(3006, "银行余额不足");
    }
    funds[static_cast<std::size_t>(bz)] += type == 1 ? amount : -amount;
    bank->balance += type == 1 ? -amount : amount;
    SimTransfer t{"LS" + std::to_string(nextNumber_++), zjzh, code, type, amount, bz, market_->now().date};
    account.transfers.push_back(t);
    return message("转账成功", {{1106, t.serial}}).text();
}

std::string BackOffice::fundTransfer(SimAccount& account, const TradeRequestRecord& request,
                                     bool withAmount) {
    if (!withAmount) {
        return collectFunds(account, request);
    }
    // F228 the source, F229 the destination fund account.
    const std::string from = get(request, "F228");
    const std::string to = get(request, "F229");
    const auto owned = [&](const std::string& zjzh) {
        return std::find(account.fundAccounts.begin(), account.fundAccounts.end(), zjzh) !=
               account.fundAccounts.end();
    };
    if (!owned(from)) {
        return refusal(3007, "转出资金账号错误");
    }
    if (!owned(to) || to == from) {
        return refusal(3004, "转入资金账号错误");
    }
    const std::size_t bz =
        static_cast<std::size_t>(std::clamp<std::int64_t>(integer(get(request, "F132")), 0, 2));
    const std::string amountText = get(request, "F1107");
    if (!withinDecimals(amountText, 2)) {
        return refusal(3008, kCentsOnly);
    }
    const double amount = number(amountText);
    if (amount <= 0 || beyond(amount, available(account, from, bz))) {
        return refusal(2003, "可用资金不足");
    }
    account.funds[from][bz] -= amount;
    account.funds[to][bz] += amount;
    SimTransfer t{"ZZ" + std::to_string(nextNumber_++),
                  from,
                  to,
                  3,
                  amount,
                  static_cast<std::int32_t>(bz),
                  market_->now().date};
    account.transfers.push_back(t);
    return message("转账成功\\r\\n流水号:" + t.serial).text();
}

std::string BackOffice::collectFunds(SimAccount& account, const TradeRequestRecord& request) {
    // Everything of the currency in the other fund accounts goes into F228.
    const std::string into = get(request, "F228");
    if (std::find(account.fundAccounts.begin(), account.fundAccounts.end(), into) ==
        account.fundAccounts.end()) {
        return refusal(3007, "归集资金账号错误");
    }
    const std::size_t bz =
        static_cast<std::size_t>(std::clamp<std::int64_t>(integer(get(request, "F132")), 0, 2));
    double moved = 0;
    for (const std::string& other : account.fundAccounts) {
        if (other == into) {
            continue;
        }
        // What waiting buys hold back stays where they were placed.
        const double amount = available(account, other, bz);
        if (amount > 0) {
            account.funds[other][bz] -= amount;
            account.funds[into][bz] += amount;
            account.transfers.push_back({"ZZ" + std::to_string(nextNumber_++), other, into, 3, amount,
                                         static_cast<std::int32_t>(bz), market_->now().date});
            moved += amount;
        }
    }
    return message("归集成功\\r\\n归集金额:" + money(moved)).text();
}

std::string BackOffice::passwordChange(SimAccount& account, const TradeRequestRecord& request) {
    const std::string fresh = get(request, "F136");
    if (fresh.empty() || fresh.size() > 96) {
        return refusal(1005, "新密码不合规则");
    }
    account.password = fresh;
    return message("密码修改成功").text();
}

std::string BackOffice::query(SimAccount& account, const TradeRequestRecord& request, std::int32_t function) {
    const std::string zjzh =
        get(request, "F121").empty() ? account.fundAccounts.front() : get(request, "F121");
    // The positions, orders and fills of the day list every fund account of the customer, as a
    // shareholder code of any of them may trade from one login; each row names its shareholder
    // code (the positions their fund account too). The money is the fund account's own.
    Table t;
    switch (function) {
        case 1122:
            t.columns = {{123, "股东代码"}, {124, "股东姓名"}, {125, "账号类别"}, {121, "资金账号"},
                         {173, "席位代码"}, {116, "指定交易"}, {1217, "备注"}};
            for (const auto& s : account.shareholders) {
                t.rows.push_back({s.gddm, s.gdmc, std::to_string(s.wttype), s.zjzh, s.xwdm, "0", s.memo});
            }
            return t.text();  // the whole list, no pages
        case 908:
            t.columns = {{1101, "银行代码"}, {1102, "银行名称"}, {1103, "银行账号"}, {132, "币种"},
                         {121, "资金账号"},  {1120, ""},         {1121, ""},         {1123, ""}};
            for (const auto& b : account.banks) {
                t.rows.push_back({b.yhdm, b.yhmc, b.yhzh, std::to_string(b.bz), b.zjzh,
                                  std::to_string(b.zrmm), std::to_string(b.zcmm), std::to_string(b.yemm)});
            }
            return t.text();
        case 502:
        case 1114:
            t.columns = {{121, "资金账号"}, {123, "股东代码"}, {140, "证券代码"}, {141, "证券名称"},
                         {173, "席位代码"}, {200, "股份余额"}, {201, "可卖数量"}, {202, "成本价"},
                         {204, "浮动盈亏"}, {205, "最新市值"}, {213, "类别"}};
            for (const auto& p : account.positions) {
                if (p.quantity == 0)
                    continue;
                const double value = price(p.code) * static_cast<double>(p.quantity);
                t.rows.push_back({p.zjzh, p.gddm, p.code, p.name, p.xwdm, std::to_string(p.quantity),
                                  std::to_string(sellable(account, p)), money(p.cost),
                                  money(value - p.cost * p.quantity), money(value), "0"});
            }
            if (function == 1114)
                return t.text();
            break;
        case 504: {
            // The holdings are all renminbi shares: their market value counts in the total assets.
            t.columns = {{132, "币种"}, {300, "余额"}, {301, "可用"},     {302, "可取"},
                         {161, "冻结"}, {280, "在途"}, {205, "股票市值"}, {310, "总资产"}};
            const auto& funds = account.funds[zjzh];
            const double value = holdingsValue(account, zjzh);
            for (std::size_t bz = 0; bz < 3; ++bz) {
                const double held = bz == 0 ? value : 0;
                // What waiting buys hold back is frozen: out of what may be spent or taken out.
                const double free = available(account, zjzh, bz);
                t.rows.push_back({std::to_string(bz), money(funds[bz]), money(free), money(free),
                                  money(funds[bz] - free), "0.00", money(held), money(funds[bz] + held)});
            }
            break;
        }
        case 506:
        case 508:
            orderList(account, "", function == 506, t);
            break;
        case 510:
            t.columns = {{146, "合同序号"}, {140, "证券代码"}, {130, "买卖标志"},
                         {145, "委托价格"}, {144, "委托数量"}, {152, "成交数量"},
                         {153, "成交价格"}, {123, "股东代码"}, {147, "状态"}};
            for (const auto& o : account.orders) {
                const bool open = !o.cancelled && o.filled < o.quantity;
                if (o.filled == 0)
                    continue;
                t.rows.push_back({o.number, o.code, std::to_string(o.bsFlag), money(o.price),
                                  std::to_string(o.quantity), std::to_string(o.filled), money(o.fillPrice),
                                  o.gddm,
                                  o.cancelled ? "已撤"
                                  : open      ? "已报"
                                              : "已成"});
            }
            break;
        case 512:
        case 1176:
            t.columns = {{1106, "流水号"}, {1101, "银行"}, {1108, "方向"}, {1107, "金额"}, {132, "币种"}};
            for (const auto& tr : account.transfers) {
                // A bank named by F1101 narrows the bank transfers to that bank's.
                const bool bank =
                    function != 512 || get(request, "F1101").empty() || tr.bank == get(request, "F1101");
                if (tr.zjzh == zjzh && (function == 512) == (tr.type != 3) && bank &&
                    inRange(request, tr.date)) {
                    t.rows.push_back({tr.serial, tr.bank, std::to_string(tr.type), money(tr.amount),
                                      std::to_string(tr.bz)});
                }
            }
            break;
        case 514: {
            // The currency sits in the fifth cell: the fund-flow page filters on it. Each currency
            // opens the range with its balance before every change since the range's first day;
            // the changes within the range follow.
            t.columns = {{142, "日期"}, {140, "证券代码"}, {149, "摘要"}, {1107, "发生金额"}, {132, "币种"}};
            struct Change {
                std::int32_t date;
                std::string code;
                std::string text;
                double amount;
                std::int32_t bz;
            };
            std::vector<Change> changes;
            for (const auto& o : account.orders) {
                const double amount = fundsChange(o);
                if (o.zjzh == zjzh && amount != 0) {
                    const char* text = o.bsFlag == 75 ? "还款" : amount < 0 ? "证券买入" : "证券卖出";
                    changes.push_back({o.date, o.code, text, amount, 0});
                }
            }
            for (const auto& tr : account.transfers) {
                if (tr.zjzh == zjzh) {
                    changes.push_back({tr.date, "", tr.type == 1 ? "银行转存" : "转出",
                                       tr.type == 1 ? tr.amount : -tr.amount, tr.bz});
                } else if (tr.type == 3 && tr.bank == zjzh) {
                    changes.push_back({tr.date, "", "转入", tr.amount, tr.bz});
                }
            }
            const std::int64_t from = integer(get(request, "F126"));
            const std::int32_t opening = from > 0 ? static_cast<std::int32_t>(from) : market_->now().date;
            std::array<double, 3> balance = account.funds[zjzh];
            for (const Change& c : changes) {
                if (c.date >= opening && c.bz >= 0 && c.bz < 3) {
                    balance[static_cast<std::size_t>(c.bz)] -= c.amount;
                }
            }
            for (std::size_t bz = 0; bz < 3; ++bz) {
                t.rows.push_back(
                    {std::to_string(opening), "", "期初", money(balance[bz]), std::to_string(bz)});
            }
            std::stable_sort(changes.begin(), changes.end(),
                             [](const Change& x, const Change& y) { return x.date < y.date; });
            for (const Change& c : changes) {
                if (inRange(request, c.date)) {
                    t.rows.push_back(
                        {std::to_string(c.date), c.code, c.text, money(c.amount), std::to_string(c.bz)});
                }
            }
            break;
        }
        default: {
            CreditFigures figures;
            figures.cash = account.funds[zjzh][0];
            figures.available = available(account, zjzh, 0);
            figures.holdings = holdingsValue(account, zjzh);
            figures.marginDebt = marginDebt(account, zjzh);
            figures.shortSold = shortSold(account, zjzh);
            for (const auto& c : account.contracts) {
                if (c.zjzh == zjzh && c.shortSale) {
                    figures.shortValue += price(c.code) * static_cast<double>(c.filled);
                }
            }
            const auto priceOf = [this](const std::string& code) { return price(code); };
            if (!historyOrCredit(account, request, zjzh, function, figures, priceOf, t)) {
                t.columns = {{149, "返回信息"}};
            }
            break;
        }
    }
    // Pages: at most 300 rows from the row after the position text, or from F1287 without one.
    const std::int64_t total = static_cast<std::int64_t>(t.rows.size());
    std::int64_t start = std::max<std::int64_t>(integer(get(request, "F1287")), 1) - 1;
    const std::string position = get(request, "F1286");
    if (!position.empty() && position[0] == 'P') {
        start = integer(position.substr(1));
    }
    std::int64_t lines = integer(get(request, "F1288"));
    if (lines <= 0 || lines > kPageRows)
        lines = kPageRows;
    Table page;
    page.columns = t.columns;
    page.columns.emplace_back(1286, "定位串");
    page.columns.emplace_back(1289, "总行数");
    for (std::int64_t i = start; i < total && i < start + lines; ++i) {
        auto row = t.rows[static_cast<std::size_t>(i)];
        row.push_back("P" + std::to_string(i + 1));
        row.push_back(std::to_string(total));
        page.rows.push_back(std::move(row));
    }
    return page.text();
}

}  // namespace simbroker
