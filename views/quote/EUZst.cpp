#include "views/quote/EUZst.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "quote/EGetData.h"
#include "quote/HqStartup.h"
#include "quote/TradingClock.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/kline/KLineRequests.h"

const std::vector<std::string>& EUZst::industryNames() {
    static const std::vector<std::string> names{
        "金融行业", "其它类一", "钢铁行业", "家具行业", "石油行业", "公路桥梁", "汽车类",   "交通运输",
        "医疗器械", "酒店旅游", "房地产",   "商业百货", "物资外贸", "食品行业", "纺织行业", "电力行业",
        "农林牧渔", "传媒娱乐", "化工行业", "煤炭行业", "建筑建材", "水泥行业", "家电行业", "电子信息",
        "综合行业", "机械行业", "化纤行业", "农药化肥", "电器行业", "摩托车",   "开发区",   "自行车",
        "船舶制造", "生物制药", "电子器件", "有色金属", "酿酒行业", "造纸行业", "环保行业", "陶瓷行业",
        "服装鞋类", "供水供气", "发电设备", "其它类二", "纺织机械", "印刷包装", "塑料制品", "玻璃行业",
        "飞机制造", "其它制造", "仪器仪表", "非金属品"};
    return names;
}

namespace {

// Across the middle of the chart.
ui::Rect noDataFrame(double width, double height) {
    return {0, std::max(0.0, height / 2 - 12), std::max(0.0, width - EUZst::kRightWidth), 24};
}

// Over the first row of the tick list, just under the quote panel.
ui::Rect notCurrentFrame(double width, double height) {
    constexpr double kHeight = 22;
    return {std::max(0.0, width - EUZst::kRightWidth), std::max(0.0, height - EUZst::kPanelHeight - kHeight),
            EUZst::kRightWidth, kHeight};
}

}  // namespace

EUZst::EUZst(const ui::Rect& frame, EGetData& hub, AppClock& clock)
    : EUBase(frame, hub), clock_(clock), kept_(*this, &clock, [this] { showKept(); }) {
    const double W = frame.width, H = frame.height;
    const ui::Rect chart{frame.x, 0, W - kRightWidth, H};
    zst_ = new DataZstComponent(chart, hub, 40, 15, 15);
    zst_->setHyTitleArray(industryNames());
    zst_->setMineDelegate(this);
    addSubview(zst_);
    fxt_ = new DataFxtComponent(chart, hub, clock, 20, 17);
    fxt_->setReplyObserver(
        [this](FxtRequestIndex index, const CombDataResult& reply) { onChartReply(index, reply); });
    // The feed loads the stock again at the next refresh.
    fxt_->feed()->setLoadFailureObserver([this](FxtRequestIndex index, QuoteFailure failure) {
        if (showFlag_ != 2 || fxt_->gpcode() != gpcode()) {
            return;
        }
        // A period or adjustment change keeps the stock; its chart is empty and says why, as the
        // feed's kept bars have it.
        if (index == kFxtOpen) {
            takeFailedLoad(failure);
        }
    });
    fxt_->feed()->setKeptObserver([this] { showKept(); });
    addSubview(fxt_);
    fxt_->setHidden(true);
    hq_ = new DataHqComponent({W - kRightWidth, H - kPanelHeight, kRightWidth, kPanelHeight}, hub, clock);
    hq_->setTitleArray({"卖五", "卖四", "卖三", "卖二", "卖一", "买一", "买二", "买三", "买四", "买五"});
    hq_->setZsTitleArray({"A股成交", "B股成交", "国债成交", "基金成交", "最新指数", "今日开盘", "昨日收盘",
                          "指数涨跌", "指数涨幅", "指数振幅", "总成交量", "总成交额", "最高指数",
                          "最低指数"});
    addSubview(hq_);
    tick_ = new DataTickComponent({W - kRightWidth, 0, kRightWidth, H - kPanelHeight}, hub);
    addSubview(tick_);
    // Above both charts, whichever is shown.
    noData_ = new ui::Label(noDataFrame(W, H), kNoDataText);
    noData_->setFontSize(14);
    noData_->setTextColor(ui::Color::white());
    noData_->setAlignment(ui::Alignment::Center);
    noData_->setHidden(true);
    addSubview(noData_);
    notCurrent_ = new ui::Label(notCurrentFrame(W, H), KeptFigures::kWaitingText);
    notCurrent_->setFontSize(13);
    notCurrent_->setTextColor(ui::Color::yellow());
    notCurrent_->setBackgroundColor(ui::Color::black());
    notCurrent_->setAlignment(ui::Alignment::Center);
    notCurrent_->setHidden(true);
    addSubview(notCurrent_);

    menu_ = ui::Menu::create();
    const std::pair<const char*, int> items[] = {{"返回\t\tESC", 0}, {"切换\t\tF5", 1},
                                                 {"基本资料", 2},    {"上一支股票", 3},
                                                 {"下一支股票", 4},  {"加入自选\tCtrl+Z", 5}};
    for (const auto& [title, tag] : items) {
        menu_->addItem(title, tag, [this](ui::MenuItem& item) { rightMenu(item.tag()); });
        if (tag == 2 || tag == 4) {
            menu_->addSeparator();
        }
    }
    setMenu(menu_);
    zst_->setMenu(menu_);
    zst_->zstCross().setMenu(menu_);
    if (QuotePageLink* link = quoteLink()) {
        link->setLineFreeHandler([this] {
            if (!isVisible()) {
                return;
            }
            if (reloadFlag_ || refreshRequest_.replaced()) {
                getRefreshData();
            } else if (titlesRequest_.replaced()) {
                sendInfoTitles();
            }
        });
    }
}

