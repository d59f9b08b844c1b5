#pragma once
// The back office behind the simulated trade listener: accounts with their fund accounts,
// shareholder codes of both markets (normal and credit), bank links, funds and positions; logins,
// orders that fill against a deterministic market, cancels, paged queries, bank transfers and
// password changes. Orders and transfers are dated on the market's clock; shares bought are
// sellable from the next day. A waiting buy holds back its amount of the cash, a waiting sell (of
// any kind that sells the customer's own shares) its shares, until it fills or is cancelled. The
// margin account's credit pages read its contracts: margin buys borrow, 卖券还款 and 现金还款 repay,
// short sales owe their shares. Every request
// names its account by F120 and proves it by F134. Refusals are error triples: sign, number, text.
// Thread-safe: the listener answers on its own thread while a test reads back what was recorded.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/simbroker/SimMarket.h"
#include "tools/simbroker/TradeListener.h"

namespace simbroker {

struct SimShareholder {
    std::string gddm;
    std::string gdmc;
    std::int32_t wttype = 0;  // 0 Shenzhen A, 1 Shanghai A
    std::string zjzh;
    std::string xwdm;
    std::string memo;  // "信用" for a credit account
};

struct SimBankLink {
    std::string yhdm;
    std::string yhmc;
    std::string yhzh;
    std::int32_t bz = 0;
    std::string zjzh;
    std::string password;
    // The passwords each action asks for: 0 none, 1 the fund password (the account's trade
    // password here), 2 the bank password, any other value both.
    std::int32_t zrmm = 2;     // bank to securities
    std::int32_t zcmm = 1;     // securities to bank
    std::int32_t yemm = 2;     // bank balance
    double balance = 50000.0;  // the bank account's money, in the link's currency
};

struct SimPosition {
    std::string zjzh;
    std::string gddm;
    std::string code;
    std::string xwdm;
    std::int64_t quantity = 0;
    // Not bought today; what may be sold is this less what the open sells of the code hold back.
    std::int64_t available = 0;
    double cost = 0;
    std::string name = {};  // the market's; filled in when empty
};

struct SimOrder {
    std::string number;
    std::string zjzh;
    std::string gddm;
    std::string code;
    std::int32_t bsFlag = 0;  // F130: 0 buy, 1 sell, 67/68 at the market's price, 69..76 credit kinds
    double price = 0;
    std::int64_t quantity = 0;
    std::int64_t filled = 0;
    double fillPrice = 0;
    std::string mode;  // F110 of the order: 0 normal, 6, N, 7 credit kinds
    bool cancelled = false;
    // What of the money it moved went to the margin debt instead: a 卖券还款's proceeds, a 现金还款's
    // amount.
    double repaid = 0;
    std::string name = {};  // the market's; filled in when empty
    // When it was placed, on the market's clock (yyyymmdd, hhmmss); 0 takes the clock's now.
    std::int32_t date = 0;
    std::int32_t time = 0;
};

// A credit contract: what a margin buy borrowed (融资) or a short sale sold of borrowed shares (融券),
// from its first fill on. Repayments pay the margin contracts back oldest first; short sales are
// not returned here (买券还券 and 现券还券 are refused by the client).
struct SimCreditContract {
    std::string number;  // the order's
    std::string zjzh;
    std::string code;
    std::string name;
    bool shortSale = false;
    std::int32_t date = 0;
    std::int64_t quantity = 0;  // ordered
    std::int64_t filled = 0;
    double price = 0;   // the order's price
    double amount = 0;  // what the fills came to: the money borrowed, or the short sale's proceeds
    double repaid = 0;  // of a margin contract's amount
};

struct SimTransfer {
    std::string serial;
    std::string zjzh;
    std::string bank;       // bank code, or the other fund account
    std::int32_t type = 0;  // 1 bank to securities, 2 securities to bank, 3 between fund accounts
    double amount = 0;
    std::int32_t bz = 0;
    std::int32_t date = 0;  // yyyymmdd on the market's clock; 0 takes the clock's today
};

struct SimAccount {
    std::string login;
    std::string password;
    std::string name;
    std::string branch = "1";
    std::string wtfs = "32";
    bool credit = false;
    std::vector<std::string> fundAccounts;  // the first is the login's own
    std::vector<SimShareholder> shareholders;
    std::vector<SimBankLink> banks;
    std::map<std::string, std::array<double, 3>> funds;  // by fund account, per currency
    std::vector<SimPosition> positions;
    std::vector<SimOrder> orders;
    std::vector<SimTransfer> transfers;
    std::vector<SimCreditContract> contracts;
    std::string reloginToken;
};

class BackOffice {
public:
    static constexpr int kPageRows = 300;
    // The market's prices are whole hundredths of a yuan (an order's limit is of its code's tick,
    // priceDecimals); a buy is of whole lots.
    static constexpr int kPriceDecimals = 2;
    static constexpr std::int64_t kLot = 100;

