/*
 * Builds the main view's pages as doubles that log what is asked of them and do no page work of
 * their own. A page double owns a view that logs under the same name into the same log, so calls
 * and keys appear in one sequence. A few doubles also keep a little state, such as the list
 * chosen, the chart shown or the stock on view, so that the main view gets consistent answers when
 * it asks back. The log and the panel state are held by reference and must outlive both the pages
 * and the functions that build them.
 */
#include "tests/app/FakePages.h"

#include "quote/EGetData.h"
#include "views/base/EUBase.h"

namespace {

std::string text(std::int32_t value) {
    return std::to_string(value);
}

// The view of a fake page: it logs the keys handed to it.
class RecordingView : public EUBase {
public:
    // Without a counter, replies go to the base class uncounted; here only the trade panel passes
    // one.
    RecordingView(const ui::Rect& frame, EGetData& hub, std::string name, PageLog& log,
                  std::shared_ptr<int> tradeReplies = nullptr)
        : EUBase(frame, hub), name_(std::move(name)), log_(log), tradeReplies_(std::move(tradeReplies)) {}
    void dealKeyBoardEvent(const ui::KeyEvent& event) override {
        log_.add(name_ + " key " + text(event.keyCode));
    }
    // The count goes up before the base class handles the reply, so it says that a reply arrived,
    // whatever the base returns. The using declaration below keeps the base's other overloads
    // callable, which this override would otherwise hide.
    bool OnReceiveData(int reqIndex, const ParseRecv& parser) override {
        if (tradeReplies_) {
            ++*tradeReplies_;
        }
        return EUBase::OnReceiveData(reqIndex, parser);
    }
    using EUBase::OnReceiveData;

private:
    std::string name_;
    PageLog& log_;
    std::shared_ptr<int> tradeReplies_;
};

template <class Page>
class FakePage : public Page {
public:
    // The name is copied into the member, not moved, because the view's initializer still needs
    // it.
    FakePage(const ui::Rect& frame, EGetData& hub, std::string name, PageLog& log,
             std::shared_ptr<int> tradeReplies = nullptr)
        : name_(name),
          log_(log),
          view_(std::make_unique<RecordingView>(frame, hub, name, log, tradeReplies)) {}
    EUBase& view() override { return *view_; }

protected:
    // Puts the page's name in front: "getRefreshData" from the F10 double is logged as "f10
    // getRefreshData".
    void log(const std::string& call) { log_.add(name_ + " " + call); }

private:
    std::string name_;
    PageLog& log_;
    std::unique_ptr<RecordingView> view_;
};

class FakeQuoteList : public FakePage<QuoteListPage> {
public:
    FakeQuoteList(const ui::Rect& frame, EGetData& hub, PageLog& log, std::vector<StockInfo> rows)
        : FakePage(frame, hub, "grid", log), rows_(std::move(rows)) {
        // The list starts with its first row as the current stock, so that row must have a code.
        // With no rows the view keeps the stock it was constructed with.
        if (!rows_.empty()) {
            view().setGpcode(*rows_.front().gpcode());
            view().setSetcode(rows_.front().setcode());
        }
    }
    void getTheData(std::int32_t domain, std::int32_t coltype) override {
        log("getTheData " + text(domain) + " " + text(coltype));
        // A negative argument leaves the stored value alone, though the log shows it as passed:
        // from 0 and 0, a call with 6 and -1 leaves domain 6 and column type 0.
        if (domain >= 0) {
            domain_ = domain;
        }
        if (coltype >= 0) {
            coltype_ = coltype;
        }
    }
    void refreshTheData() override { log("refreshTheData"); }
    std::int32_t gridDomain() override { return domain_; }
    std::int32_t coltype() override { return coltype_; }
    bool isInGridArray(const std::string& gpcode, std::int32_t setcode) override {
        return find(gpcode, setcode) >= 0;
    }
    std::optional<StockInfo> nextInGridArray(const std::string& gpcode, std::int32_t setcode) override {
        const int at = find(gpcode, setcode);
        // With three rows, index 2 gives 3 < 3 and so no next row. A stock not in the list has
        // index -1 and gets row 0, or nothing if the list is empty.
        return at + 1 < int(rows_.size()) ? std::optional(rows_[std::size_t(at + 1)]) : std::nullopt;
    }
    std::optional<StockInfo> preInGridArray(const std::string& gpcode, std::int32_t setcode) override {
        const int at = find(gpcode, setcode);
        // One test covers both the first row (0) and a stock not in the list (-1): neither has a
        // previous row.
        return at > 0 ? std::optional(rows_[std::size_t(at - 1)]) : std::nullopt;
    }

private:
    // Code and market must both match; of duplicate rows the first is found. Returns -1 if none
    // matches, which the callers above rely on.
    int find(const std::string& gpcode, std::int32_t setcode) const {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].gpcode() == gpcode && rows_[i].setcode() == setcode) {
                return int(i);
            }
        }
        return -1;
    }

    std::vector<StockInfo> rows_;
    std::int32_t domain_ = 0;
    std::int32_t coltype_ = 0;
};