EUZst::~EUZst() = default;

void EUZst::setDelegates(OperProcessDelegate* process, OperZXGDelegate* zxg) {
    setOperProcessDelegate(process);
    setOperZXGDelegate(zxg);
    hq_->setOperProcessDelegate(process);
    hq_->setOperZXGDelegate(zxg);
    zst_->setOperProcessDelegate(process);
    fxt_->setOperProcessDelegate(process);
}

void EUZst::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    const double W = frame.width, H = frame.height;
    const ui::Rect chart{0, 0, std::max(0.0, W - kRightWidth), std::max(kPanelHeight, H)};
    zst_->setFrame(chart);
    fxt_->setFrame(chart);
    hq_->setFrame({W - kRightWidth, H - kPanelHeight, kRightWidth, kPanelHeight});
    const std::int32_t ticksBefore = tick_->showNum();
    tick_->setFrame({W - kRightWidth, 0, kRightWidth, std::max(0.0, H - kPanelHeight)});
    ui::setWidgetFrame(*noData_, noDataFrame(W, H));
    ui::setWidgetFrame(*notCurrent_, notCurrentFrame(W, H));
    fxt_->setTickCount(tick_->showNum());
    for (EUBase* chartView : {static_cast<EUBase*>(zst_), static_cast<EUBase*>(fxt_)}) {
        chartView->setOffset_X(static_cast<float>(frame.x));
        chartView->setOffset_Y(static_cast<float>(frame.y));
    }
    // A taller list than the ticks held were asked for fills now rather than at the next refresh; a
    // page out of sight asks when it is shown again.
    const auto held = static_cast<std::int32_t>(tick_->m_tickData().size());
    if (isVisible() && tick_->showFlag() && tick_->showNum() > ticksBefore && held < tick_->showNum()) {
        getRefreshData();
    }
}

void EUZst::hideCrosses() {
    zst_->hideCross();
    if (fxt_->crossShown()) {
        fxt_->hideCross();
    }
}

void EUZst::getHqData(const std::string& code, std::int32_t setcode, bool reload) {
    routineReload_ = false;
    load(code, setcode, reload, false);
}

void EUZst::askAgain(const std::string& code, std::int32_t setcode, bool reload) {
    routineReload_ = false;
    load(code, setcode, reload, false, figuresCurrent());
}

