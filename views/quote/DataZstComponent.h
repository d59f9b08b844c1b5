#pragma once
// The minute chart of the single-stock page: the day's minutes of one stock or index as a price line,
// an average line and volume bars over a scale centred on the previous close, with the name and
// industry, a cross-hair driven by the arrow keys and the mouse, and the detail box of the minute
// under it. The page hands it each load's series and each refresh's snapshot; between loads the chart
// extends the series itself.

#include <QImage>

#include <string>
#include <vector>

#include "quote/TradingClock.h"
#include "views/base/EUBase.h"
#include "views/quote/CrossView.h"
#include "views/quote/DataDetailComponent.h"
#include "views/quote/MinuteScale.h"

class MineDelegate {
public:
    virtual ~MineDelegate() = default;
    virtual void showMineInfo() = 0;
};

class DataZstComponent : public EUBase {
public:
    // The page passes title height 40 and both fonts 15.
    DataZstComponent(const ui::Rect& frame, EGetData& hub, float titleHeight = 40, float titleFont = 15,
                     float btnFont = 15);

    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    // Draws the chart anew on the next paint. Between such calls a paint puts back the picture
    // drawn last, so that moving the cross-hair redraws only the overlay.
    void redraw();
    // How often the chart itself was drawn for the screen.
    std::uint64_t chartDraws() const { return chartDraws_; }

    // A load's series with the stock's snapshot: the cross-hair goes, the chart shows the series.
    void showMinute(const std::vector<Minute_Unit>& minutes, const SinHqInfo& info);
    // A refresh's snapshot at the server's hour and minute; false asks the page for a reload.
    bool refreshMinute(const SinHqInfo& info, std::int32_t nowHour, std::int32_t nowMinute);
    void calIt();
    float getYFromValue(float v, int pOrv) const;

    void dealKeyBoardEvent(const ui::KeyEvent& event) override;
    void mouseDown(const ui::MouseEvent& event) override;
    void mouseMoved(const ui::MouseEvent& event) override;
    void mouseDragged(const ui::MouseEvent& event) override { mouseMoved(event); }
    void mouseUp(const ui::MouseEvent& event) override;

    void showCrossInfo(double x);
    void showCrossInfoWithCursor(std::int32_t index);
    void showzstDetail(std::int32_t index);
    void dismissDetailComponent();
    // Hides the cross-hair and its detail box when shown (Esc, a page switch, a new load).
    void hideCross();

    bool dataFlag() const { return dataFlag_; }
    void setDataFlag(bool flag) { dataFlag_ = flag; }
    // False for minutes kept while a reload's answer is awaited or after the quote connection went
    // down: their lines are drawn in grey until the next load or refresh replaces them.
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);
    // Whether a series of the stock shown is held and drawn.
    bool showsMinutes() const { return dataFlag_ && !m_MinuteData_.empty(); }
    bool moveFlag() const { return moveFlag_; }
    bool haveMineFlag() const { return haveMineFlag_; }
    void setHaveMineFlag(bool flag) { haveMineFlag_ = flag; }
    bool detailShowFlag() const { return detailShowFlag_; }
    std::int32_t cursor() const { return cursor_; }
    const MinuteScale& scale() const { return scale_; }
    float m_dMaxPrice() const { return scale_.m_dMaxPrice; }
    float m_dMinPrice() const { return scale_.m_dMinPrice; }
    float m_dPriceStep() const { return scale_.m_dPriceStep; }
    std::int32_t m_dMaxVol() const { return scale_.m_dMaxVol; }
    const MinuteGeometry& minuteGeometry() const { return geometry_; }
    std::int32_t viewWidth() const { return geometry_.viewWidth; }
    std::int32_t viewHeight() const { return geometry_.viewHeight; }
    float perSecHeight() const { return geometry_.perSecHeight; }
    float perSecWidth() const { return geometry_.perSecWidth; }
    const SinHqInfo& currInfo() const { return currInfo_; }
    std::vector<Minute_Unit>& m_MinuteData() { return m_MinuteData_; }
    CrossView& zstCross() { return *zstCross_; }
    DataDetailComponent& detailComponent() { return *detailComponent_; }
    const std::vector<std::string>& hyTitleArray() const { return hyTitleArray_; }
    void setHyTitleArray(std::vector<std::string> titles) { hyTitleArray_ = std::move(titles); }
    MineDelegate* mineDelegate() const { return mineDelegate_; }
    void setMineDelegate(MineDelegate* delegate) { mineDelegate_ = delegate; }
    // The session table for the local extension; 09:30-11:30 and 13:00-15:00 unless set.
    void setTradingClock(TradingClock clock) { clock_ = std::move(clock); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeCross(std::int32_t cursor, double x);
    // The pointer's x in the chart, held inside the plot.
    double plotX(const ui::MouseEvent& event) const;

    bool dataFlag_ = false;
    bool current_ = true;
    bool moveFlag_ = false;
    bool haveMineFlag_ = false;
    bool detailShowFlag_ = false;
    std::int32_t cursor_ = 0;
    double m_nStartPosX_ = 0;
    float titleHeight_;
    float titleFont_, btnFont_;
    MinuteGeometry geometry_;
    MinuteScale scale_;
    SinHqInfo currInfo_;
    std::vector<Minute_Unit> m_MinuteData_;
    std::vector<std::string> hyTitleArray_;
    std::vector<std::string> timeTitleArray_{"9:30", "10:30", "13:00", "14:00"};
    TradingClock clock_;
    MineDelegate* mineDelegate_ = nullptr;
    CrossView* zstCross_ = nullptr;
    // Owned here while it is not in the view tree.
    std::unique_ptr<DataDetailComponent> detailHeld_;
    DataDetailComponent* detailComponent_ = nullptr;
    QImage picture_;
    bool pictureValid_ = false;
    std::uint64_t chartDraws_ = 0;
};
