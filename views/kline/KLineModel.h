#pragma once
// The K-line chart's model: the bars of one stock in one period and price adjustment, the window of
// visible bars over them with its pitch, the close and volume averages, the scales of the price,
// volume and indicator panes, paging back into older history and the live update of the newest bar.
// It draws nothing and sends nothing: the page hands it typed replies and snapshots, and it asks the
// page for bars through DataFXTDelegate. The engine's inputs (its bars and per-bar records) are kept
// in step with the bars here, and the indicator is computed once per change, not per draw.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quote/QuoteRecords.h"
#include "quote/TradingClock.h"
#include "views/kline/DataFXTDelegate.h"
#include "views/kline/engine/ZbEngine.h"

// "No average yet" in maFive, maTen and maTwn.
inline constexpr float kNoAverage = 0.00001f;

// Whether an indicator or price value may be drawn: never the engine's no-value mark, never a value
// that is not finite.
inline bool isDrawable(float v) {
    return std::isfinite(v) && !isMeanless(v);
}

// The indicator pane's offset of value v from the pane's bottom edge, for a pane 2u high showing
// [bottom, top]: kind 2 the range scale (negative upwards), kind 1 the zero-centred scale; any other kind
// gives 0.
float zbPaneOffset(float v, std::int32_t kind, float top, float bottom, float u);

// What a paging reply did to the chart.
enum class MoreBarsResult {
    Prepended,  // older bars put in front
    AllLoaded,  // the start of the history was reached, nothing put in front
    Dropped,    // the reply did not fit the bars held; the paging state ended
    Stale,      // no paging outstanding for this period and adjustment: nothing changed
};

// What a live snapshot did to the newest bar.
enum class LiveUpdateResult {
    Ignored,   // paging, backward adjustment, no bars, waiting for a reload, or not today's bars
    Rebuilt,   // the newest bar took the snapshot's figures
    Appended,  // a new minute bar was opened
};

class KLineModel {
public:
    // The page passes title height 20 and date row 17.
    KLineModel(float viewWidth, float viewHeight, float titleHeight = 20, float dateHeight = 17);

    // A resize: the bar area and the height unit follow, then the pitch and the scale.
    void setFrame(float viewWidth, float viewHeight);

    void setDelegate(DataFXTDelegate* delegate) { myDelegate_ = delegate; }
    // The hub's session table, for the live update's minute arithmetic.
    void setTradingClock(TradingClock clock) { clock_ = std::move(clock); }

    // --- What the page calls ---------------------------------------------------------------------
    // A load (requests 1 and 2): the page has set theOffset from the reply first. With m_ReadNum 0 the
    // bars replace the list; otherwise the bars held stay and only the snapshot and window are renewed.
    void showAnalyse(std::span<const Analyse_Unit> bars, const SinHqInfo& info);
    // The paging reply (request 3): `offset` is the reply's "FXTOFFSET", absent when it carried no bars.
    MoreBarsResult takeMoreBars(std::span<const Analyse_Unit> bars, std::optional<std::int16_t> offset);
    // Older bars in front of the bars held.
    void updateKLine(std::span<const Analyse_Unit> older);
    // A paging request that the quote time-out ended: the chart leaves the paging state.
    void pagingTimedOut();
    // The refresh timer's snapshot with the server's date (yyyymmdd) and time; always answers true.
    bool refreshAnalyse(const SinHqInfo& info, std::int32_t nowDate, std::int32_t nowHour,
                        std::int32_t nowMinute) {
        applyLiveQuote(info, nowDate, nowHour, nowMinute);
        return true;
    }
    LiveUpdateResult applyLiveQuote(const SinHqInfo& info, std::int32_t nowDate, std::int32_t nowHour,
                                    std::int32_t nowMinute);
    // The page's reset before a reload: the bars go, and nothing is drawn until the load arrives.
    void resetForReload();

    // --- What the keys and pop-ups call -----------------------------------------------------------
    // A new period or adjustment: the bars held go at once (they are another period's), and keys and
    // pointer are ignored until the reload arrives (waitingForBars). Out-of-range values change nothing.
    void changePeriod(std::int32_t periodIndex);
    // False when the mode is already chosen or out of range: nothing is asked for.
    bool changeFq(std::int32_t fqFlag);
    // Returns false (and does nothing) for an indicator outside 0 to 20.
    bool changeZb(std::int32_t zbIndex);
    // Asks the page for the next older page of bars unless one is outstanding.
    void askForOlderBars();
    // The window: first visible bar and number of slots, then recomputed as calDataEx does.
    void setWindow(std::int32_t leftNum, std::int32_t drawNum);
    void setCursor(std::int32_t cursor) { cursor_ = cursor; }

    // --- Window and scale -------------------------------------------------------------------------
    void prepareData();
    void calData();
    void calDataEx();
    void calDataZoom();
    void calMA();
    void calVol();
    void calIt();
    // The indicator's values and the indicator pane's range for the bars and window held.
    void calZB();
    // Price pane (n >= 1): the y of price v. Volume pane (n <= 0): the height of a volume bar.
    float getYPos(float v, std::int32_t n) const;
    // Indicator pane offset from its bottom edge; k 2 range scale, k 1 zero-centred scale.
    float getZBYPos(float v, std::int32_t k) const;
    // Centre of bar k's body, measured from the bar area's left edge.
    float barCentre(std::int32_t k) const;
    // Index of the newest bar whose date and time are the given ones, searching backwards; -1 if none.
    std::int32_t getTodayCursor(std::int32_t date, std::int32_t time) const;