void EUZst::load(const std::string& code, std::int32_t setcode, bool reload, bool owed, bool current) {
    hideCrosses();
    ++loadSerial_;
    loadWaiting_ = true;
    // Nothing of the stock shown before stays under the new one's title while its answer is awaited.
    const bool otherStock = code != gpcode() || setcode != this->setcode();
    // A reload of the stock shown (a lost answer, a switch of charts) keeps the minutes being read,
    // greyed, until the answer replaces them, as the K-line keeps its bars.
    const bool keptMinutes = !otherStock && showFlag_ == 1 && zst_->showsMinutes() &&
                             zst_->currInfo().gpcode == code && zst_->currInfo().setcode == setcode;
    if ((reload || otherStock) && showFlag_ == 1 && !keptMinutes) {
        zst_->setDataFlag(false);
        zst_->redraw();
    }
    if (otherStock) {
        clearFigures();
        noData_->setHidden(true);
    }
    if (showFlag_ != 2 && !keptMinutes) {
        zst_->m_MinuteData().clear();
    }
    // The page says that it waits from the call on, however long its request waits to go out; a
    // reload the page owes itself leaves the stock's figures as a refresh does.
    if ((owed || current) && !otherStock) {
        kept_.refreshing();
    } else {
        kept_.waiting();
    }
    setGpcode(code);
    setSetcode(setcode);
    // The window names the stock asked for from now on, however slow its answer.
    if (OperProcessDelegate* main = operProcessDelegate(); otherStock && main != nullptr && eGetData()) {
        main->getTheTitleName(stockTitleName(eGetData()->quoteHost(), code, setcode));
    }
    // The load brings what a refresh would, and the titles follow it.
    refreshRequest_.covered();
    titlesRequest_.covered();
    if (showFlag_ == 2) {
        // The chart empties itself and asks for its bars, the snapshot and the ticks.
        fxt_->setTickCount(tick_->showNum());
        fxt_->feed()->setFinanceFlag(financeShowFlag_);
        fxt_->loadStock(code, setcode, current && !otherStock);
        return;
    }
    fxt_->feed()->dropOutstanding();
    zst_->setHaveMineFlag(false);
    sendStockPage(kLoad);
}

void EUZst::sendStockPage(RequestIndex index) {
    QuotePageLink* link = quoteLink();
    if (link == nullptr) {
        return;
    }
    // The K-line's values ride along as the server expects them; the minute chart's load asks for
    // minutes instead of bars.
    CombDataRequest request =
        fxtRequest(fxt_->model(), static_cast<FxtRequestIndex>(index), setcode(), tick_->showNum());
    if (index == kLoad) {
        request.flags = kCombSnapshot | kCombTicks | kCombMinutes;
        if (financeShowFlag_) {
            request.flags |= kCombFinance;
        }
    }
    const std::string code = gpcode();
    const std::int32_t market = setcode();
    const std::uint64_t serial = loadSerial_;
    const std::uint64_t refresh = index == kRefresh ? refreshRequest_.sent() : 0;
    auto reply = [this, index, serial, refresh, code, market](QuoteAnswer<CombDataResult> answer) {
        if (index == kRefresh) {
            refreshRequest_.answered(refresh, answer.failure);
        }
        onStockPage(index, serial, code, market, answer);
    };
    if (index == kRefresh) {
        link->requestStockRefresh(code, request, std::move(reply));
    } else {
        link->requestStockPage(code, request, std::move(reply));
    }
}

bool EUZst::isPageStock(const CombDataResult& reply, const std::string& code, std::int32_t market) const {
    // Asked for a stock the page has left since: whatever it carries belongs to that stock.
    if (code != gpcode() || market != setcode() || reply.RESULTSTAT < 1) {
        return false;
    }
    return !reply.GGHQ || (reply.GGHQ->gpcode == code && reply.GGHQ->setcode == market);
}

void EUZst::onStockPage(RequestIndex index, std::uint64_t serial, const std::string& code,
                        std::int32_t market, const QuoteAnswer<CombDataResult>& answer) {
    // A newer load (another stock, or the other chart) overtook the request.
    if (serial != loadSerial_) {
        return;
    }
    if (!answer.ok() && index == kLoad && code == gpcode() && market == setcode()) {
        reloadFlag_ = true;
        routineReload_ = false;
        takeFailedLoad(answer.failure);
        return;
    }
    if (!answer.ok()) {
        kept_.failed(answer.failure);
        return;
    }
    if (!isPageStock(answer.records, code, market)) {
        return;
    }
    if (index == kLoad) {
        takeLoad(answer.records);
    } else {
        takeRefresh(answer.records);
    }
}

void EUZst::onChartReply(FxtRequestIndex index, const CombDataResult& reply) {
    // The feed drops what a newer load of its own overtook; a reply that comes after the page moved
    // to the minute chart or to another stock is the page's to drop.
    if (showFlag_ != 2 || !isPageStock(reply, fxt_->gpcode(), fxt_->setcode())) {
        return;
    }
    if (index == kFxtOpen) {
        takeLoad(reply);
    } else if (index == kFxtRefresh) {
        takeRefresh(reply);
    } else if (index == kFxtReload) {
        // The new period's or adjustment's bars, or word that it has none.
        if ((reply.FLAG & kCombBars) != 0 && reply.FXT && !reply.FXT->empty()) {
            noData_->setHidden(true);
        } else {
            showNoData(kNoDataText);
        }
    }
}

