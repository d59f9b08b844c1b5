#include "views/trade/ETradeUserInfoView.h"

#include <algorithm>
#include <array>

#include "config/MoneyAmount.h"
#include "config/localCache.h"
#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"
#include "views/trade/TradeDates.h"
#include "views/trade/TradeGridCells.h"
#include "views/trade/detail/PageHub.h"

// The margin account's fixed queries by trade kind: the query sent, its request index and the column
// titles (100 wide, the last 150).
struct ETradeUserInfoView::CreditQuery {
    std::int32_t kind;
    std::int16_t code;
    std::int16_t reqIndex;
    std::vector<const char*> titles;
};

namespace {

constexpr ui::Rect kHidden{};
constexpr double kCreditWidth = 100;
constexpr double kCreditLastWidth = 150;

const std::vector<const char*> kContractTitles = {
    "资金帐号",   "币种",     "委托编号",     "证券代码",          "证券名称",     "委托日期",
    "交易所名称", "委托数量", "成交数量",     "委托金额",          "委托冻结金额", "成交金额",
    "清算金额",   "合约状态", "负载截止日期", "原始的负债截止日期"};

std::vector<const char*> with(std::vector<const char*> head, std::initializer_list<const char*> tail) {
    head.insert(head.end(), tail);
    return head;
}

bool isFixedCachedList(std::int32_t code) {
    return code == 2 || (code >= 19 && code <= 21) || (code >= 70 && code <= 72);
}

// The holdings' figures of a positions refresh that did not arrive whole: a partial sum is no market
// value, so they are unknown, and so is a total that takes them in.
void forgetHoldings(st_zjgfinfo& t) {
    for (std::int32_t c = 0; c < BzAmounts::kCurrencies; ++c) {
        t.zsz.set(c, kUnknownAmount);
        t.fdyk.set(c, kUnknownAmount);
        t.lastzsz.set(c, kUnknownAmount);
        t.zzc.set(c, kUnknownAmount);
    }
}

// The cash figures of a fund balance that did not arrive, and the totals that need them.
void forgetCash(st_zjgfinfo& t) {
    for (BzAmounts* figure : {&t.ye, &t.keyong, &t.kqzj, &t.ztzj, &t.djzj, &t.zzc, &t.gtzzc}) {
        for (std::int32_t c = 0; c < BzAmounts::kCurrencies; ++c) {
            figure->set(c, kUnknownAmount);
        }
    }
}

}  // namespace

const ETradeUserInfoView::CreditQuery* ETradeUserInfoView::creditQuery(std::int32_t tradeType) {
    static const std::array<CreditQuery, 10> kTable = {{
        {2, 106, 1110, {"交易所名称", "证券代码", "证券名称", "证券数量", "可卖数量"}},
        {3, 109, 1113, {"交易所名称", "证券代码", "证券名称", "证券数量", "可卖数量"}},
        {8,
         111,
         1115,
         {"证券代码", "证券名称", "证券数量", "库存数量", "可卖数量", "担保品折算率", "交易所名称",
          "股东代码"}},
        {9, 102, 1106, {"信用资产信息", "数值", "--", "融资信息", "数值", "--", "融券信息", "数值"}},
        {10,
         105,
         1109,
         {"资金帐号", "币种", "总资产", "总负债", "融资负债", "融券市值", "可用资金", "负债比例"}},
        {11, 120, 1124, {"序号", "信用上限", "融资保证金比例", "融券保证金比例", "担保比例"}},
        {12, 103, 1107, with(kContractTitles, {"融资本金", "融资其它费合计", "融资负载本金"})},
        {13, 104, 1108, with(kContractTitles, {"应偿还数量", "融券负债", "融券本金", "融券其它费合计"})},
        {14, 107, 1111, {"交易所名称", "证券代码", "证券名称", "担保品折算率", "备注"}},
        {15, 108, 1112, {"中签日期", "证券代码", "证券名称", "成交价格", "成交数量", "股东代码", "状态说明"}},
    }};
    for (const CreditQuery& q : kTable) {
        if (q.kind == tradeType) {
            return &q;
        }
    }
    return nullptr;
}

