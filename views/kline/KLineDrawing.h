#pragma once
// The K-line chart's drawing, computed from the model and the layout: the frames and grid, the
// candles and average lines of the price pane, the volume pane, the indicator pane, the twelve axis
// texts and the legend. Nothing here touches a view; DataFxtComponent paints and places the results.
//
// Values that may not be drawn (the engine's no-value mark, anything not finite) are never drawn: a
// line breaks there and the legend shows "--". Nothing is drawn while the pitch or the height unit is
// not positive.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "views/kline/KLineLayout.h"
#include "views/kline/KLineModel.h"
#include "views/kline/KLineScene.h"

// Shown for a value that does not exist.
inline constexpr const char* kNoValueText = "--";

// The three red frames, the unit box, the bottom and right edges and the dashed grid: what an empty
// chart shows.
KLineScene framesAndGrid(const KLineLayout& layout);
// Candles, then the MA5, MA10 and MA20 lines.
KLineScene priceScene(const KLineModel& model, const KLineLayout& layout);
// Volume bars, then the VOL5 and VOL10 lines.
KLineScene volumeScene(const KLineModel& model, const KLineLayout& layout);

// What the indicator pane is drawn from: the model's records, window, pitch and range.
struct IndicatorFrame {
    std::span<const zb_Unit> records;
    std::span<const std::int32_t> sides;  // SAR: 0 rising, 1 falling, per bar
    std::span<const Analyse_Unit> bars;   // the price bars under BOLL and SAR
    std::int32_t zbIndex = 0;
    std::int32_t left = 0, count = 0;  // the window; count 0 draws nothing
    double dPer = 0, dWidth = 0;
    float maxZb = 0, minZb = 0;
    ui::Rect zbRect;
    float unit = 0;

    // Nothing to draw (count 0) without data or without room.
    static IndicatorFrame of(const KLineModel& model, const KLineLayout& layout);
    // The range scale (every indicator but MACD) and MACD's zero-centred scale.
    double rangeY(float v) const { return zbRect.y - zbPaneOffset(v, 2, maxZb, minZb, unit); }
    double centredY(float v) const { return zbRect.y + zbPaneOffset(v, 1, maxZb, minZb, unit); }
    double x(std::int32_t k) const { return zbRect.x + dWidth / 2 + (k - left) * dPer; }
};
// Open-high-low-close bars of the shown bars on the indicator pane's scale (under BOLL and SAR).
KLineScene barLineScene(const IndicatorFrame& frame);
// The selected indicator in the indicator plot, clipped to it.
KLineScene indicatorScene(const IndicatorFrame& frame);
// The cross-hair on (x, y): a vertical line through the price pane and the two plots, a horizontal one
// across the bar area.
KLineScene crossHairScene(const KLineLayout& layout, float x, float y);

// Everything the drawing paints, in order: frames and grid, and with data the price, volume and
// indicator panes.
KLineScene chartScene(const KLineModel& model, const KLineLayout& layout);

// The texts of the twelve axis labels, in the order of KLineLayout::axisLabels.
std::array<std::string, KLineLayout::kAxisLabelCount> axisTexts(const KLineModel& model);
// Shorter forms of axis label `index`, to try in order when its text does not fit its field (OBV's
// units of ten thousand and of a million); none for most labels.
std::vector<std::string> shorterAxisTexts(const KLineModel& model, int index);

// "%@(日线)" and its siblings with the stock's name.
std::string chartTitle(const std::string& name, std::int32_t periodIndex);

// One legend field's new text and frame; absent when the field keeps what it shows.
struct LegendField {
    std::string text;
    ui::Rect frame;
};
struct KLineLegend {
    std::array<std::optional<LegendField>, 3> ma;   // pMA5, pMA10, pMA20
    std::array<std::optional<LegendField>, 3> vol;  // vol1, vol2, vol3
    std::array<std::optional<LegendField>, 4> zb;   // zb1 to zb4
};
// Width of a legend text (the chart measures in the 15-point system font).
using TextWidth = std::function<double(const std::string&)>;
// The legend for the bar at the cursor; `nameRight` is the right edge of the name field. Every field
// stays absent when there is no such bar.
KLineLegend drawCaption(const KLineModel& model, const KLineLayout& layout, double nameRight,
                        const TextWidth& width);

// Prices with the snapshot's decimals: two when dataPre is 2, else three.
std::string formatPrice(float v, std::int32_t dataPre);