void EUZst::showTicks(const SinHqInfo& info, const CombDataResult& reply) {
    if ((reply.FLAG & kCombTicks) != 0 && reply.TICK) {
        tick_->setZsFlag(info.zsflag != 0);
        tick_->setClosep(info.closeP);
        tick_->setDataPre(info.dataPre);
        tick_->showTable(*reply.TICK);
    }
}

void EUZst::showNoData(const char* why) {
    noData_->setStringValue(why);
    noData_->setHidden(false);
}

void EUZst::clearFigures() {
    hq_->setShowFlag(false);
    hq_->setCurrent(true);
    hq_->setNeedsDisplay();
    hq_->myTableView().reloadData();
    hq_->myTableViewforZS().reloadData();
    tick_->setShowFlag(false);
    tick_->setCurrent(true);
    tick_->myTableView().reloadData();
    notCurrent_->setHidden(true);
}

void EUZst::showKept() {
    if (kept_.notCurrent()) {
        const bool panel = hq_->showFlag(), ticks = tick_->showFlag() && !tick_->m_tickData().empty();
        hq_->setCurrent(!panel);
        tick_->setCurrent(!ticks);
        zst_->setCurrent(!zst_->showsMinutes());
        notCurrent_->setStringValue(kept_.words());
        notCurrent_->setHidden(!panel && !ticks);
    } else if (hq_->isCurrent() && tick_->isCurrent()) {
        notCurrent_->setHidden(true);
    }
    // The K-line's bars wait on their own (a period change, say): the words over the chart tell
    // either wait. The chart's lines stay under them; a chart already saying that it has no data
    // keeps its words.
    const KeptFigures* bars = showFlag_ == 2 && fxt_->feed() != nullptr ? &fxt_->feed()->kept() : nullptr;
    const KeptFigures* waits =
        kept_.notCurrent() ? &kept_ : (bars != nullptr && bars->notCurrent() ? bars : nullptr);
    if (waits != nullptr) {
        if (noData_->isHidden() || saysWhyNotCurrent()) {
            showNoData(waits->words());
        }
    } else if (saysWhyNotCurrent()) {
        noData_->setHidden(true);
    }
}

bool EUZst::saysWhyNotCurrent() const {
    return !noData_->isHidden() && (noData_->stringValue() == KeptFigures::kNoConnectionText ||
                                    noData_->stringValue() == KeptFigures::kWaitingText);
}

void EUZst::takeLoad(const CombDataResult& reply) {
    loadWaiting_ = false;
    // What the panel and the ticks held is either replaced or no longer shown.
    hq_->setCurrent(true);
    tick_->setCurrent(true);
    kept_.answered();
    if (reply.GGHQ && reply.GGHQ->closeP > 0.01f) {
        noData_->setHidden(true);
    } else {
        showNoData(kNoDataText);
    }
    if (!reply.GGHQ) {
        takeEmptyLoad();
    } else {
        const SinHqInfo& info = *reply.GGHQ;
        currInfo_ = info.deepCopy();
        setSetcode(info.setcode);
        gpname_ = info.gpname;
        if (OperProcessDelegate* main = operProcessDelegate()) {
            main->getTheTitleName(gpname_);
        }
        if (info.closeP > 0.01f && info.gpcode == gpcode()) {
            hq_->showBase(info);
            // The bars, if any, are the chart's feed's.
            if ((reply.FLAG & kCombMinutes) != 0 && reply.ZST) {
                zst_->showMinute(*reply.ZST, info);
            }
            showTicks(info, reply);
        } else {
            clearFigures();
        }
    }
    if (!reply.GGHQ) {
        clearFigures();
    }
    // Minutes kept for the reload that its answer did not replace are not the stock's now.
    if (showFlag_ == 1 && !zst_->isCurrent()) {
        zst_->m_MinuteData().clear();
        zst_->setCurrent(true);
    }
    sendInfoTitles();
}

void EUZst::takeEmptyLoad() {
    // Nothing of the stock shown before may stand for this one, in the title or in what the page adds
    // to the self-selected list.
    currInfo_ = SinHqInfo();
    currInfo_.gpcode = gpcode();
    currInfo_.setcode = setcode();
    if (const EGetData* hub = eGetData()) {
        currInfo_.gpname = searchStockName(hub->quoteHost(), gpcode(), setcode());
    }
    gpname_ = currInfo_.gpname;
    if (OperProcessDelegate* main = operProcessDelegate()) {
        main->getTheTitleName(gpname_.empty() ? gpcode() : gpname_);
    }
}