ETradeUserInfoView::ETradeUserInfoView(const ui::Rect& frame, EGetData& hub, AppClock& clock,
                                       std::int32_t WTtag)
    : TradePage(frame, hub),
      hub_(hub),
      clock_(clock),
      WTtag_(WTtag),
      viewRect_(frame),
      list_(
          hub, link_, [this] { return tag(); }, [this](const TradeAnswer& answer) { onSlice(answer); }),
      refreshTimer_(clock) {
    tradegrid::installMeasuredWidths();
    tradepage::openLink(link_, hub);
    creditAtCreation_ = hub.clientinfos() && hub.clientinfos()->m_bxyjyflag();
    // The panel comes with a login: no money figure of this session is known before its first
    // fund balance, and none of an earlier login may pass for it.
    if (const auto& state = hub.clientinfos()) {
        st_zjgfinfo unknown;
        forgetHoldings(unknown);
        forgetCash(unknown);
        state->setStzjgf(unknown);
    }
    barView_ = new ETradeFuncBarView(kHidden, hub, clock, *this);
    addSubview(barView_);
    const tradegrid::GridTable grid = tradegrid::addGridTable(
        *this, frame, ui::Color::white(), list_, list_, [this] { singleClick(); }, [this] { doubleClick(); });
    scrollView_ = grid.scrollView;
    table_ = grid.table;

    rightMenu_ = ui::Menu::create();
    const auto item = [this](const char* title, int tag, std::int32_t which) {
        rightMenu_->addItem(title, tag,
                            [this, which](ui::MenuItem&) { contextChoice(which, table_->clickedRow()); });
    };
    item("买入", 1405, 0);
    item("卖出", 1406, 1);
    if (creditAtCreation_) {
        item("融资买入", 1415, 2);
        item("融券卖出", 1416, 3);
    }
    rightMenu_->addSeparator();
}

ETradeUserInfoView::~ETradeUserInfoView() {
    // The table's data source and delegate go first.
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
}

std::int32_t ETradeUserInfoView::tradeType() const {
    return hub_.tradeType();
}

bool ETradeUserInfoView::isCachedList() const {
    return isFixedCachedList(tag());
}

bool ETradeUserInfoView::IsLscx() const {
    const std::int32_t code = tag();
    switch (WTtag_) {
        case 2:
            return code == 57 || code == 58 || code == 60 || code == 61 || code == 15 || code == 108;
        case 3:
            return code == 18 || code == 90 || code == 92;
        case 7:
            return code == 74 || code == 75;
        case 4:
            return code >= 34 && code <= 38;
        default:
            return false;
    }
}

std::string ETradeUserInfoView::cell(std::size_t row, std::size_t index) const {
    return list_.cell(row, index);
}

void ETradeUserInfoView::setFrame(const ui::Rect& frame) {
    TradePage::setFrame(frame);
    viewRect_ = frame;
    dealBarView();
    resetToolbar();
}

void ETradeUserInfoView::onviewWillAppear() {
    list_.paging.restart();
}

void ETradeUserInfoView::onviewDidAppear(std::int32_t) {
    list_.noteWhoAsks();
    startanimate();
    list_.paging.positionstr.clear();
    table_->setMenu(tag() == 6 ? rightMenu_ : nullptr);
    dealBarView();
    if (isCachedList() && tag() == 2) {
        showGddm();
        return;
    }
    refreshTimer_.schedule(0, [this] { refreshpage1(); });
}

void ETradeUserInfoView::refreshpage() {
    if (m_bbusy_) {
        return;
    }
    list_.noteWhoAsks();
    startanimate();
    refreshTimer_.schedule(0, [this] { refreshpage1(); });
}

void ETradeUserInfoView::refreshpage1() {
    runQuery(true);
}

void ETradeUserInfoView::refreshpage2() {
    if (m_bbusy_) {
        return;
    }
    list_.noteWhoAsks();
    startanimate();
    runQuery(false);
}

void ETradeUserInfoView::refreshpageWithDate() {
    if (m_bbusy_) {
        return;
    }
    refreshpage2();
}

void ETradeUserInfoView::cleardsdata() {
    if (list_.clear()) {
        table_->reloadData();
    }
}

void ETradeUserInfoView::tellLater(const std::string& text) {
    // The client's own query fails on the page alone: the customer did not ask for it.
    if (!list_.asked) {
        return;
    }
    // An alert about the session: shown from the run loop, and closed with the session it tells of.
    hub_.showTradeAlert(text);
}