    // --- State ------------------------------------------------------------------------------------
    // Nothing may be drawn: the pitch or the height unit is not positive (a narrow or short view).
    bool canDraw() const { return dPer_ > 0 && perUnitHeight_ > 0; }
    // After a period or adjustment change and before its bars arrive: keys and pointer do nothing.
    bool waitingForBars() const { return m_ReadNum() == 0; }
    // Bars of the stock and period titled are held and may be drawn, named and scaled.
    bool showsBars() const { return dataFlag_ && !bars_.empty(); }

    const std::vector<Analyse_Unit>& m_AnalyseData() const { return bars_; }
    const std::vector<zb_Unit>& m_ZbData() const { return zb_.m_ZbData; }
    const std::vector<std::int32_t>& positionArray() const { return zb_.positionArray; }
    const SinHqInfo& currInfo() const { return currInfo_; }

    bool dataFlag() const { return dataFlag_; }
    std::int32_t m_ReadNum() const { return zb_.m_ReadNum; }
    std::int32_t m_PerReadNum() const { return perReadNum_; }
    std::int32_t m_DrawNum() const { return zb_.m_DrawNum; }
    std::int32_t m_LeftNum() const { return zb_.m_LeftNum; }
    std::int32_t cursor() const { return cursor_; }
    std::int32_t periodIndex() const { return periodIndex_; }
    std::int32_t fqFlag() const { return fqFlag_; }
    std::int32_t zbIndex() const { return zb_.zbIndex; }
    std::int32_t drawIndex() const { return drawIndex_; }
    std::int32_t theOffset() const { return theOffset_; }
    bool isAllData() const { return isAllData_; }
    bool moreFxtFlag() const { return moreFxtFlag_; }

    float viewWidth() const { return viewWidth_; }
    float viewHeight() const { return viewHeight_; }
    float drawWidth() const { return drawWidth_; }
    float titleHeight() const { return titleHeight_; }
    float dateHeight() const { return dateHeight_; }
    float m_fPerUnitHeight() const { return perUnitHeight_; }
    float dPer() const { return dPer_; }
    float m_dWidth() const { return dWidth_; }
    float m_dDistance() const { return dDistance_; }
    float m_MaxPrice() const { return zb_.m_MaxPrice; }
    float m_MinPrice() const { return zb_.m_MinPrice; }
    float m_PricePerUnit() const { return pricePerUnit_; }
    std::int32_t m_MaxVol() const { return maxVol_; }
    float fVolUnit() const { return volUnit_; }
    float m_MaxZb() const { return zb_.m_MaxZb; }
    float m_MinZb() const { return zb_.m_MinZb; }
    float oriAmount() const { return oriAmount_; }
    float oriVol() const { return oriVol_; }

    // What the page writes (its reset, its reply handling and setFxtInfo:ZBIndex:).
    void setTheOffset(std::int32_t offset) { theOffset_ = offset; }
    void setIsAllData(bool all) { isAllData_ = all; }
    void setMoreFxtFlag(bool more) { moreFxtFlag_ = more; }
    // The page's setFxtInfo:ZBIndex:: each value only when not negative (and in range).
    void setFxtInfo(std::int32_t periodIndex, std::int32_t zbIndex);

private:
    void replaceBars(std::span<const Analyse_Unit> bars);
    void emptyBars();
    void setPitch(std::int32_t minimumSlots);
    void setBar(std::size_t index, const Analyse_Unit& bar);
    void appendBar(const Analyse_Unit& bar);
    void afterBarsChanged();
    LiveUpdateResult updateMinuteBar(const SinHqInfo& info, std::int32_t nowDate, std::int32_t nowHour,
                                     std::int32_t nowMinute);

    DataFXTDelegate* myDelegate_ = nullptr;
    TradingClock clock_;
    SinHqInfo currInfo_;

    std::vector<Analyse_Unit> bars_;
    // The engine's five fields of every bar, in step with bars_.
    std::vector<ZbBar> zbBars_;
    // m_ReadNum, m_LeftNum, m_DrawNum, zbIndex, the price range, the indicator range and the per-bar
    // records live here, where the engine reads and writes them.
    ZbChartState zb_;
    // calVol needs running again (the bars changed).
    bool volumesStale_ = true;

    float viewWidth_ = 0, viewHeight_ = 0, drawWidth_ = 0;
    float titleHeight_ = 0, dateHeight_ = 0;
    float perUnitHeight_ = 0;

    bool dataFlag_ = false;
    std::int32_t periodIndex_ = kInitialPeriod;
    std::int32_t fqFlag_ = 0;
    std::int32_t drawIndex_ = 2;
    std::int32_t perReadNum_ = 280;
    std::int32_t cursor_ = 0;
    float dPer_ = 0, dWidth_ = 0, dDistance_ = 0;
    float pricePerUnit_ = 0;
    std::int32_t maxVol_ = 0;
    float volUnit_ = 0;
    float oriAmount_ = 0, oriVol_ = 0;
    std::int32_t theOffset_ = 0;
    bool isAllData_ = false;
    bool moreFxtFlag_ = false;
    // The period and adjustment that the outstanding paging request asked for.
    std::int32_t pagingPeriod_ = -1, pagingFq_ = -1;

    static constexpr std::int32_t kInitialPeriod = 4;
};