void EUZst::takeFailedLoad(QuoteFailure failure) {
    loadWaiting_ = false;
    takeEmptyLoad();
    if (isConnectionFailure(failure)) {
        // Whatever the chart said before, it now says why it is empty.
        noData_->setHidden(true);
    }
    kept_.failed(failure);
}

std::optional<EUZst::ServerClock> EUZst::serverClock() const {
    const EGetData* hub = eGetData();
    if (hub == nullptr) {
        return std::nullopt;
    }
    const std::chrono::local_seconds server = serverDateTime(hub->quoteHost(), localTimeOf(clock_.now()));
    const std::int32_t date = dateNumber(server);
    if (date != hub->quoteHost().sysYMD) {
        return std::nullopt;
    }
    const std::int32_t hms = clockNumber(server);
    return ServerClock{date, hms / 10000, hms / 100 % 100};
}

void EUZst::takeRefresh(const CombDataResult& reply) {
    if (!reply.GGHQ) {
        return;
    }
    const SinHqInfo& info = *reply.GGHQ;
    currInfo_ = info.deepCopy();
    if (!(info.closeP > 0.01f) || info.gpcode != gpcode()) {
        return;
    }
    if (info.gpcode != hq_->currInfo().gpcode) {
        reloadFlag_ = true;
        routineReload_ = false;
    } else {
        hq_->showBase(info);
        showTicks(info, reply);
        kept_.answered();
    }
    // The K-line's newest bar follows the snapshot in its feed, which reloads the chart itself when
    // it must.
    const std::optional<ServerClock> now = serverClock();
    if (!now || showFlag_ == 2) {
        return;
    }
    const std::int32_t t = now->hour * 60 + now->minute;
    // A complete day of points stays as it is until the open.
    if (t >= 511 && t <= 569 && zst_->m_MinuteData().size() == 240) {
        return;
    }
    if (info.gpcode != zst_->currInfo().gpcode) {
        reloadFlag_ = true;
        routineReload_ = false;
    } else if (!zst_->refreshMinute(info, now->hour, now->minute)) {
        // Minutes missed between two refreshes: the stock's minutes are loaded again.
        reloadFlag_ = true;
        routineReload_ = true;
    }
}

void EUZst::sendInfoTitles() {
    QuotePageLink* link = quoteLink();
    if (link == nullptr) {
        return;
    }
    InfoTitleQuery query;
    query.type = 3;
    query.startx = 0;
    query.wantnum = 1;
    query.gpcode = gpcode();
    query.setcode = setcode();
    const std::string code = gpcode();
    const std::uint64_t serial = titlesRequest_.sent();
    auto reply = [this, code, serial](QuoteAnswer<InfoTitleResult> answer) {
        titlesRequest_.answered(serial, answer.failure);
        if (!answer.ok() || answer.records.RESULTSTAT < 1 || code != gpcode()) {
            return;
        }
        const std::int32_t n = answer.records.TITLENUM;
        if (n >= 1 && !zst_->haveMineFlag()) {
            zst_->setHaveMineFlag(true);
            zst_->redraw();
        } else if (n < 1 && zst_->haveMineFlag()) {
            zst_->setHaveMineFlag(false);
            zst_->redraw();
        }
    };
    // The titles only mark the chart: they never hold up a load.
    link->requestInfoTitles(query, std::move(reply), QuoteRequestRank::Side);
}

void EUZst::showChart(std::int32_t which) {
    if (which != 1 && which != 2) {
        return;
    }
    zst_->setHidden(which != 1);
    fxt_->setHidden(which != 2);
    showFlag_ = which;
}

void EUZst::setSwitchInfo(std::int32_t which) {
    showChart(which);
}

void EUZst::showSwitchInfo(std::int32_t which) {
    showChart(which);
    getHqData(std::string(gpcode()), setcode(), true);
}

void EUZst::setFxtInfo(std::int32_t periodIndex, std::int32_t zbIndex) {
    fxt_->model().setFxtInfo(periodIndex, zbIndex);
}

void EUZst::clearScreenInInit() {
    zst_->setDataFlag(false);
    zst_->redraw();
    fxt_->model().resetForReload();
    fxt_->redraw();
    clearFigures();
}

void EUZst::quoteLineChanged() {
    if (loadWaiting_ && KeptFigures::lineDown(*this)) {
        takeEmptyLoad();
        // Whatever the chart said before, it now says why it is empty.
        noData_->setHidden(true);
    }
    kept_.lineChanged();
    if (fxt_->feed() != nullptr) {
        fxt_->feed()->quoteLineChanged();
    }
}

