#pragma once
// The single-stock page: the minute chart or the K-line chart on the left, the quote panel above the
// tick list on the right. With the minute chart shown it sends the stock's requests itself (the
// combined stock-page request in its load and refresh forms); with the K-line shown it hands the stock
// to the chart, whose feed sends every request of the K-line (load, period and adjustment changes,
// older bars, refresh) and passes each reply's snapshot and ticks back. Either way the information
// titles follow a load, each part of a reply goes to the component that shows it, and between loads
// the minute chart is extended from the snapshot and the server clock. A reply for a stock the user
// has already left, or overtaken by a newer load, is dropped. A request that a newer one (of any
// page) replaced in the connection's queue is asked again once there is room, while the page shows.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "views/base/AppClock.h"
#include "views/base/EUBase.h"
#include "views/base/KeptFigures.h"
#include "views/kline/DataFxtComponent.h"
#include "views/quote/DataHqComponent.h"
#include "views/quote/DataTickComponent.h"
#include "views/quote/DataZstComponent.h"

namespace ui {
class Label;
}

class EUZst : public EUBase, public MineDelegate {
public:
    static constexpr double kRightWidth = 210;
    static constexpr double kPanelHeight = 397;
    // Shown over the chart when a load brings nothing about the stock asked for. While the page waits
    // for the quote server the kept figures' words stand there instead, and over the ticks.
    static constexpr const char* kNoDataText = "暂无数据";

    EUZst(const ui::Rect& frame, EGetData& hub, AppClock& clock);
    ~EUZst() override;

    // The main view as the page's, the panel's and both charts' delegates.
    void setDelegates(OperProcessDelegate* process, OperZXGDelegate* zxg);

    void setFrame(const ui::Rect& frame) override;

    // Opens or reloads a stock; the page says that it waits from the call on. Reloaded, the stock's
    // figures stay in grey under the waiting words until the answer replaces them.
    void getHqData(const std::string& code, std::int32_t setcode, bool reloadFlag);
    // 1 the minute chart, 2 the K-line chart; showSwitchInfo also reloads the stock.
    void setSwitchInfo(std::int32_t which);
    void showSwitchInfo(std::int32_t which);
    void setFxtInfo(std::int32_t periodIndex, std::int32_t zbIndex);
    void clearScreenInInit();
    // The status bar's word on the quote connection changed. Without a connection, while a load is
    // on its way, the page names the stock asked for and says why it is empty (the reply, should it
    // still come, replaces both); figures it holds are marked as not current until the next reply
    // replaces them. The words follow the bar.
    void quoteLineChanged();
    void getRefreshData();
    // The figures on show are the answer to the last load and refresh of the chart in sight (none of
    // them awaited past its time, lost or owed again).
    bool figuresCurrent() const;
    // The stock in sight asked for again on its chart while its figures are current: loaded anew as
    // by getHqData, its figures stay bright, as under a refresh, until the answer is overdue.
    void askAgain(const std::string& code, std::int32_t setcode, bool reload);
    bool reloadFlag() const { return reloadFlag_; }
    void setReloadFlag(bool reload) { reloadFlag_ = reload; }

    void dealKeyBoardEvent(const ui::KeyEvent& event) override;
    void mouseMoved(const ui::MouseEvent& event) override;
    void rightMenu(int tag);
    void addZixuan(bool redrawAlways = false);

    // MineDelegate.
    void showMineInfo() override {}

    std::int32_t showFlag() const { return showFlag_; }
    bool financeShowFlag() const { return financeShowFlag_; }
    void setFinanceShowFlag(bool flag) { financeShowFlag_ = flag; }
    const std::string& gpname() const { return gpname_; }
    const SinHqInfo& currInfo() const { return currInfo_; }
    DataZstComponent& zst() { return *zst_; }
    DataFxtComponent& fxt() { return *fxt_; }
    DataHqComponent& hq() { return *hq_; }
    DataTickComponent& tick() { return *tick_; }
    const ui::Label& noDataLabel() const { return *noData_; }
    // Over the top of the tick list while the panel's or the ticks' figures are not current.
    const ui::Label& notCurrentLabel() const { return *notCurrent_; }
    const std::shared_ptr<ui::Menu>& pageMenu() const { return menu_; }
    // The industry names by the snapshot's industry code (1 the first).
    static const std::vector<std::string>& industryNames();

    // The server's date (yyyymmdd), hour and minute now; none when the server date is not the one the
    // quote server announced for the day.
    struct ServerClock {
        std::int32_t date = 0, hour = 0, minute = 0;
    };
    std::optional<ServerClock> serverClock() const;

private:
    // The minute chart's requests; the K-line's are its feed's.
    enum RequestIndex : std::int32_t { kLoad = 1, kRefresh = 4 };
    // A load the page itself owes keeps the figures shown as a refresh does: bright until overdue.
    void load(const std::string& code, std::int32_t setcode, bool reload, bool owed, bool current = false);
    void sendStockPage(RequestIndex index);
    void onStockPage(RequestIndex index, std::uint64_t serial, const std::string& code, std::int32_t setcode,
                     const QuoteAnswer<CombDataResult>& answer);
    // A reply the K-line's feed took for its chart: the page shows the snapshot and ticks.
    void onChartReply(FxtRequestIndex index, const CombDataResult& reply);
    // A reply that belongs to the stock shown: the snapshot, if any, names it.
    bool isPageStock(const CombDataResult& reply, const std::string& code, std::int32_t setcode) const;
    void takeLoad(const CombDataResult& reply);
    // A load that brought no snapshot: the stock asked for, named from the code tables (its code when
    // they do not know it), stands in the title.
    void takeEmptyLoad();
    // A load that failed: the stock asked for is named as above, and a load that found no
    // connection says so; the next refresh loads it again.
    void takeFailedLoad(QuoteFailure failure);
    void showNoData(const char* why);
    // The panel and the ticks show nothing (another stock, or one without data).
    void clearFigures();
    // The kept figures' look: while they are not current the figures on show stay, greyed, under the
    // words; once current, the marks go from the parts a reply has made current again.
    void showKept();
    // The chart's words are the connection's or the wait's, not that the stock has no data.
    bool saysWhyNotCurrent() const;
    void takeRefresh(const CombDataResult& reply);
    void showTicks(const SinHqInfo& info, const CombDataResult& reply);
    void sendInfoTitles();
    void showChart(std::int32_t which);
    void hideCrosses();
    void toNeighbour(bool next);
    void backToList();

    AppClock& clock_;
    std::int32_t showFlag_ = 1;
    // Counts the loads: a reply to the page's own requests counts only while no load followed it.
    std::uint64_t loadSerial_ = 0;
    // A load was sent and neither its reply nor its failure has come.
    bool loadWaiting_ = false;
    bool financeShowFlag_ = false;
    bool reloadFlag_ = false;
    // The reload owed is the page's own (the minutes could not be carried on), not a lost answer's.
    bool routineReload_ = false;
    // The minute chart's refresh and the information titles, when a newer request replaced them.
    ReplacedRequest refreshRequest_;
    ReplacedRequest titlesRequest_;
    std::string gpname_;
    SinHqInfo currInfo_;
    DataZstComponent* zst_ = nullptr;
    DataFxtComponent* fxt_ = nullptr;
    DataHqComponent* hq_ = nullptr;
    DataTickComponent* tick_ = nullptr;
    ui::Label* noData_ = nullptr;
    ui::Label* notCurrent_ = nullptr;
    std::shared_ptr<ui::Menu> menu_;
    // The panel's, the ticks' and the minute chart's; the K-line's bars are its feed's.
    KeptFigures kept_;
};
