#pragma once
// The K-line chart view: the chart model with its drawing, the legend and axis labels, the three
// pop-ups (period, indicator, price adjustment), the cross-hair and the bar detail box, and the keys
// and mouse that drive them. The single-stock page owns it and routes keys to it.
//
// Made with the hub, the chart asks the quote server for its bars itself (KLineFeed): the host opens
// a stock with loadStock, calls refreshStock on its refresh timer, and hears of each reply's snapshot
// and ticks through setReplyObserver. Without the hub the host hands it bars (showAnalyse) and answers
// its DataFXTDelegate questions.

#include <QRegion>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/ui/PopUpButton.h"
#include "platform/ui/ScreenBitmap.h"
#include "platform/ui/TextField.h"
#include "views/base/AppClock.h"
#include "views/base/EUBase.h"
#include "views/kline/DataFxtDetailComponent.h"
#include "views/kline/KLineDrawing.h"
#include "views/kline/KLineFeed.h"
#include "views/kline/KLineLayout.h"
#include "views/kline/KLineModel.h"

class DataFxtComponent : public EUBase {
public:
    // The page passes title height 20 and date row 17.
    explicit DataFxtComponent(const ui::Rect& frame, float titleHeight = 20, float dateHeight = 17);
    DataFxtComponent(const ui::Rect& frame, EGetData& hub, float titleHeight = 20, float dateHeight = 17);
    // With the application clock a paging request that gets no answer ends after the quote time-out;
    // the clock also gives the server's time for the live update. The clock must outlive the chart.
    DataFxtComponent(const ui::Rect& frame, EGetData& hub, AppClock& clock, float titleHeight = 20,
                     float dateHeight = 17);
    ~DataFxtComponent() override;

    KLineModel& model() { return model_; }
    const KLineModel& model() const { return model_; }
    const KLineLayout& layout() const { return layout_; }
    // Made with the hub the chart answers its own questions; a host delegate takes them over.
    void setDelegate(DataFXTDelegate* delegate) { model_.setDelegate(delegate); }

    // --- The quote server (made with the hub) ------------------------------------------------------
    // Opens or reloads a stock: the chart empties and asks for its newest bars (request 1 with snapshot
    // and ticks).
    void loadStock(const std::string& gpcode, std::int32_t setcode, bool current = false);
    // The host's refresh timer: snapshot and ticks (request 4), and the newest bar follows them; a load
    // whose answer failed is asked again instead.
    void refreshStock();
    // The tick list's row count, sent with every request.
    void setTickCount(std::int32_t count);
    // Each reply of a load and of a refresh for the stock shown, with its snapshot and ticks.
    void setReplyObserver(KLineFeed::ReplyObserver observer);
    // The requests; none without the hub.
    KLineFeed* feed() { return feed_.get(); }

    // A page of bars with the stock's snapshot (requests 1 and 2): the cross-hair goes, the detail box
    // takes the snapshot and the period, and the title names the snapshot's stock.
    void showAnalyse(std::span<const Analyse_Unit> bars, const SinHqInfo& info);
    // The stock the chart is titled with while it holds no bars (the one asked for, before its
    // snapshot names it).
    void setTitleName(const std::string& name);
    const std::string& titleName() const { return titleName_; }

    // The refresh timer's snapshot with the server's date and time: the newest bar follows it and the
    // chart redraws when it changed; the bars are current again. Always answers true.
    bool refreshAnalyse(const SinHqInfo& info, std::int32_t nowDate, std::int32_t nowHour,
                        std::int32_t nowMinute);