void ETradeUserInfoView::runQuery(bool credit) {
    list_.begin();
    // The columns go with the query that answers: its kind now, whatever the hub's kind is when the
    // answer comes.
    queryKind_ = tradeType();
    if (isCachedList()) {
        sendCachedListRequest();
        stopanimate();
        return;
    }
    // Every path that sends a dated query checks its range in calendar days first; the rows shown
    // stay when it is refused.
    if (IsLscx()) {
        if (auto refusal =
                tradedates::rangeRefusal(tag(), hub_.queryDates().nStartDate, hub_.queryDates().nEndDate)) {
            stopanimate();
            tradepage::notice(hub_, *refusal);
            return;
        }
    }
    list_.paging.npagemode = kRefresh;
    // From the first row: the position text of the last answer would start the new query after it.
    list_.paging.positionstr.clear();
    cleardsdata();
    chainWidths_.clear();
    // Until its answer comes the page shows its own headers and says that it is asking, never the
    // headers or the count of the query shown before.
    knownHeaders_.show(*table_, tag());
    list_.paging.querying = true;
    list_.paging.nmaxpage = 0;
    resetToolbar();
    if (tag() == 6 && toolbarShowFlag_) {
        if (const auto& state = hub_.clientinfos()) {
            state->setStrawzjgf(st_zjgfinfo{});
        }
    }
    const std::int32_t kind = tradeType();
    if (credit && kind >= 2 && kind <= 19) {
        const CreditQuery* query = creditQuery(kind);
        if (query == nullptr) {
            // No fixed query for the kind: nothing to ask.
            removeAllColumns();
            stopanimate();
            resetToolbar();
            return;
        }
        XYCXTitle(*query);
        return;
    }
    sendSlice(kRefresh, kMaxRows);
}

void ETradeUserInfoView::sendSlice(std::int32_t mode, std::int32_t total) {
    if (!list_.send(mode, total)) {
        stopanimate();
    }
}

void ETradeUserInfoView::showCreditTitles(const CreditQuery& credit) {
    std::vector<tradegrid::KnownHeaders::Header> headers;
    for (std::size_t i = 0; i < credit.titles.size(); ++i) {
        headers.push_back(
            {credit.titles[i], i + 1 == credit.titles.size() ? kCreditLastWidth : kCreditWidth});
    }
    // Known under the code whose answers they title, for a failed answer to show.
    knownHeaders_.show(*table_, credit.code, std::move(headers));
}

void ETradeUserInfoView::XYCXTitle(const CreditQuery& credit) {
    startanimate();
    showCreditTitles(credit);
    if (credit.kind == 8) {
        hub_.tradeInput().wtfs = "7";
    }
    if (!link_) {
        stopanimate();
        return;
    }
    TradePageLink::QuerySlice slice;
    slice.code = credit.code;
    slice.start = list_.paging.pageIndex * kPageRows + hub_.GetStartIndex();
    const std::uint64_t generation = list_.generation();
    const std::int32_t kind = credit.kind;
    link_->sendQuerySlice(credit.reqIndex, slice, [this, generation, kind](const TradeAnswer& answer) {
        if (generation != list_.generation() || tradeType() != kind) {
            return;  // another query has begun since
        }
        onCreditReply(answer);
    });
}

void ETradeUserInfoView::sendCachedListRequest() {
    if (!link_) {
        return;
    }
    const std::int16_t code = static_cast<std::int16_t>(tag());
    const auto answer = [this, code](const TradeAnswer& a) { onCachedList(code, a); };
    if (code == 2) {
        link_->sendSessionQuery(code, answer);
        return;
    }
    TradePageLink::QuerySlice slice;
    slice.code = code;
    slice.start = 1;
    slice.lines = 10000;
    slice.total = 10000;
    link_->sendQuerySlice(code, slice, answer);
}

void ETradeUserInfoView::onCachedList(std::int16_t code, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    const ParseRecv& reply = answer.reply;
    const auto& state = hub_.clientinfos();
    if (code == 2) {
        if (hub_.getGDCXInfo(reply) && state && state->caches()) {
            state->caches()->SaveGddm(&state->gdinfos());
        }
        if (tag() == 2) {
            showGddm();
        }
        return;
    }
    // The fund and product lists are not read: their reply columns are not known and no page shows
    // them. Only a request that failed to reach the server, or whose reply was lost, is told.
    if (!answer.answered() && reply.btipflag) {
        tellLater(errorInfoText(reply.psErrorNum, reply.psErrorData));
    }
}