bool EUZst::figuresCurrent() const {
    if (loadWaiting_ || reloadFlag_ || kept_.notCurrent()) {
        return false;
    }
    if (showFlag_ != 2) {
        return showFlag_ == 1 && zst_->showsMinutes();
    }
    const KLineFeed* feed = fxt_->feed();
    return feed != nullptr && !feed->reloadPending() && !feed->kept().notCurrent() &&
           fxt_->model().showsBars();
}

void EUZst::getRefreshData() {
    // A K-line whose load failed loads again as the page's reload, which says that it waits.
    if (reloadFlag_ || (showFlag_ == 2 && fxt_->feed() != nullptr && fxt_->feed()->reloadPending())) {
        reloadFlag_ = false;
        load(std::string(gpcode()), setcode(), true, std::exchange(routineReload_, false));
        return;
    }
    kept_.refreshing();
    if (showFlag_ == 2) {
        fxt_->refreshStock();
    } else {
        sendStockPage(kRefresh);
    }
}

void EUZst::toNeighbour(bool next) {
    OperProcessDelegate* main = operProcessDelegate();
    if (main == nullptr) {
        return;
    }
    const std::optional<StockInfo> stock =
        next ? main->getNextStockInfo(gpcode(), setcode()) : main->getPreStockInfo(gpcode(), setcode());
    if (stock && stock->gpcode()) {
        getHqData(*stock->gpcode(), stock->setcode(), true);
    }
}

void EUZst::backToList() {
    if (OperProcessDelegate* main = operProcessDelegate()) {
        main->getHQProcess("", -1, 6004, -1, -1);
    }
}

void EUZst::dealKeyBoardEvent(const ui::KeyEvent& event) {
    const bool kline = showFlag_ == 2;
    switch (event.keyCode) {
        case ui::key::PageUp:
            toNeighbour(false);
            break;
        case ui::key::PageDown:
            toNeighbour(true);
            break;
        case ui::key::LeftBracket:
        case ui::key::RightBracket:
        case ui::key::F8:
            if (kline) {
                fxt_->dealKeyBoardEvent(event);
            } else {
                toNeighbour(event.keyCode != ui::key::LeftBracket);
            }
            break;
        case ui::key::Return:
        case ui::key::KeypadEnter:
        case ui::key::F5:
            hideCrosses();
            showSwitchInfo(kline ? 1 : 2);
            break;
        case ui::key::Escape:
            if (!kline && zst_->zstCross().showFlag()) {
                zst_->hideCross();
            } else if (kline && fxt_->crossShown()) {
                fxt_->hideCross();
            } else {
                backToList();
            }
            break;
        case ui::key::Z:
            if (event.has(ui::ControlKey)) {
                addZixuan(true);
            }
            break;
        case ui::key::DownArrow:
        case ui::key::UpArrow:
        case ui::key::LeftArrow:
        case ui::key::RightArrow:
            if (kline) {
                fxt_->dealKeyBoardEvent(event);
            } else {
                zst_->dealKeyBoardEvent(event);
            }
            break;
        default:
            break;
    }
}

void EUZst::mouseMoved(const ui::MouseEvent& event) {
    if (showFlag_ == 2) {
        fxt_->mouseMoved(event);
    } else {
        zst_->mouseMoved(event);
    }
}

void EUZst::rightMenu(int tag) {
    switch (tag) {
        case 0:
            zst_->hideCross();
            backToList();
            break;
        case 1:
            zst_->hideCross();
            showSwitchInfo(showFlag_ == 1 ? 2 : 1);
            break;
        case 2:
            if (OperProcessDelegate* main = operProcessDelegate()) {
                main->getHQProcess(gpcode(), setcode(), 6006, -1, -1);
            }
            break;
        case 3:
            toNeighbour(false);
            break;
        case 4:
            toNeighbour(true);
            break;
        case 5:
            addZixuan();
            break;
        default:
            break;
    }
}

void EUZst::addZixuan(bool redrawAlways) {
    OperZXGDelegate* zxg = operZXGDelegate();
    // Before any stock was opened there is nothing to add.
    if (zxg == nullptr || gpcode().empty()) {
        return;
    }
    const auto answer =
        addToZixuan(*zxg, gpcode(), setcode(), zxgStockName(currInfo_.gpname, currInfo_.gpcode));
    if (answer && (redrawAlways || *answer == ui::AlertDefault)) {
        hq_->setNeedsDisplay();
    }
}