class FakeStockPage : public FakePage<StockPage> {
public:
    FakeStockPage(const ui::Rect& frame, EGetData& hub, PageLog& log) : FakePage(frame, hub, "zst", log) {}
    void setSwitchInfo(std::int32_t chart) override {
        log("setSwitchInfo " + text(chart));
        // Other values are logged but change nothing: after 2 and then 5, showFlag() still answers
        // 2.
        if (chart == 1 || chart == 2) {
            showFlag_ = chart;
        }
    }
    std::int32_t showFlag() override { return showFlag_; }
    void getHqData(const std::string& gpcode, std::int32_t setcode, bool reload) override {
        log("getHqData " + gpcode + " " + text(setcode) + (reload ? " reload" : " keep"));
        // The view takes the new stock at once, with no request sent, so code that reads it right
        // after the call sees the stock asked for. The reload flag affects the log alone.
        view().setGpcode(gpcode);
        view().setSetcode(setcode);
    }
    void setFxtInfo(std::int32_t period, std::int32_t zbIndex) override {
        log("setFxtInfo " + text(period) + " " + text(zbIndex));
    }
    void redrawFxt() override { log("redrawFxt"); }

private:
    std::int32_t showFlag_ = 1;
};

class FakeF10Page : public FakePage<F10Page> {
public:
    FakeF10Page(const ui::Rect& frame, EGetData& hub, PageLog& log) : FakePage(frame, hub, "f10", log) {}
    void getF10Data(const std::string& gpcode, std::int32_t setcode, bool reload) override {
        log("getF10Data " + gpcode + " " + text(setcode) + (reload ? " reload" : " keep"));
        view().setGpcode(gpcode);
        view().setSetcode(setcode);
    }
    void getRefreshData() override { log("getRefreshData"); }
};

class FakeWebPage : public FakePage<WebPage> {
public:
    FakeWebPage(const ui::Rect& frame, EGetData& hub, PageLog& log) : FakePage(frame, hub, "web", log) {}
    void showWeb(const std::string& address) override { log("showWeb " + address); }
};

class FakeStatusBar : public FakePage<StatusBarPage> {
public:
    FakeStatusBar(const ui::Rect& frame, EGetData& hub, PageLog& log) : FakePage(frame, hub, "bottom", log) {}
    void getDpData() override { log("getDpData"); }
    void showTips() override { log("showTips"); }
};

class FakeTradePanel : public FakePage<TradePanel> {
public:
    FakeTradePanel(const ui::Rect& frame, EGetData& hub, PageLog& log, FakePanelState& state)
        : FakePage(frame, hub, "panel", log, state.tradeReplies), state_(state) {
        // Counts constructions and is never lowered, so a panel released and built again shows as
        // 2.
        ++state_.built;
    }
    // The base class's name and log still exist while this body runs, which is why it can log
    // here.
    ~FakeTradePanel() override { log("released"); }
    // Read from the shared state at the time of the call, so a test can change the answer while
    // the panel exists.
    std::int32_t currFunc() override { return state_.currFunc; }
    std::int32_t orderKind() override { return state_.orderKind; }
    void dealSelect(std::int32_t func, std::int32_t para) override {
        log("dealSelect " + text(func) + " " + text(para));
    }
    void dealTitleAndButton(std::int32_t func, std::int32_t para) override {
        log("dealTitleAndButton " + text(func) + " " + text(para));
    }
    void dealTradeProcess(const std::string& gpcode, std::int32_t setcode, std::int32_t typeID,
                          std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree) override {
        // The text argument comes last and unquoted, so an empty one leaves the entry ending in a
        // space.
        log("dealTradeProcess " + gpcode + " " + text(setcode) + " " + text(typeID) + " " + text(pareOne) +
            " " + text(paraTwo) + " " + pareThree);
    }
    void cleandata() override { log("cleandata"); }
    void showlockscreen() override { log("showlockscreen"); }
    void unlockscreen() override { log("unlockscreen"); }
    // As the panel does: a locked one refuses and puts its lock view up.
    bool tradeRouteAllowed() override {
        const auto& state = view().eGetData()->clientinfos();
        // With no client information the route is allowed. A refusal shows in the log as "panel
        // showlockscreen"; permission logs nothing.
        if (state && state->m_blocking()) {
            showlockscreen();
            return false;
        }
        return true;
    }

private:
    FakePanelState& state_;
};

}  // namespace

MainViewPages fakePages(PageLog& log, FakePanelState& panel, std::vector<StockInfo> gridRows) {
    MainViewPages pages;
    pages.statusBar = [&log](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
        return std::make_unique<FakeStatusBar>(frame, hub, log);
    };
    // The rows are captured by value because the parameter is gone by the time the function runs;
    // a list built later starts again from the same rows.
    pages.quoteList = [&log, gridRows](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
        return std::make_unique<FakeQuoteList>(frame, hub, log, gridRows);
    };
    pages.stockPage = [&log](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
        return std::make_unique<FakeStockPage>(frame, hub, log);
    };
    pages.webPage = [&log](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
        return std::make_unique<FakeWebPage>(frame, hub, log);
    };
    pages.f10Page = [&log](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
        return std::make_unique<FakeF10Page>(frame, hub, log);
    };
    // The panel state is captured by reference, so panels built one after another add to the same
    // counts.
    pages.tradePanel = [&log, &panel](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
        auto made = std::make_unique<FakeTradePanel>(frame, hub, log, panel);
        return made;
    };
    return pages;
}