void ETradeUserInfoView::onSlice(const TradeAnswer& answer) {
    if (list_.paging.npagemode == kRefresh) {
        onChainReply(answer);
        return;
    }
    if (!answer.answered()) {
        // Nothing read it: the refusal of the builder or the connection is told here.
        if (answer.reply.btipflag) {
            tellLater(errorInfoText(answer.reply.psErrorNum, answer.reply.psErrorData));
        }
        list_.paging.finish(false);
        initGridFrame(nullptr);
        resetToolbar();
        table_->reloadData();
        stopanimate();
        return;
    }
    onPageReply(answer);
}

bool ETradeUserInfoView::OnReceiveData(int reqIndex, const ParseRecv& reply) {
    list_.receive(static_cast<std::int16_t>(reqIndex), TradeAnswer{tradeReplyFailure(reply), reply});
    return true;
}

void ETradeUserInfoView::onPageReply(const TradeAnswer& answer) {
    ParseRecv reply = answer.reply;
    cleardsdata();
    std::int32_t total = 0;
    bool success = false;
    list_.paging.positionstr = hub_.getCXInfo(reply, list_.rows, tag(), &total, &success);
    initGridFrame(&reply);
    table_->reloadData();
    resetToolbar();
    stopanimate();
}

void ETradeUserInfoView::onChainReply(const TradeAnswer& answer) {
    ParseRecv reply = answer.reply;
    const bool funds = tag() == 6 && toolbarShowFlag_;
    bool success = false;
    // One refresh, one alert: the funds query that follows fails the same way for the same cause.
    std::string told;
    if (answer.answered()) {
        if (funds) {
            hub_.GetGfcxInfo(reply, list_.paging.pageIndex == 0);
        }
        std::int32_t total = 0;
        list_.paging.positionstr = hub_.getCXInfo(reply, list_.rows, tag(), &total, &success);
        if (success) {
            initGridFrame(&reply);
            if (list_.paging.takeSlice(reply.nrownum, total)) {
                // The rows so far are shown, and counted, while the next slice comes.
                list_.paging.finish(true);
                resetToolbar();
                table_->reloadData();
                sendSlice(kRefresh, kMaxRows);
                return;
            }
        }
    } else if (reply.btipflag) {
        // Nothing read it: the refusal of the builder or the connection is told here.
        tellLater(errorInfoText(reply.psErrorNum, reply.psErrorData));
        told = reply.psErrorSign + "|" + reply.psErrorNum;
    }
    list_.paging.finish(success);
    if (!success) {
        // A failed slice carries no columns: the rows already shown keep theirs.
        if (list_.rows.empty()) {
            initGridFrame(nullptr);
        }
        if (funds) {
            if (const auto& state = hub_.clientinfos()) {
                st_zjgfinfo raw = state->strawzjgf();
                forgetHoldings(raw);
                state->setStrawzjgf(raw);
            }
        }
    }
    resetToolbar();
    table_->reloadData();
    if (funds && link_) {
        // The fund balance follows whatever became of the positions.
        TradePageLink::QuerySlice slice;
        slice.code = kFundsRequest;
        slice.start = 1;
        const std::uint64_t generation = list_.generation();
        link_->sendQuerySlice(kFundsRequest, slice, [this, generation, told](const TradeAnswer& a) {
            tradepage::keepSession(hub_, a);
            if (generation == list_.generation()) {
                onFunds(a, told);
            }
        });
        return;
    }
    stopanimate();
}

void ETradeUserInfoView::onFunds(const TradeAnswer& answer, const std::string& told) {
    ParseRecv reply = answer.reply;
    if (answer.answered()) {
        // The row reader sets the totals, or tells the server's refusal.
        std::vector<DisplayRow> lines;
        hub_.getCXInfo(reply, lines, kFundsRequest, nullptr, nullptr);
    } else if (reply.btipflag && reply.psErrorSign + "|" + reply.psErrorNum != told) {
        tellLater(errorInfoText(reply.psErrorNum, reply.psErrorData));
    }
    if (!answer.answered() || !reply.bsucflag) {
        // The holdings of this refresh stand; the cash, and the total it makes, are not known.
        if (const auto& state = hub_.clientinfos()) {
            st_zjgfinfo totals = state->strawzjgf();
            forgetCash(totals);
            state->setStzjgf(totals);
        }
    }
    // Ends on every outcome: the positions already shown stay.
    resetToolbar();
    stopanimate();
    table_->reloadData();
}