    // False for bars that are not current (kept through a reload, an answer overdue or lost, the
    // quote connection gone): they are drawn in grey, with the legend's values and the price scale,
    // until the next reply brings bars or a snapshot (showAnalyse, refreshAnalyse).
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);

    void setFrame(const ui::Rect& frame) override;
    // The whole chart drawn directly: price, volume and indicator panes, then the cross-hair.
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    // What the screen gets: the panes from the picture kept of them (drawn anew when the chart's data,
    // size or the pixel ratio changed, or after redraw()), then the cross-hair over it. A cross-hair
    // move thus costs one copy and two lines.
    void paintForScreen(ui::Canvas& canvas, double ratio);
    // The panes changed: the next paint draws them anew. (Moving the cross-hair needs only update().)
    void redraw();
    // How often the panes were drawn into the picture.
    std::uint64_t chartDraws() const { return chartDraws_; }
    // What a cross-hair move from `before` to where it is now repaints (Qt's y-down pixels of the
    // view): the strips of the lines' old and new places. The panes beneath come from the picture.
    QRegion crossHairStrips(ui::Point before) const;

    // The legend for the cursor bar and, while the cross-hair is shown, the detail box.
    void drawCaption();

    // The cross-hair and the detail box.
    bool crossShown() const { return crossShown_; }
    ui::Point crossPoint() const { return {crossX_, crossY_}; }
    void showFxtDetail();
    void hideFxtDetail();
    // Hides the cross-hair and the detail box (Esc, a page switch, a new load).
    void hideCross();
    DataFxtDetailComponent& detailView() { return *detailView_; }

    // Keys and mouse.
    void dealKeyBoardEvent(const ui::KeyEvent& event) override;
    void mouseDown(const ui::MouseEvent& event) override;
    void mouseMoved(const ui::MouseEvent& event) override;
    void mouseDragged(const ui::MouseEvent&) override {}
    void mouseUp(const ui::MouseEvent& event) override;
    bool moveFlag() const { return moveFlag_; }

    // The pop-ups' actions, by the chosen entry's tag.
    void periodClickAction(int tag);
    void zbClickAction(int tag);
    void fqClickAction(int tag);
    void changeZb(std::int32_t zbIndex);

    // The controls.
    ui::TextField& nameField() { return *nameField_; }
    ui::TextField& legendField(std::size_t i) { return *legendFields_[i]; }  // pMA5 ... zb4
    ui::TextField& axisLabel(std::size_t i) { return *axisArray_[i]; }
    ui::PopUpButton& zqButton() { return *zqButton_; }
    ui::PopUpButton& zbButton() { return *zbButton_; }
    ui::PopUpButton& fqButton() { return *fqButton_; }

    static constexpr std::size_t kLegendFieldCount = 10;
    // The message shown once the backward adjustment is chosen.
    static const char* const kBackwardAlert;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the panes' picture shows: when any of it changed, the picture is drawn anew.
    struct PictureKey {
        bool dataFlag = false;
        bool current = true;
        const void* barsData = nullptr;
        std::size_t barCount = 0;
        std::array<float, 6> newest{};
        std::array<std::int32_t, 7> window{};
        std::array<float, 10> scale{};
        bool operator==(const PictureKey&) const = default;
    };
    PictureKey pictureKey() const;
    // What a draw paints: the model's scene, greyed while the bars are not current.
    KLineScene scene() const;
    // Draws the panes' picture anew when what it shows changed.
    void preparePicture(double ratio);
    void prepareFullDrawing();
    void paintCrossHair(ui::Canvas& canvas) const;
    // Repaints only where the cross-hair was (at `before`) and is now.
    void updateCrossHair(ui::Point before);
    // The title, the pop-ups' choices, the axis labels and the legend, after a full drawing.
    void updateLabels();
    // Sets whether the bars are current, greying or restoring the labels that describe them; answers
    // what it was.
    bool takeCurrent(bool current);
    // Without bars: the title of the stock and period asked for, empty axis labels and legend.
    void emptyLabels();
    void layoutLabel();
    void placeControls();
    void placeCross(std::int32_t bar);
    // The cross-hair went: the cursor and the legend return to the window's newest bar.
    void legendBackToWindow();
    // The bar under window x (clamped into the bar area), no further than the last bar.
    std::int32_t barAt(double x) const;
    void arrowLeft();
    void arrowRight();
    void zoom(bool out);
    // After the window moved: scale and indicator range, then a redraw.
    void windowChanged();

    KLineLayout layout_;
    KLineModel model_;
    ui::TextField* nameField_ = nullptr;
    std::array<ui::TextField*, kLegendFieldCount> legendFields_{};
    std::array<ui::TextField*, KLineLayout::kAxisLabelCount> axisArray_{};
    ui::PopUpButton* zbButton_ = nullptr;
    ui::PopUpButton* zqButton_ = nullptr;
    ui::PopUpButton* fqButton_ = nullptr;
    DataFxtDetailComponent* detailView_ = nullptr;

    std::string titleName_;
    std::unique_ptr<KLineFeed> feed_;
    ui::ScreenBitmap picture_;
    PictureKey pictureKey_;
    std::uint64_t chartDraws_ = 0;
    bool current_ = true;
    bool crossShown_ = false;
    double crossX_ = 0, crossY_ = 0;
    bool moveFlag_ = false;
};