    // Orders fill against `market`, which gives the names and quotes too and must outlive the back
    // office; without one, against a market of its own at 10:00 on a fixed day.
    explicit BackOffice(std::uint64_t seed = 1, const SimMarket* market = nullptr);

    // The reply text (UTF-8) of a request; the key exchange is left to the listener's default.
    std::string answer(const TradeRequestRecord& request);
    // Installs the back office as the listener's responder; it must outlive the listener's serving.
    void attach(TradeListener& listener);

    // The market's last price of a code (before the open its auction price), and its name; for a
    // code the market does not list, a price that is a function of the seed and the code and the
    // name "证券" and the code. Always a whole tick, which priceTicks gives.
    double price(const std::string& code) const;
    std::int64_t priceTicks(const std::string& code) const;
    std::string name(const std::string& code) const;

    // Adds holdings or orders to an account, for long lists over several pages (an order without a
    // number gets the next one, one without a date the market's now; an open one holds back as a
    // placed one does). Nothing for an unknown login.
    void addPositions(const std::string& login, const std::vector<SimPosition>& positions);
    void addOrders(const std::string& login, const std::vector<SimOrder>& orders);
    // Adds transfers to an account's history (a transfer without a serial gets the next one, one
    // without a date the market's today).
    // Nothing for an unknown login.
    void addTransfers(const std::string& login, const std::vector<SimTransfer>& transfers);

    // Copies for tests and the demo.
    SimAccount account(const std::string& login) const;
    std::vector<std::string> logins() const;
    // Puts a bank link in place of the account's link of the same bank code, or adds it.
    void setBankLink(const std::string& login, const SimBankLink& link);
    // The previous close the order form's quote of a code tells from now on, in place of the
    // market's, for tests of limit prices at chosen closes.
    void setPreviousClose(const std::string& code, double close);

private:
    // Tests fill waiting orders as a market would, through the books here; the broker itself fills
    // an order when it is placed or never.
    friend struct BackOfficeFills;

    // The account an F120 names: a login as it is, or written out in full with its branch in front
    // (the branch id, then zeros up to eight digits, then the login), as a client writes a short
    // fund account of a chosen branch. Caller holds mutex_.
    std::map<std::string, SimAccount>::iterator findAccount(const std::string& f120);
    std::string dispatch(SimAccount& account, const TradeRequestRecord& request, std::int32_t function);
    // The order form's replies: the quote of a code (102) and the maximum or cash-repayment data (110).
    std::string quote(const std::string& code) const;
    std::string maximum(SimAccount& account, const TradeRequestRecord& request, const std::string& zjzh);
    std::string login(SimAccount& account, const TradeRequestRecord& request);
    std::string order(SimAccount& account, const TradeRequestRecord& request);
    std::string cancel(SimAccount& account, const TradeRequestRecord& request);
    std::string bankTransfer(SimAccount& account, const TradeRequestRecord& request);
    std::string fundTransfer(SimAccount& account, const TradeRequestRecord& request, bool withAmount);
    std::string collectFunds(SimAccount& account, const TradeRequestRecord& request);
    std::string passwordChange(SimAccount& account, const TradeRequestRecord& request);
    std::string query(SimAccount& account, const TradeRequestRecord& request, std::int32_t function);

    const SimStock* listed(const std::string& code) const;
    // The best bid and ask of a code in ticks of `decimals`: the market's first levels (before the
    // open both the auction price), or for a code it does not list its price and a cent above.
    struct Touch {
        std::int64_t bid = 0;
        std::int64_t ask = 0;
    };
    Touch touch(const std::string& code, int decimals) const;
    // The previous close the order form's quote tells, which the day's price limits are taken from.
    // Caller holds mutex_.
    double previousClose(const std::string& code) const;
    // The market value of a fund account's holdings.
    double holdingsValue(const SimAccount& account, const std::string& zjzh) const;

    std::uint64_t seed_;
    std::unique_ptr<SimMarket> ownMarket_;
    const SimMarket* market_;
    mutable std::mutex mutex_;
    std::map<std::string, SimAccount> accounts_;
    std::map<std::string, double> previousCloses_;
    std::int64_t nextNumber_ = 1;
};

}  // namespace simbroker