void ETradeUserInfoView::onCreditReply(const TradeAnswer& answer) {
    list_.paging.querying = false;
    ParseRecv reply = answer.reply;
    bool success = false;
    if (!answer.answered()) {
        if (reply.btipflag) {
            tellLater(errorInfoText(reply.psErrorNum, reply.psErrorData));
        }
    } else {
        std::int32_t total = 0;
        list_.paging.positionstr = hub_.getCXInfo(reply, list_.rows, tag(), &total, &success);
        if (success) {
            list_.paging.ntotalline += reply.nrownum;
        }
    }
    list_.paging.nmaxpage = list_.paging.ntotalline > 0 ? 1 : 0;
    list_.paging.failed = !success;
    resetToolbar();
    table_->reloadData();
    stopanimate();
}

void ETradeUserInfoView::removeAllColumns() {
    table_->removeAllColumns();
}

void ETradeUserInfoView::addColumn(const std::string& identifier, const std::string& title, double width) {
    table_->addColumn(identifier, title, width);
}

void ETradeUserInfoView::initGridFrame(const ParseRecv* reply) {
    removeAllColumns();
    codeIndexOverride_.reset();
    m_zqdmindex_ = reply != nullptr ? reply->getRuvIdIndex(140) : -1;
    m_kmslindex_ = reply != nullptr ? reply->getRuvIdIndex(201) : -1;
    if (reply == nullptr) {
        knownHeaders_.show(*table_, tag());
        return;
    }
    // The credit table's titles only over an answer to the credit table's own query; any other
    // answer (the positions beside a margin order, say) brings its own columns.
    const CreditQuery* credit = queryKind_ >= 2 && queryKind_ <= 19 ? creditQuery(queryKind_) : nullptr;
    if (credit != nullptr && credit->code == tag()) {
        showCreditTitles(*credit);
        return;
    }
    std::vector<tradegrid::KnownHeaders::Header> headers;
    for (const RecvField& field : reply->sFieldColstr) {
        if (!field.m_bvisible) {
            continue;
        }
        const std::size_t n = headers.size();
        if (chainWidths_.size() <= n) {
            chainWidths_.resize(n + 1, 0);
        }
        chainWidths_[n] = std::max(chainWidths_[n], static_cast<double>(field.maxwidth));
        headers.push_back({field.m_sFieldName, chainWidths_[n]});
    }
    knownHeaders_.show(*table_, tag(), std::move(headers));
}

void ETradeUserInfoView::dealBarView() {
    const std::int32_t kind = tradeType();
    if (kind == 2 || kind == 3) {
        toolbarShowFlag_ = false;
    }
    tradegrid::placeToolbar(*barView_, *scrollView_, viewRect_, toolbarShowFlag_);
    barView_->setShowType(tag());
}

void ETradeUserInfoView::resetToolbar() {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    if (tag() == 6) {
        if (!toolbarShowFlag_) {
            return;
        }
        const double height = ETradeFuncBarView::kBarHeight * barView_->fundsLinesDue();
        barView_->setFrame({0, h - height, w, height});
        tradegrid::placeTable(*scrollView_, {0, 0, w, std::max(0.0, h - height)});
    } else if (toolbarShowFlag_) {
        barView_->setFrame({0, h - ETradeFuncBarView::kBarHeight, w, ETradeFuncBarView::kBarHeight});
        tradegrid::placeTable(*scrollView_, {0, 0, w, std::max(0.0, h - ETradeFuncBarView::kBarHeight)});
    }
    tradegrid::showPaging(*barView_, list_.paging);
}

void ETradeUserInfoView::showGddm() {
    cleardsdata();
    list_.paging.failed = false;
    removeAllColumns();
    const std::array<const char*, 4> titles = {"股东代码", "股东姓名", "市场类别", "资金帐号"};
    tradegrid::FixedColumns columns(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        columns.setMaxwidth(i, static_cast<std::int32_t>(ClientInfo::textWidth(titles[i], kGridFontSize)));
    }
    std::int32_t count = 0;
    bool success = false;
    std::vector<GridRow> grid;
    if (const auto& state = hub_.clientinfos()) {
        state->GetGdCacheInfo(grid, &columns, list_.paging.pageIndex * kPageRows + 1, kPageRows, count,
                              success);
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
        addColumn(std::to_string(i), titles[i], columns.maxwidth(i));
    }
    m_zqdmindex_ = -1;
    for (GridRow& row : grid) {
        list_.rows.push_back(tradegrid::displayRow(row));
    }
    list_.paging.ntotalline = count;
    list_.paging.nmaxpage = count / kPageRows + (count % kPageRows != 0 ? 1 : 0);
    table_->reloadData();
    stopanimate();
}

