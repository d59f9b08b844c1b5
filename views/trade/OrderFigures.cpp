#include "views/trade/OrderFigures.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "quote/EGetData.h"
#include "quote/HqSnapshot.h"
#include "trade/ETradeComm.h"
#include "trade/TradeReplies.h"
#include "views/trade/detail/PageHub.h"

using namespace orderform;

namespace {

constexpr std::size_t kCodeLength = 6;

double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::int64_t whole(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool timedOut(const TradeAnswer& answer) {
    return answer.reply.IsTimeOut();
}

}  // namespace

OrderFigures::OrderFigures(EGetData& hub, TradePageLink* link, Form& form)
    : hub_(hub), link_(link), form_(form) {
    if (const auto& state = hub.clientinfos()) {
        repo_ = state->m_bxyjyflag();
    }
}

void OrderFigures::appeared() {
    shown_ = true;
    lastzqdm_.clear();
    lastmaxzqdm_.clear();
    lastprice_.clear();
    lastkyzj_.clear();
}

void OrderFigures::forget() {
    ++figures_;
    withdrawUnsent();
    quoteAwaited_ = false;
    maximumAwaited_ = false;
    name_.clear();
    maximum_.reset();
    // The next maximum query is no repeat of the last one.
    lastmaxzqdm_.clear();
    limitUp_ = 0;
    limitDown_ = 0;
    form_.figuresForgotten();
}

void OrderFigures::clear() {
    forget();
    lastzqdm_.clear();
    lastprice_.clear();
    lastkyzj_.clear();
    lookup_ = Lookup::None;
    bond_ = false;
}

void OrderFigures::forgetAccountFigures() {
    ++figures_;
    withdrawUnsent();
    form_.showMaximum("");
    maximum_.reset();
    lastmaxzqdm_.clear();
}

void OrderFigures::withdrawUnsent() {
    if (link_ == nullptr) {
        return;
    }
    for (const std::int16_t index : {kLookupRequest, kStockInfoRequest, kQuoteRequest, kMaximumRequest,
                                     kHoldingsRequest, kTransferMaximumRequest}) {
        // What was to follow its answer is asked anew for the figures that replace these.
        auto again = again_.extract(index);
        if (!link_->withdraw(index) && again) {
            again_.insert(std::move(again));
        }
    }
}

void OrderFigures::setAwaited(bool quote, bool maximum) {
    quoteAwaited_ = quote;
    maximumAwaited_ = maximum;
    form_.awaitedChanged();
}

void OrderFigures::sendAwaited(const std::function<void()>& send) {
    std::optional<ETradeComm::Awaited> awaited;
    if (ETradeComm* comm = hub_.g_TradeComm()) {
        awaited.emplace(*comm);
    }
    send();
}

void OrderFigures::showName(const std::string& text, bool failure) {
    name_ = failure ? std::string() : text;
    form_.showName(text, failure);
}

bool OrderFigures::laterIfWaiting(std::int16_t index, std::function<void()> again) {
    if (link_ == nullptr || !link_->isWaiting(index)) {
        return false;
    }
    again_[index] = std::move(again);
    return true;
}

void OrderFigures::runLater(std::int16_t index) {
    const auto it = again_.find(index);
    if (it == again_.end()) {
        return;
    }
    auto again = std::move(it->second);
    again_.erase(it);
    again();
}

bool OrderFigures::current(const std::string& code, std::uint64_t asked) const {
    return asked == figures_ && code == form_.entry().code;
}

Lookup OrderFigures::lookupOf(const std::string& code) const {
    return code == lastzqdm_ ? lookup_ : Lookup::None;
}

CodeKind OrderFigures::codeKind() const {
    if (pledge()) {
        return CodeKind::Pledge;
    }
    return repo_ ? CodeKind::Repo : CodeKind::Ordinary;
}

bool OrderFigures::creditAccount() const {
    const auto& state = hub_.clientinfos();
    return state && state->m_bxyjyflag();
}

bool OrderFigures::shortSale(const Entry& entry) const {
    return creditAccount() && entry.tradeType == 3 && codeKind() == CodeKind::Ordinary;
}

int OrderFigures::orderFlag(const Entry& entry) {
    if (!creditAccount()) {
        return stockOrderFlag(entry.kind, entry.marketPrice);
    }
    if (const auto flag = marginOrderFlag(entry.tradeType)) {
        marginFlag_ = *flag;
    }
    return marginFlag_;
}

bool OrderFigures::fitsCode(const GdmxInfo& account) const {
    const auto& state = hub_.clientinfos();
    const std::string code = form_.entry().code;
    if (!state || !lookedUp(code)) {
        return true;
    }
    const std::int16_t type = state->GetScNoZS_FromCode(code, market_);
    GdMarket of{};
    if (!gdMarketOfCodeType(type, of)) {
        // A code whose market names no account type takes any account.
        return true;
    }
    return account.wttype() == kGdMarketType[static_cast<std::size_t>(of)];
}

void OrderFigures::takeAccount(const GdmxInfo& account) {
    account_ = account;
    hub_.tradeInput().gddm = account.gddm().value_or("");
    hub_.tradeInput().accoutType = static_cast<std::int16_t>(account.wttype());
    form_.showAccount(account);
}

void OrderFigures::chooseAccount(const GdmxInfo& account) {
    chosenGddm_ = account.gddm();
    const bool changed = !account_ || account_->gddm() != account.gddm();
    takeAccount(account);
    if (changed && lookedUp(form_.entry().code)) {
        // The code's funds and maximum were those of the last account's fund account: what is on
        // its way for it no longer stands, and the chain from the stock information asks again.
        forgetAccountFigures();
        setAwaited(quoteAwaited_, true);
        sendStockInfo();
    }
}

bool OrderFigures::waitingForHoldings() {
    const Entry entry = form_.entry();
    if (buyingKind(entry.kind) || repo_ || shortSale(entry) || !account_ || !lookedUp(entry.code) ||
        holdingsFor_ == figures_) {
        return false;
    }
    if (link_ != nullptr && !link_->isWaiting(kHoldingsRequest) && !again_.contains(kHoldingsRequest)) {
        // Lost, or never asked (the chain stopped at a failed quote): ask it now.
        lastmaxzqdm_.clear();
        askMaximum();
    }
    return true;
}

void OrderFigures::lookUp() {
    const std::string code = form_.entry().code;
    // Nothing of an earlier code, or of an earlier lookup of this one, stands for this lookup.
    forget();
    lastzqdm_ = code;
    lookup_ = Lookup::Pending;
    // Not a name: the stock's name stays unknown until the answer gives it.
    form_.showName(kLookingUpText, false);
    setAwaited(true, true);
    if (link_ == nullptr || laterIfWaiting(kLookupRequest, [this] { lookUp(); })) {
        return;
    }
    const std::uint64_t asked = figures_;
    sendAwaited([&] {
        link_->sendSecurityInfo(kLookupRequest, code, 0, [this, code, asked](const TradeAnswer& answer) {
            onLookup(code, asked, answer);
        });
    });
}

void OrderFigures::refreshQuote() {
    const std::string code = form_.entry().code;
    const ETradeComm* comm = hub_.g_TradeComm();
    // A code whose lookup has not found it has no quote to show.
    if (code.size() != kCodeLength || !lookedUp(code) || link_ == nullptr ||
        (comm != nullptr && comm->breloginflag.load()) || link_->isWaiting(kQuoteRequest)) {
        // A quote on its way (the lookup chain's first, maybe) stays what it is.
        return;
    }
    refresh_ = true;
    const std::uint64_t asked = figures_;
    link_->sendSecurityInfo(kQuoteRequest, code, 0,
                            [this, code, asked](const TradeAnswer& answer) { onQuote(code, asked, answer); });
}

void OrderFigures::askMaximum(bool forAnswer) {
    const Entry entry = form_.entry();
    const std::string& code = entry.code;
    // The query names the code's market and shareholder account, which only the lookup's answer
    // gives; the lookup chain asks again once it has them.
    if (code.size() != kCodeLength || link_ == nullptr || !lookedUp(code)) {
        return;
    }
    const int kind = entry.kind;
    const std::string& price = entry.price;
    const std::string& funds = entry.funds;
    const std::string priceSent = entry.marketPrice ? std::string("1.000") : price;
    const std::uint64_t asked = figures_;
    // A margin buy is bounded by what the funds buy, as a buy is, not by the holdings; a short sale
    // by what the broker lends, which only its own maximum query tells.
    if (buyingKind(kind) || repo_ || shortSale(entry)) {
        if (!entry.marketPrice && number(price) < (decimals_ == 2 ? 0.008 : 0.0008)) {
            form_.showMaximum(shortSale(entry) ? "" : "0");
            maximum_.reset();
            setAwaited(quoteAwaited_, false);
            return;
        }
        if (!lastmaxzqdm_.empty() && !lastprice_.empty() && !lastkyzj_.empty() && code == lastmaxzqdm_ &&
            funds == lastkyzj_ && price == lastprice_ && kind == lastbsflag_ &&
            static_cast<int>(entry.marketPrice) == nlastsjwtflag_) {
            return;
        }
        setAwaited(quoteAwaited_, true);
        if (laterIfWaiting(kMaximumRequest, [this] { askMaximum(true); })) {
            return;
        }
        sendAwaited([&] {
            link_->sendMaximum(kMaximumRequest, code, priceSent, orderTypeCode(market_, entry.priceTypeIndex),
                               orderFlag(entry), funds, [this, code, asked](const TradeAnswer& answer) {
                                   onMaximum(code, asked, answer);
                               });
        });
    } else if (!account_) {
        if (entry.tradeType != 8) {
            form_.showMaximum("0");
            maximum_.reset();
            setAwaited(quoteAwaited_, false);
        } else {
            setAwaited(quoteAwaited_, true);
            if (laterIfWaiting(kTransferMaximumRequest, [this] { askMaximum(true); })) {
                return;
            }
            hub_.tradeInput().wtfs = "7";
            marginFlag_ = 74;
            sendAwaited([&] {
                link_->sendMaximum(
                    kTransferMaximumRequest, code, priceSent, 1, 74, funds,
                    [this, code, asked](const TradeAnswer& answer) { onMaximum(code, asked, answer); });
            });
        }
    } else {
        if (lastmaxzqdm_ == code && lastbsflag_ == kind) {
            return;
        }
        setAwaited(quoteAwaited_, true);
        if (laterIfWaiting(kHoldingsRequest, [this] { askMaximum(true); })) {
            return;
        }
        sendAwaited([&] {
            link_->sendHoldings(
                account_->gddm().value_or(""),
                [this, code, asked](const TradeAnswer& answer) { onHoldings(code, asked, answer); });
        });
    }
    nlastsjwtflag_ = entry.marketPrice ? 1 : 0;
    lastmaxzqdm_ = code;
    lastprice_ = price;
    lastkyzj_ = funds;
    lastbsflag_ = kind;
    form_.maximumAsked(forAnswer);
}

void OrderFigures::sendStockInfo() {
    const std::string code = form_.entry().code;
    // Put off behind an answer, it stands only if the code in the field has been found meanwhile.
    if (link_ == nullptr || !lookedUp(code) ||
        laterIfWaiting(kStockInfoRequest, [this] { sendStockInfo(); })) {
        return;
    }
    const std::uint64_t asked = figures_;
    sendAwaited([&] {
        link_->sendSecurityInfo(kStockInfoRequest, code, form_.entry().kind,
                                [this, code, asked](const TradeAnswer& a) { onStockInfo(code, asked, a); });
    });
}

void OrderFigures::sendQuote() {
    const std::string code = form_.entry().code;
    // The lookup chain's quote is the code's first, whatever repeat was asked for meanwhile.
    refresh_ = false;
    if (link_ == nullptr || !lookedUp(code) || laterIfWaiting(kQuoteRequest, [this] { sendQuote(); })) {
        return;
    }
    const std::uint64_t asked = figures_;
    sendAwaited([&] {
        link_->sendSecurityInfo(kQuoteRequest, code, 0,
                                [this, code, asked](const TradeAnswer& a) { onQuote(code, asked, a); });
    });
}

// ---- answers

void OrderFigures::onLookup(const std::string& code, std::uint64_t asked, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    if (!shown_ || !current(code, asked) || lookupOf(code) != Lookup::Pending) {
        runLater(kLookupRequest);
        return;
    }
    // Whatever it brings, the lookup has ended: what the form held back for it may go on.
    struct Ended {
        Form& form;
        ~Ended() { form.awaitedChanged(); }
    } ended{form_};
    if (timedOut(answer)) {
        // Said where the name goes, as an unknown code is: the order button tells the rest.
        const bool late = answer.failure == TradeReplyFailure::TimedOut;
        lookup_ = late ? Lookup::TimedOut : Lookup::Failed;
        forget();
        showName(late ? "查询超时" : "查询失败", true);
        runLater(kLookupRequest);
        return;
    }
    const ParseRecv& reply = answer.reply;
    const int oldMarket = market_;
    const bool found = answer.answered() && reply.bsucflag;
    market_ = found ? static_cast<int>(whole(reply.getFieldData(0, 100))) : -1;
    const auto& state = hub_.clientinfos();
    repo_ = false;
    if (state != nullptr) {
        if (const ScStrucInfo* info = state->GetScStructInfo(code, market_)) {
            decimals_ = info->nxsflag();
            market_ = info->setcode();
            bond_ = info->ngzbz() >= 0;
            repo_ = info->ngzbz() == 3;
        }
    }
    pledgeOut_ = false;
    pledgeIn_ = false;
    const int kind = form_.entry().kind;
    if (market_ == 1 && state != nullptr && state->tradeccf().IsZyckgpdm(code)) {
        (kind == 0 || kind == 2 ? pledgeOut_ : pledgeIn_) = true;
        repo_ = true;
    }
    unit_ = unitOf(bond_ || pledge(), market_, state ? state->tradeccf().nszgzdw() : 0,
                   state ? state->tradeccf().nshgzdw() : 0);
    if (found && !testZS(code, market_)) {
        // The accounts the form offers follow the market from here on.
        lookup_ = Lookup::Found;
    }
    form_.codeLookedUp(oldMarket);
    if (state != nullptr) {
        // The customer's own choice stays where it fits the code; otherwise the form takes the
        // current fund account's code of the market, never one the box happened to show first.
        const GdmxInfo* given = chosenGddm_ ? state->gdinfos().GetGddm(*chosenGddm_) : nullptr;
        if (const GdmxInfo* chosen = state->AutoChangeGddm(given, code, false, market_)) {
            takeAccount(*chosen);
        }
    }
    if (!found) {
        // An unknown code stops here: nothing of it can be ordered. Only the server's refusal says
        // that the code does not exist.
        lookup_ = answer.answered() ? Lookup::NotFound : Lookup::Failed;
        forget();
        showName(reply.psErrorData.empty() ? "证券代码不存在" : reply.psErrorData, true);
        runLater(kLookupRequest);
        return;
    }
    if (testZS(code, market_)) {
        // The server knows an index as it knows a stock, but no order can be placed for it.
        lookup_ = Lookup::Index;
        forget();
        showName(kIndexNameText, true);
        runLater(kLookupRequest);
        return;
    }
    // The lookup's own answer names the stock: the stock information may come late, or not at all.
    showName(reply.getFieldData(0, 141));
    sendStockInfo();
    runLater(kLookupRequest);
}

void OrderFigures::onStockInfo(const std::string& code, std::uint64_t asked, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    if (!shown_ || timedOut(answer) || !current(code, asked)) {
        if (shown_ && current(code, asked)) {
            // The chain stops here: the price and the maximum come with the next repeat, if any.
            setAwaited(false, false);
        }
        runLater(kStockInfoRequest);
        return;
    }
    const ParseRecv& reply = answer.reply;
    if (answer.answered() && reply.bsucflag) {
        onlyRunOne_ = true;
        showName(reply.getFieldData(0, 141));
        const std::string funds = reply.getFieldData(0, 301);
        form_.showFunds(funds.empty() ? "0.00" : funds);
    }
    if (pledge()) {
        setAwaited(false, maximumAwaited_);
        form_.pledgeCode();
        askMaximum(true);
        return;
    }
    sendQuote();
}

void OrderFigures::onQuote(const std::string& code, std::uint64_t asked, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    const ParseRecv& reply = answer.reply;
    // A quote of the code before a new one was typed is not this code's.
    if (!shown_ || !answer.answered() || !reply.bsucflag || !current(code, asked)) {
        if (shown_ && current(code, asked) && !refresh_) {
            // The chain's quote failed: nothing more of it comes but with a repeat.
            setAwaited(false, false);
        }
        runLater(kQuoteRequest);
        return;
    }
    // Once the quote's work is done, a quote asked for meanwhile goes out.
    struct Then {
        OrderFigures* figures;
        ~Then() { figures->runLater(kQuoteRequest); }
    } then{this};
    const bool first = !refresh_;
    setAwaited(false, maximumAwaited_);
    form_.quoteIn(reply, first);
    const std::int64_t close = price_ticks::fromText(reply.getFieldData(0, 946), decimals_).value_or(0);
    limitUp_ = EGetData::GetTPPrice(name_, code, market_, close, true);
    limitDown_ = EGetData::GetTPPrice(name_, code, market_, close, false);
    if (first) {
        askMaximum(true);
    }
    if (onlyRunOne_) {
        if (form_.entry().tradeType == 0) {
            askMaximum(true);
        }
        onlyRunOne_ = false;
    }
}

void OrderFigures::onMaximum(const std::string& code, std::uint64_t asked, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    if (shown_ && current(code, asked)) {
        setAwaited(quoteAwaited_, false);
    }
    if (shown_ && !timedOut(answer) && current(code, asked)) {
        std::string shown = form_.entry().maximum;
        if (answer.answered() && answer.reply.bsucflag) {
            shown = answer.reply.getFieldData(0, 201);
            form_.showMaximum(shown);
            maximum_ = shown.empty() ? std::nullopt : std::optional(whole(shown));
        }
        // A failed query leaves no empty label behind, except a short sale's: its "0" would read as
        // a bound the broker never gave.
        if (shown.empty() && !shortSale(form_.entry())) {
            form_.showMaximum("0");
        }
    }
    runLater(kMaximumRequest);
    runLater(kTransferMaximumRequest);
}

void OrderFigures::onHoldings(const std::string& code, std::uint64_t asked, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    if (shown_ && current(code, asked)) {
        setAwaited(quoteAwaited_, false);
    }
    if (shown_ && !timedOut(answer) && current(code, asked)) {
        const ParseRecv& reply = answer.reply;
        const TradeReplies reader(hub_.tradeInput(), hub_.queryDates());
        const auto available = [&] {
            return account_ ? reader.GetKmsl(&reply, code, account_->gddm().value_or(""),
                                             account_->xwdm().value_or(""), account_->zjzh().value_or(""))
                            : std::string("0");
        };
        // The code of an account that holds the stock stands in for one that holds none; an account
        // with something to sell stays, as the customer may have chosen it over another holder.
        const std::string holder = reader.GetGfGddm(&reply, code);
        const auto& state = hub_.clientinfos();
        if (!holder.empty() && (!account_ || holder != account_->gddm().value_or("")) && state &&
            whole(available()) <= 0) {
            if (const GdmxInfo* found = state->gdinfos().GetGddm(holder)) {
                takeAccount(*found);
            }
        }
        const std::string most = available();
        form_.showMaximum(most);
        // Only the holdings as the server gave them tell what can be sold.
        if (answer.answered() && reply.bsucflag && account_) {
            maximum_ = whole(most);
        } else {
            maximum_.reset();
        }
    }
    // Lost or unreadable, the answer may still have named another account: it is asked again.
    if (current(code, asked) && !answer.outcomeUnknown() && answer.failure != TradeReplyFailure::Replaced) {
        holdingsFor_ = figures_;
    }
    runLater(kHoldingsRequest);
}