void ETradeUserInfoView::getButtonClick(std::int32_t tag) {
    if (tag != 5) {
        return;
    }
    if (IsLscx()) {
        refreshpageWithDate();
    } else {
        refreshpage2();
    }
}

void ETradeUserInfoView::buttonClick(std::int32_t button) {
    if (button == 5) {
        refreshpage();
        return;
    }
    if ((button != 2 && button != 3) || m_bbusy_) {
        return;
    }
    const std::int32_t mode = button == 2 ? kNextPage : kPreviousPage;
    if (!list_.paging.step(mode)) {
        return;
    }
    if (isCachedList()) {
        if (tag() == 2) {
            showGddm();
            resetToolbar();
        }
        return;
    }
    list_.paging.npagemode = mode;
    list_.noteWhoAsks();
    startanimate();
    sendSlice(mode, list_.paging.ntotalline);
}

std::optional<std::string> ETradeUserInfoView::clickedCode(int row, std::int32_t codeIndex) const {
    if (row < 0 || static_cast<std::size_t>(row) >= list_.rows.size() || codeIndex < 0) {
        return std::nullopt;
    }
    const DisplayRow& cells = list_.rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(codeIndex) >= cells.size() ||
        !std::holds_alternative<std::string>(cells[static_cast<std::size_t>(codeIndex)])) {
        return std::nullopt;
    }
    return std::get<std::string>(cells[static_cast<std::size_t>(codeIndex)]);
}

void ETradeUserInfoView::singleClick() {
    const std::int32_t kind = tradeType();
    if (tag() == 60 || tag() == 61 || tag() == 2 || (kind >= 9 && kind <= 13)) {
        return;
    }
    const int row = table_->selectedRow();
    if (m_zqdmindex_ < 0 || !clickedCode(row, m_zqdmindex_)) {
        return;
    }
    const std::int32_t index = codeIndexOverride_        ? *codeIndexOverride_
                               : kind == 14 || kind == 3 ? 1
                               : kind == 2               ? 0
                                                         : m_zqdmindex_;
    const auto code = clickedCode(row, index);
    if (code && operProcessDelegate() != nullptr) {
        operProcessDelegate()->getHQProcess(*code, -1, 6001, -1, 1);
    }
}

void ETradeUserInfoView::doubleClick() {
    const std::int32_t kind = tradeType();
    if (tag() != 6 && kind != 14 && kind != 21 && kind != 23) {
        return;
    }
    const int row = table_->selectedRow();
    if (m_zqdmindex_ < 0 || !clickedCode(row, m_zqdmindex_)) {
        return;
    }
    std::int32_t index = m_zqdmindex_;
    std::int32_t pareOne = toolbarShowFlag_ ? 1 : -1;
    std::int32_t paraTwo = -1;
    switch (kind) {
        case 3:
            index = 1;
            pareOne = 3;
            break;
        case 2:
            pareOne = 2;
            break;
        case 14:
            index = 1;
            pareOne = 0;
            break;
        case 21:
            index = 3;
            pareOne = 21;
            paraTwo = 112;
            break;
        case 23:
            index = 3;
            pareOne = 23;
            paraTwo = 114;
            break;
        case 8:
            index = 1;
            break;
        case 1: {
            // The quantity the row may sell goes with it. The row's seat stays with the row: the order
            // takes the seat of its own shareholder account, never one copied into the shared record.
            const auto quantity = clickedCode(row, m_kmslindex_);
            paraTwo = quantity ? static_cast<std::int32_t>(std::strtol(quantity->c_str(), nullptr, 10)) : -1;
            break;
        }
        default:
            break;
    }
    if (codeIndexOverride_) {
        index = *codeIndexOverride_;
    }
    const auto code = clickedCode(row, index);
    if (code && operProcessDelegate() != nullptr) {
        operProcessDelegate()->getTradeProcess(*code, -1, 6101, pareOne, paraTwo, "");
    }
}

void ETradeUserInfoView::contextChoice(std::int32_t which, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= list_.rows.size()) {
        return;
    }
    table_->selectRow(row);
    if (tradeType() == 3) {
        codeIndexOverride_ = 1;
    }
    const std::int32_t index = codeIndexOverride_ ? *codeIndexOverride_ : m_zqdmindex_;
    const auto code = clickedCode(row, index);
    if (code && operProcessDelegate() != nullptr) {
        operProcessDelegate()->getTradeProcess(*code, -1, 6101, which, -1, "");
    }
}
