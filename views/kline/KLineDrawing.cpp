/*
 * Turns the chart model's window of bars and the pane layout into drawing data: scenes of coloured
 * shapes, axis texts and legend fields, with y growing upwards. chartScene begins with frames and
 * grid and, once the model has data, appends candles, volume and the chosen indicator; later
 * shapes lie over earlier ones. A Segments shape holds its points in pairs, two for each separate
 * line. The scene builders add shapes first, fill them bar by bar and drop the empty ones last.
 * Indicators are drawn from an IndicatorFrame instead of the model itself. The axis and legend
 * functions share the number formatting at the top.
 */
#include "views/kline/KLineDrawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "runtime/BoundedFormat.h"
#include "views/base/AxisLabels.h"
#include "views/kline/KLinePeriod.h"

namespace {

namespace colors = kline_colors;
using Kind = KLineShape::Kind;

// A value that rounds to zero reads as zero, without a minus sign ("0.00", not "-0.00").
std::string format(const char* fmt, double v) {
    std::string text = format_number(fmt, v);
    // Skips zeros and the point after the sign. "-0.00" runs to its end and "-0万" stops at a byte
    // that is no digit, so both lose the sign; "-0.05" stops at the digit 5 and "-12" stops at
    // once, so both keep it.
    const std::size_t zeros = text.find_first_not_of("0.", 1);
    const std::size_t end = zeros == std::string::npos ? text.size() : zeros;
    if (text.size() > 1 && text[0] == '-' && end > 1 &&
        (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end])))) {
        text.erase(0, 1);
    }
    return text;
}

// Builds the format at run time, since the number of decimals is computed: 2 gives "%.2f". Going
// through format keeps the rule about the sign of zero.
std::string fixed(int decimals, double v) {
    const std::string fmt = "%." + std::to_string(decimals) + "f";
    return format(fmt.c_str(), v);
}

// Centre of the bar shown at position i of the window.
double barX(const KLineModel& model, double paneLeft, std::int32_t i) {
    // Half a bar's width leads to the first centre, then one step per bar: with a width of 6 and a
    // step of 8, position 2 lies 3 + 16 = 19 right of the pane's edge.
    return paneLeft + model.m_dWidth() / 2.0 + i * static_cast<double>(model.dPer());
}

// Joins the points given one by one into segments; an absent point breaks the line.
class LineBuilder {
public:
    // Keeps a reference to the shape, which must stay where it is until the last point has been
    // added.
    explicit LineBuilder(KLineShape& shape) : shape_(shape) {}
    void add(std::optional<ui::Point> p) {
        // An inner point is stored twice, as the end of one segment and the start of the next: A,
        // B, C become A-B, B-C. A point with absent neighbours on both sides leaves nothing in the
        // shape.
        if (p && last_) {
            shape_.points.push_back(*last_);
            shape_.points.push_back(*p);
        }
        last_ = p;
    }

private:
    KLineShape& shape_;
    std::optional<ui::Point> last_;
};

// One missing price rules out the whole bar, so callers never compute a y from an undrawable
// value.
bool barDrawable(const Analyse_Unit& bar) {
    return isDrawable(bar.openp) && isDrawable(bar.highp) && isDrawable(bar.lowp) && isDrawable(bar.closep);
}

// Nothing to draw for this window: no data, no room, or a window outside the bars.
bool windowDrawable(const KLineModel& model) {
    // Only the window's start is held against the bars, which also rules out an empty list. The
    // end may still lie past the last bar: priceScene cuts it there, while volumeScene then draws
    // nothing.
    const auto size = static_cast<std::int64_t>(model.m_AnalyseData().size());
    return model.dataFlag() && model.canDraw() && model.m_DrawNum() > 0 && model.m_LeftNum() >= 0 &&
           model.m_LeftNum() < size;
}

// The indicator index whose axis labels may be written in 万 or 百万, since its values grow too long
// for plain figures.
constexpr std::int32_t kObvIndex = 5;

// The value of indicator label i (0 top, 1 middle, 2 bottom); none without a drawable range.
std::optional<double> indicatorAxisValue(const KLineModel& model, int i) {
    const float top = model.m_MaxZb(), bottom = model.m_MinZb();
    if (!isDrawable(top) || !isDrawable(bottom)) {
        return std::nullopt;
    }
    // Steps from the top in halves of the range: a top of 10 and a bottom of -2 give 10, 4 and -2.
    // Widening to double first keeps the subtraction from being rounded to float.
    return top - (static_cast<double>(top) - bottom) * i / 2;
}

// Rounds to whole millions: 250000000 reads "250百万", and -300000 reads "0百万" because format drops
// the sign of a zero.
std::string obvMillions(double v) {
    return format("%.0f百万", v / 1000000);
}

// With dataPre 2, 25000 reads "2.50万"; with any other value it gets three decimals, "2.500万".
std::string obvTenThousands(double v, std::int32_t dataPre) {
    return format(dataPre == 2 ? "%.2f万" : "%.3f万", v / 10000);
}

// A bar's volume as the legend and the volume axis show it: a stock's shares in lots of 100; an
// index's as the server gives it, which is the unit of its quote panel's day volume and of the
// detail box.
double shownVolume(double volume, const SinHqInfo& info) {
    // 12345 shares of a stock give 123.45 lots; the same figure of an index stays 12345.
    return info.zsflag != 0 ? volume : volume / 100;
}

// The six price labels from the top. A narrow range of a low price gets more decimals, up to two more,
// so that no two neighbouring labels read the same.
std::vector<std::string> priceAxisTexts(double top, double bottom, const SinHqInfo& info) {
    const bool index = info.zsflag != 0;
    // The fewest decimals to start from: none for an index, otherwise as many as formatPrice uses
    // for the same dataPre.
    const int base = index ? 0 : info.dataPre == 2 ? 2 : 3;
    // The function handed over must build all six texts for one number of decimals, because
    // neighbouring labels are compared with each other.
    return labelsTellingApart(base, [&](int decimals) {
        std::vector<std::string> t(6);
        for (std::size_t k = 0; k < t.size(); ++k) {
            // The step is a sixth of the range, but the labels stop at k = 5: from 12 down to 6
            // they read 12, 11, 10, 9, 8, 7, and the bottom itself has no label.
            const double v = top - (top - bottom) / 6 * static_cast<double>(k);
            if (index) {
                t[k] = fixed(decimals, v);
            } else {
                t[k] = isDrawable(static_cast<float>(v)) ? fixed(decimals, static_cast<float>(v))
                                                         : std::string(kNoValueText);
            }
        }
        return t;
    });
}

// MACD's axis: +max, 0, -max, with one decimal while the bound shows in it, else two or three.
std::string macdAxisText(float top, int i) {
    const double m = top;
    // The decimals follow the bound, not the label, so all three labels match: a bound of 0.05
    // gives "0.05", "0.00" and "-0.05".
    const int decimals = std::fabs(m) >= 0.1 ? 1 : std::fabs(m) >= 0.01 ? 2 : 3;
    return fixed(decimals, (1 - i) * m);
}

// Builders add shapes before they know whether a bar will use them. Erasing may move or destroy
// shapes, so this must come after the last use of a reference or pointer to one.
void dropEmpty(KLineScene& scene) {
    std::erase_if(scene.shapes, [](const KLineShape& s) { return s.points.empty() && s.rects.empty(); });
}

}  // namespace

std::string formatPrice(float v, std::int32_t dataPre) {
    if (!isDrawable(v)) {
        return kNoValueText;
    }
    return format(dataPre == 2 ? "%.2f" : "%.3f", v);
}

// An index outside the period table gives the bare name, so the lookup below stays in range.
std::string chartTitle(const std::string& name, std::int32_t periodIndex) {
    if (periodIndex < 0 || periodIndex >= kPeriodCount) {
        return name;
    }
    std::string title(kPeriods[static_cast<std::size_t>(periodIndex)].titleSuffix);
    // Each titleSuffix must contain "%@": otherwise find returns npos and replace throws
    // std::out_of_range.
    title.replace(title.find("%@"), 2, name);
    return title;
}

// Needs no model, so the empty chart can be drawn before data arrives.
KLineScene framesAndGrid(const KLineLayout& layout) {
    KLineScene scene;
    KLineShape& frames = scene.add(Kind::Segments, colors::frame());
    frames.antialias = false;
    for (const ui::Rect& r : {layout.kLineRect, layout.volRect, layout.zbRect}) {
        // A pane narrower than a point (a view narrower than the axis strip) keeps its corners at x.
        const double x = r.x, y = r.y, w = std::max(r.width, 1.0), h = r.height;
        // Bottom, right, top, left, each stopping a point short of the corner it meets.
        frames.points.insert(frames.points.end(), {{x, y},
                                                   {x + w, y},
                                                   {x + w, y + 1},
                                                   {x + w, y + h},
                                                   {x + w - 1, y + h},
                                                   {x, y + h},
                                                   {x, y + h - 1},
                                                   {x, y + 1}});
    }
    KLineShape& unitBox = scene.add(Kind::StrokeRects, colors::frame());
    unitBox.antialias = false;
    // A negative x in the layout means there is no unit box; the shape then stays empty and is
    // dropped at the end.
    if (layout.volumeUnitBox.x >= 0) {
        unitBox.rects.push_back(layout.volumeUnitBox);
    }
    KLineShape& edges = scene.add(Kind::Segments, colors::frame());
    edges.antialias = false;
    const double W = layout.viewWidth, H = layout.viewHeight;
    // The vertical edge lies one point inside the view so that it is not cut off; for a view
    // narrower than a point it stays at 0.
    const double right = std::max(W - 1, 0.0);
    edges.points = {{0, 1}, {W, 1}, {right, 1}, {right, H}};

    KLineShape& grid = scene.add(Kind::Segments, colors::frame());
    grid.antialias = false;
    grid.dashed = true;
    const double u = layout.unit;
    auto line = [&](const ui::Rect& pane, double y) {
        grid.points.push_back({pane.x, y});
        // Stops a point short of the pane's right side, but never ends left of its start when the
        // pane is very narrow.
        grid.points.push_back({std::max(pane.maxX() - 1, pane.x), y});
    };
    // Starts one unit above the base, whose line the pane's frame already draws. The two lower
    // panes below get three lines each: base, one unit up and two units up.
    for (int i = 1; i <= 5; ++i) {
        line(layout.kLineRect, layout.kLineRect.y + i * u);
    }
    for (int j = 0; j <= 2; ++j) {
        line(layout.volRect, layout.volRect.y + j * u);
    }
    for (int k = 0; k <= 2; ++k) {
        line(layout.zbRect, layout.zbRect.y + k * u);
    }
    dropEmpty(scene);
    return scene;
}

KLineScene priceScene(const KLineModel& model, const KLineLayout& layout) {
    KLineScene scene;
    if (!windowDrawable(model)) {
        return scene;
    }
    const std::vector<Analyse_Unit>& bars = model.m_AnalyseData();
    const std::int32_t left = model.m_LeftNum();
    // A window reaching past the last bar is cut there, so k below is a valid index.
    const std::int32_t end =
        std::min<std::int32_t>(left + model.m_DrawNum(), static_cast<std::int32_t>(bars.size()));
    const double w = model.m_dWidth(), half = w / 2;
    const double paneLeft = layout.kLineRect.x;
    // With 1 as its second argument getYPos gives a y used as it stands; volumeScene passes 0 and
    // adds the base of its plot itself.
    auto y = [&](float v) { return static_cast<double>(model.getYPos(v, 1)); };

    // Rising candles are hollow, falling ones filled, unchanged ones a cross.
    KLineShape* risingLines = &scene.add(Kind::Segments, colors::rising());
    // These pointers stay in use while further shapes are added, here and for the averages, so the
    // scene must keep its shapes at fixed addresses as it grows. The order of adding puts the
    // averages over the candles.
    KLineShape* risingBodies = &scene.add(Kind::StrokeRects, colors::rising());
    KLineShape* fallingLines = &scene.add(Kind::Segments, colors::falling());
    KLineShape* fallingBodies = &scene.add(Kind::StrokeRects, colors::falling());
    KLineShape* fallingFills = &scene.add(Kind::FillRects, colors::falling());
    KLineShape* flat = &scene.add(Kind::Segments, colors::white());
    for (std::int32_t k = left; k < end; ++k) {
        const Analyse_Unit& bar = bars[static_cast<std::size_t>(k)];
        // A skipped bar leaves its place empty: x comes from k, so the bars after it do not move
        // up.
        if (!barDrawable(bar)) {
            continue;
        }
        const double x = barX(model, paneLeft, k - left);
        const double yC = y(bar.closep), yO = y(bar.openp), yH = y(bar.highp), yL = y(bar.lowp);
        if (bar.closep > bar.openp) {
            risingBodies->rects.push_back({x - half, yO, w, yC - yO});
            // The wick is two pieces, so that it does not cross the hollow body: open 10, close
            // 11, high 12, low 9 give lines from 12 to 11 and from 10 to 9. The max and min keep a
            // high below the close, or a low above the open, from turning a piece back into the
            // body.
            risingLines->points.insert(risingLines->points.end(),
                                       {{x, std::max(yH, yC)}, {x, yC}, {x, yO}, {x, std::min(yL, yO)}});
        } else if (bar.closep < bar.openp) {
            // The rectangle starts at the lower of the two y values, so its height is not
            // negative. The body is filled in the same colour, so one wick line from low to high
            // can run straight through it.
            const ui::Rect body{x - half, std::min(yO, yC), w, std::abs(yC - yO)};
            fallingBodies->rects.push_back(body);
            fallingFills->rects.push_back(body);
            fallingLines->points.insert(fallingLines->points.end(), {{x, yL}, {x, yH}});
        } else {
            // Open equals close, so the body shrinks to a horizontal line as wide as a candle,
            // crossed by the line from low to high.
            flat->points.insert(flat->points.end(), {{x - half, yC}, {x + half, yC}, {x, yL}, {x, yH}});
        }
    }

    struct Average {
        float Analyse_Unit::*field;
        std::int32_t firstIndex;
        ui::Color color;
    };
    // firstIndex counts from the start of all bars, not of the window: a window starting at bar 3
    // gets its MA5 from bar 5 on, while one starting at bar 50 gets all three averages from its
    // left edge.
    for (const Average& a : {Average{&Analyse_Unit::maFive, 5, colors::white()},
                             Average{&Analyse_Unit::maTen, 10, colors::yellow()},
                             Average{&Analyse_Unit::maTwn, 20, colors::purple()}}) {
        // No other shape is added while this builder is at work, so its reference holds through
        // the loop.
        LineBuilder line(scene.add(Kind::Segments, a.color));
        for (std::int32_t k = std::max(left, a.firstIndex); k < end; ++k) {
            const float v = bars[static_cast<std::size_t>(k)].*a.field;
            line.add(isDrawable(v) ? std::optional<ui::Point>({barX(model, paneLeft, k - left), y(v)})
                                   : std::nullopt);
        }
    }
    dropEmpty(scene);
    return scene;
}

KLineScene volumeScene(const KLineModel& model, const KLineLayout& layout) {
    KLineScene scene;
    const std::vector<Analyse_Unit>& bars = model.m_AnalyseData();
    const std::int32_t left = model.m_LeftNum(), count = model.m_DrawNum();
    // Unlike the candles, a window reaching past the last bar gives an empty scene: left 100 and
    // count 50 need at least 150 bars. The loop can then index without a further check.
    if (!windowDrawable(model) || left + count > static_cast<std::int32_t>(bars.size())) {
        return scene;
    }
    const ui::Rect plot = layout.volumePlot();
    const double w = model.m_dWidth(), half = w / 2;
    KLineShape* risingBodies = &scene.add(Kind::StrokeRects, colors::rising());
    KLineShape* fallingBodies = &scene.add(Kind::StrokeRects, colors::falling());
    KLineShape* fallingFills = &scene.add(Kind::FillRects, colors::falling());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t k = static_cast<std::size_t>(left + i);
        const Analyse_Unit& bar = bars[k];
        if (bar.volumn <= 0) {
            continue;
        }
        // Here getYPos gives a height above the plot's base. The test is written as a negation so
        // that a NaN is skipped as well.
        const double h = model.getYPos(static_cast<float>(bar.volumn), 0);
        if (!(h > 0)) {
            continue;
        }
        // A volume too small to see still shows as a sliver.
        const ui::Rect r{barX(model, plot.x, i) - half, plot.y, w, h > 1 ? h : h + 1};
        bool rising = bar.closep > bar.openp;
        // A bar that closed where it opened takes its colour from the previous bar's close, and an
        // equal close counts as falling. The previous bar may lie left of the window; the first of
        // all bars has none and is left out.
        if (bar.closep == bar.openp) {
            if (k == 0) {
                continue;
            }
            rising = bar.closep > bars[k - 1].closep;
        }
        if (rising) {
            risingBodies->rects.push_back(r);
        } else {
            // A falling bar needs both its outline and its fill, as in priceScene; a rising one
            // stays hollow.
            fallingBodies->rects.push_back(r);
            fallingFills->rects.push_back(r);
        }
    }

    const std::vector<zb_Unit>& records = model.m_ZbData();
    const auto size = static_cast<std::int32_t>(records.size());
    // The averages come from the indicator records, which may be fewer than the bars. If they do
    // not cover the window, the volume bars already built are returned without lines. A single bar
    // could not form a segment anyway.
    if (records.empty() || size < left + count || left >= size || count < 2) {
        dropEmpty(scene);
        return scene;
    }
    const double lowest = layout.volRect.y + layout.titleHeight;
    // std::clamp requires its lower bound not to exceed the upper one, which a very low pane would
    // break without the max. A pane from 100 to 180 with a title row of 15 gives the band 115 to
    // 179.
    const double highest = std::max(lowest, layout.volRect.maxY() - 1);
    for (auto [field, color] :
         {std::pair{&zb_Unit::vol_Five, colors::white()}, std::pair{&zb_Unit::vol_Ten, colors::yellow()}}) {
        LineBuilder line(scene.add(Kind::Segments, color));
        for (std::int32_t i = 0; i < count; ++i) {
            const float v = records[static_cast<std::size_t>(left + i)].*field;
            if (!isDrawable(v)) {
                line.add(std::nullopt);
                continue;
            }
            // An average under one share has nothing to show; the line goes on from the last point.
            if (i > 0 && v < 1) {
                // Nothing is passed to the builder, so it keeps its last point and joins it to the
                // next value, whereas an absent value breaks the line. The window's first bar is
                // exempt, so a small value there still gives the line its start.
                continue;
            }
            // The lines keep to a band a title row above the bars' base: never within a row of it, and
            // never over the pane's top (an average reaching back past the window may exceed the
            // largest volume shown).
            const double y = std::clamp(plot.y + static_cast<double>(model.getYPos(v, 0)), lowest, highest);
            line.add(ui::Point{barX(model, plot.x, i), y});
        }
    }
    dropEmpty(scene);
    return scene;
}

// Gathers what indicatorScene and barLineScene need, so that neither has to ask the model.
IndicatorFrame IndicatorFrame::of(const KLineModel& model, const KLineLayout& layout) {
    IndicatorFrame f;
    f.records = model.m_ZbData();
    f.sides = model.positionArray();
    f.bars = model.m_AnalyseData();
    f.zbIndex = model.zbIndex();
    f.left = model.m_LeftNum();
    // A count of 0 is how an undrawable window is passed on: both scene functions test it first
    // and return an empty scene, whatever the other fields hold.
    f.count = windowDrawable(model) ? model.m_DrawNum() : 0;
    f.dPer = model.dPer();
    f.dWidth = model.m_dWidth();
    f.maxZb = model.m_MaxZb();
    f.minZb = model.m_MinZb();
    f.zbRect = layout.zbRect;
    f.unit = layout.unit;
    return f;
}

KLineScene barLineScene(const IndicatorFrame& f) {
    KLineScene scene;
    const auto size = static_cast<std::int32_t>(f.bars.size());
    if (f.count <= 0 || f.left < 0 || f.left >= size) {
        return scene;
    }
    // Cut to the bars here, while IndicatorPainter cuts to the records; the two lists may differ
    // in length.
    const std::int32_t end = std::min(f.left + f.count, size);
    const double half = f.dWidth / 2;
    KLineShape* byColor[3] = {&scene.add(Kind::Segments, colors::rising()),
                              &scene.add(Kind::Segments, colors::falling()),
                              &scene.add(Kind::Segments, colors::white())};
    for (std::int32_t k = f.left; k < end; ++k) {
        const Analyse_Unit& bar = f.bars[static_cast<std::size_t>(k)];
        if (!barDrawable(bar)) {
            continue;
        }
        const double x = f.x(k);
        // The index matches the order of byColor: 0 for a close above the open, 1 for one below, 2
        // for no change.
        KLineShape& s = *byColor[bar.closep > bar.openp ? 0 : bar.closep < bar.openp ? 1 : 2];
        // Three segments: a tick to the right at the close, the upright from high to low, and a
        // tick to the left at the open.
        s.points.insert(s.points.end(), {{x, f.rangeY(bar.closep)},
                                         {x + half, f.rangeY(bar.closep)},
                                         {x, f.rangeY(bar.highp)},
                                         {x, f.rangeY(bar.lowp)},
                                         {x, f.rangeY(bar.openp)},
                                         {x - half, f.rangeY(bar.openp)}});
    }
    dropEmpty(scene);
    return scene;
}

namespace {

// One line of an indicator: the record member its values are read from, and its colour.
struct Series {
    float zb_Unit::*field;
    ui::Color color;
};

// Adds one indicator's parts to a scene; indicatorScene picks the calls and their order, which
// decides what lies on top. It keeps references to the frame and the scene, so both must outlive
// it.
class IndicatorPainter {
public:
    IndicatorPainter(const IndicatorFrame& frame, KLineScene& scene)
        : f_(frame),
          scene_(scene),
          end_(std::min<std::int32_t>(frame.left + frame.count,
                                      static_cast<std::int32_t>(frame.records.size()))) {}

    // With centred set, values are placed by centredY, as the MACD histogram's are; otherwise by
    // rangeY, within the pane's minimum and maximum.
    void line(const Series& s, bool centred = false) {
        LineBuilder builder(add(Kind::Segments, s.color));
        for (std::int32_t k = f_.left; k < end_; ++k) {
            const float v = f_.records[static_cast<std::size_t>(k)].*s.field;
            builder.add(isDrawable(v)
                            ? std::optional<ui::Point>({f_.x(k), centred ? f_.centredY(v) : f_.rangeY(v)})
                            : std::nullopt);
        }
    }

    // Draws a dashed line across the whole pane at one value, without looking at the bars or
    // checking the range. Callers choose when it is wanted, and clipToBand later removes one that
    // falls outside the plot.
    void reference(float r) {
        KLineShape& s = add(Kind::Segments, colors::white());
        s.dashed = true;
        const double y = f_.rangeY(r);
        s.points = {{f_.zbRect.x, y}, {f_.zbRect.maxX(), y}};
    }

    void macdHistogram() {
        KLineShape& up = add(Kind::Segments, colors::rising());
        KLineShape& down = add(Kind::Segments, colors::falling());
        // The plot is two units high, so one unit above its base is the middle, from which the
        // sticks go up or down.
        const double middle = f_.zbRect.y + f_.unit;
        for (std::int32_t k = f_.left; k < end_; ++k) {
            const float v = f_.records[static_cast<std::size_t>(k)].macd_MACD;
            if (!isDrawable(v)) {
                continue;
            }
            // A value of exactly 0 goes with the falling colour.
            KLineShape& s = v > 0 ? up : down;
            s.points.push_back({f_.x(k), middle});
            s.points.push_back({f_.x(k), f_.centredY(v)});
        }
    }

    // The longer RSI lines follow the six-bar line until they have values of their own; all three start
    // at the first bar whose six-bar value is above 0.
    void rsiLines() {
        // Finds the common start of the three lines. If no bar in the window qualifies, first
        // reaches end_ and no line gets a point.
        std::int32_t first = f_.left;
        while (first < end_) {
            const float v = f_.records[static_cast<std::size_t>(first)].rsi_RSI1;
            if (isDrawable(v) && v > 0) {
                break;
            }
            ++first;
        }
        for (const Series& s :
             {Series{&zb_Unit::rsi_RSI1, colors::white()}, Series{&zb_Unit::rsi_RSI2, colors::yellow()},
              Series{&zb_Unit::rsi_RSI3, colors::purple()}}) {
            LineBuilder builder(add(Kind::Segments, s.color));
            for (std::int32_t k = first; k < end_; ++k) {
                const zb_Unit& r = f_.records[static_cast<std::size_t>(k)];
                float v = r.*s.field;
                // With RSI1 at 55 and RSI2 at 0, the yellow line is drawn at 55, on top of the
                // white one. An undrawable value is not replaced: it breaks the line.
                if (isDrawable(v) && v <= 0) {
                    v = r.rsi_RSI1;
                }
                builder.add(isDrawable(v) ? std::optional<ui::Point>({f_.x(k), f_.rangeY(v)}) : std::nullopt);
            }
        }
    }

    void sarCircles() {
        KLineShape& rising = add(Kind::Circles, colors::rising());
        KLineShape& falling = add(Kind::Circles, colors::green());
        // The first four bars of the window never get a circle.
        for (std::int32_t k = f_.left + 4; k < end_; ++k) {
            const float v = f_.records[static_cast<std::size_t>(k)].zb_1;
            // The sides are a separate list that may be shorter than the records; a bar beyond its
            // end gets no circle.
            if (!isDrawable(v) || static_cast<std::size_t>(k) >= f_.sides.size()) {
                continue;
            }
            const std::int32_t side = f_.sides[static_cast<std::size_t>(k)];
            // Side 0 is drawn in the rising colour and side 1 in green; another value gives no
            // circle.
            if (side != 0 && side != 1) {
                continue;
            }
            // A circle is stored as its bounding box, 4 points wide and centred on the value;
            // clipToBand works the centre out of this box again.
            const double cx = f_.x(k), cy = f_.rangeY(v);
            (side == 1 ? falling : rising).rects.push_back({cx - 2, cy - 2, 4, 4});
        }
    }

    void barLines() {
        KLineScene bars = barLineScene(f_);
        for (KLineShape& s : bars.shapes) {
            // These shapes come from a scene of their own and not through add, so their clip has
            // to be set here.
            s.clip = plot();
            scene_.shapes.push_back(std::move(s));
        }
    }

private:
    // The lower two units of the pane; the legend's indicator fields start right above, at the
    // same height of 2 units.
    ui::Rect plot() const { return {f_.zbRect.x, f_.zbRect.y, f_.zbRect.width, 2.0 * f_.unit}; }
    // Shapes are added through here so that each carries the plot as its clip. The returned
    // reference is kept while others are added, which again needs shapes that do not move.
    KLineShape& add(Kind kind, const ui::Color& color) {
        KLineShape& s = scene_.add(kind, color);
        s.clip = plot();
        return s;
    }

    const IndicatorFrame& f_;
    KLineScene& scene_;
    // One past the last bar to draw, cut to the records, so the loops above can index them
    // directly.
    std::int32_t end_;
};

// Cuts a segment to the band lo <= y <= hi; false when nothing of it lies inside.
bool clipSegment(ui::Point& a, ui::Point& b, double lo, double hi) {
    // Once this test has passed, an end outside the band has its partner inside it or on the far
    // side. The two y values then differ, and the division in cut cannot be by zero.
    if ((a.y < lo && b.y < lo) || (a.y > hi && b.y > hi)) {
        return false;
    }
    auto cut = [](ui::Point& p, const ui::Point& q, double y) {
        // t is the share of the way from p to q at which y is reached: from (0, -10) to (10, 10)
        // with the lower edge at 0, t is 0.5 and the end moves to (5, 0).
        const double t = (y - p.y) / (q.y - p.y);
        p = {p.x + t * (q.x - p.x), y};
    };
    if (a.y < lo || a.y > hi) {
        cut(a, b, a.y < lo ? lo : hi);
    }
    // A segment crossing the whole band is cut at both ends. The second cut works from the moved
    // a, which still lies on the same line, so the slope is kept.
    if (b.y < lo || b.y > hi) {
        cut(b, a, b.y < lo ? lo : hi);
    }
    return true;
}

// A value outside the pane's range (the range is taken over fewer bars than a line reaches, or the
// engine left a value out) is cut at the plot's edge instead of being drawn over the panes around it.
void clipToBand(KLineScene& scene, double lo, double hi) {
    for (KLineShape& s : scene.shapes) {
        if (s.kind == Kind::Segments) {
            std::vector<ui::Point> kept;
            kept.reserve(s.points.size());
            // Steps by two because each pair is a line of its own. A pair wholly outside vanishes,
            // which may leave the shape without points.
            for (std::size_t i = 0; i + 1 < s.points.size(); i += 2) {
                ui::Point a = s.points[i], b = s.points[i + 1];
                if (clipSegment(a, b, lo, hi)) {
                    kept.push_back(a);
                    kept.push_back(b);
                }
            }
            s.points = std::move(kept);
        } else if (s.kind == Kind::Circles) {
            // A circle is kept or dropped whole, by its centre, so one at the very edge may still
            // reach past the band by its radius.
            std::erase_if(s.rects, [&](const ui::Rect& r) {
                const double centre = r.y + r.height / 2;
                return centre < lo || centre > hi;
            });
        }
    }
}

}  // namespace

KLineScene indicatorScene(const IndicatorFrame& f) {
    KLineScene scene;
    const auto size = static_cast<std::int32_t>(f.records.size());
    // Rejects a frame without bars or without room, and an index outside the indicator table. A
    // start at or past the records' end also covers an empty list.
    if (f.count <= 0 || f.dPer <= 0 || f.unit <= 0 || f.left < 0 || f.left >= size || f.zbIndex < 0 ||
        f.zbIndex >= kZbCount) {
        return scene;
    }
    IndicatorPainter p(f, scene);
    const float top = f.maxZb, bottom = f.minZb;
    const Series white1{&zb_Unit::zb_1, colors::white()}, yellow2{&zb_Unit::zb_2, colors::yellow()},
        purple3{&zb_Unit::zb_3, colors::purple()};
    auto twoLines = [&] {
        p.line(white1);
        p.line(yellow2);
    };
    // The two lines are decided separately: a range of 30 to 200 gets 40 alone, 120 to 500 gets
    // 400 alone. The 400 line waits for a top above 450, so it never sits close under the upper
    // edge.
    auto highLowReferences = [&] {
        if (top > 450) {
            p.reference(400);
        }
        if (bottom < 40) {
            p.reference(40);
        }
    };
    auto zeroReference = [&] {
        // Zero must lie strictly inside the range; a range that merely touches it gets no line.
        if (top > 0 && bottom < 0) {
            p.reference(0);
        }
    };
    switch (f.zbIndex) {
        case 0:  // MACD: the histogram lies over both lines
            // Both lines are centred so that they share the histogram's scale around the middle
            // line.
            p.line({&zb_Unit::macd_DIF, colors::white()}, true);
            p.line({&zb_Unit::macd_DEF, colors::yellow()}, true);
            p.macdHistogram();
            break;
        case 1:
            p.line({&zb_Unit::kdj_K, colors::white()});
            p.line({&zb_Unit::kdj_D, colors::yellow()});
            p.line({&zb_Unit::kdj_J, colors::purple()});
            break;
        case 2:
            p.rsiLines();
            break;
        case 3:
            p.line({&zb_Unit::bias_BIAS1, colors::white()});
            p.line({&zb_Unit::bias_BIAS2, colors::yellow()});
            p.line({&zb_Unit::bias_BIAS3, colors::purple()});
            break;
        case 6:  // ROC
            twoLines();
            // All three references or none: a range of -8 to 5 gets none of them. Added after the
            // lines, they lie over them, while in most other cases the references come first and
            // lie below.
            if (top > 7 && bottom < -7) {
                p.reference(-6.5f);
                p.reference(0);
                p.reference(6.5f);
            }
            break;
        case 7:  // MTM
            if (top > 110 && bottom < 90) {
                p.reference(100);
            }
            twoLines();
            break;
        case 8:  // CR
            twoLines();
            p.line(purple3);
            break;
        case 9:  // DMI
            twoLines();
            p.line(purple3);
            p.line({&zb_Unit::zb_4, colors::falling()});
            break;
        case 10:  // BRAR
        case 11:  // VR
        case 12:  // TRIX
            highLowReferences();
            twoLines();
            break;
        case 13:  // EMV
        case 17:  // DPO
            zeroReference();
            twoLines();
            break;
        case 15:  // CCI
            zeroReference();
            if (top > 100) {
                p.reference(100);
            }
            if (bottom < -100) {
                p.reference(-100);
            }
            p.line(white1);
            break;
        case 16:  // PSY
            // Each reference needs the range to cross it: 30 to 80 shows 75 but not 25.
            if (top > 75 && bottom < 75) {
                p.reference(75);
            }
            if (top > 25 && bottom < 25) {
                p.reference(25);
            }
            twoLines();
            break;
        case 18:  // BOLL: the price bars over its three lines
            twoLines();
            p.line(purple3);
            p.barLines();
            break;
        case 20:  // SAR
            p.barLines();
            p.sarCircles();
            break;
        default:  // DMA, OBV, WR, ASI
            twoLines();
            break;
    }
    // Must run after the last part is added and before dropEmpty, since cutting can leave a shape
    // empty.
    clipToBand(scene, f.zbRect.y, f.zbRect.y + 2.0 * f.unit);
    dropEmpty(scene);
    return scene;
}

KLineScene crossHairScene(const KLineLayout& layout, float x, float y) {
    KLineScene scene;
    KLineShape& s = scene.add(Kind::Segments, colors::white());
    s.lineWidth = 0.8;
    const ui::Rect price = layout.kLineRect, volume = layout.volumePlot(), indicator = layout.indicatorPlot();
    // The upright is three pieces, one per plot, so it leaves the title rows between them free;
    // the level line spans the price pane alone. x and y are taken as given, so the caller must
    // keep them within the chart.
    s.points = {{x, price.y},     {x, price.maxY()},     {x, volume.y}, {x, volume.maxY()},
                {x, indicator.y}, {x, indicator.maxY()}, {price.x, y},  {price.maxX(), y}};
    return scene;
}

KLineScene chartScene(const KLineModel& model, const KLineLayout& layout) {
    KLineScene scene = framesAndGrid(layout);
    // Without data the frames and grid are the whole picture.
    if (!model.dataFlag()) {
        return scene;
    }
    scene.append(priceScene(model, layout));
    scene.append(volumeScene(model, layout));
    scene.append(indicatorScene(IndicatorFrame::of(model, layout)));
    return scene;
}

std::array<std::string, KLineLayout::kAxisLabelCount> axisTexts(const KLineModel& model) {
    std::array<std::string, KLineLayout::kAxisLabelCount> texts;
    const SinHqInfo& info = model.currInfo();
    const double top = model.m_MaxPrice(), bottom = model.m_MinPrice();
    const std::vector<std::string> prices = priceAxisTexts(top, bottom, info);
    // The six price texts fill the first six places; the texts after them are set by their named
    // positions.
    std::copy(prices.begin(), prices.end(), texts.begin());

    // In the legend's unit, scaled so that the label fits its strip.
    double largest = shownVolume(model.m_MaxVol(), info);
    const char* unit = "X1";
    // The tests run from the largest bound down, as a large volume would also pass the smaller
    // ones. 2500000 becomes "25000" with the unit "X100", and the label for half of it reads
    // "12500".
    if (largest >= 10000000) {
        largest /= 1000;
        unit = "X1000";
    } else if (largest >= 1000000) {
        largest /= 100;
        unit = "X100";
    } else if (largest >= 100000) {
        largest /= 10;
        unit = "X10";
    }
    texts[KLineLayout::kFirstVolumeLabel] = format("%.0f", largest);
    texts[KLineLayout::kFirstVolumeLabel + 1] = format("%.0f", largest / 2);
    texts[KLineLayout::kVolumeUnitLabel] = unit;

    const char* decimals = info.dataPre == 2 ? "%.2f" : "%.3f";
    for (int i = 0; i < 3; ++i) {
        std::string& text = texts[static_cast<std::size_t>(KLineLayout::kFirstIndicatorLabel + i)];
        const std::optional<double> v = indicatorAxisValue(model, i);
        // Tested before the MACD case, so that macdAxisText is handed a drawable bound.
        if (!v) {
            text = kNoValueText;
        } else if (model.zbIndex() == 0) {
            // MACD's pane is symmetric: +max, 0, -max.
            text = macdAxisText(model.m_MaxZb(), i);
        } else if (model.zbIndex() == kObvIndex && *v > 100000000) {
            // With dataPre 2, 250000000 reads "250百万" and 2500000 reads "250.00万". The comparison
            // goes by the signed value, so a negative one is written out in full here, and
            // shorterAxisTexts offers its shorter forms.
            text = obvMillions(*v);
        } else if (model.zbIndex() == kObvIndex && *v > 1000000) {
            text = obvTenThousands(*v, info.dataPre);
        } else {
            text = format(decimals, *v);
        }
    }
    return texts;
}

std::vector<std::string> shorterAxisTexts(const KLineModel& model, int index) {
    // index counts through all axis labels; one that is not among the three indicator labels
    // yields no alternatives, and neither does another indicator.
    const int i = index - KLineLayout::kFirstIndicatorLabel;
    if (model.zbIndex() != kObvIndex || i < 0 || i > 2) {
        return {};
    }
    const std::optional<double> v = indicatorAxisValue(model, i);
    if (!v) {
        return {};
    }
    // OBV's own units, chosen by the value's size whatever its sign.
    std::vector<std::string> texts;
    // The texts go from the longer to the shorter: with dataPre 2, -25000000 gives "-2500.00万" and
    // then "-25百万". A value below 10000 in size gives none.
    if (std::fabs(*v) >= 10000) {
        texts.push_back(obvTenThousands(*v, model.currInfo().dataPre));
    }
    if (std::fabs(*v) >= 1000000) {
        texts.push_back(obvMillions(*v));
    }
    return texts;
}

KLineLegend drawCaption(const KLineModel& model, const KLineLayout& layout, double nameRight,
                        const TextWidth& width) {
    KLineLegend legend;
    const std::vector<Analyse_Unit>& bars = model.m_AnalyseData();
    const std::int32_t cursor = model.cursor();
    // Without a bar under the cursor the legend is returned with no field set.
    if (model.m_ReadNum() < 1 || bars.empty() || cursor < 0 ||
        cursor >= static_cast<std::int32_t>(bars.size())) {
        return legend;
    }
    const Analyse_Unit& bar = bars[static_cast<std::size_t>(cursor)];
    const double H = layout.viewHeight, T = layout.titleHeight, u = layout.unit;
    auto field = [&](std::string text, double x, double y, double h) {
        // The width is measured before the text is moved into the field.
        const double w = width(text);
        return LegendField{std::move(text), ui::Rect{x, y, w, h}};
    };
    auto average = [&](float v) {
        // An average that has no value yet is marked by kNoAverage, which is tested apart from
        // formatPrice's own check.
        return v == kNoAverage ? std::string(kNoValueText) : formatPrice(v, model.currInfo().dataPre);
    };

    double x = nameRight;
    const std::array<std::pair<const char*, float>, 3> mas{
        {{"MA5: ", bar.maFive}, {"MA10:", bar.maTen}, {"MA20:", bar.maTwn}}};
    // Each field begins where the one before it ends, so a longer name or price pushes the later
    // ones to the right.
    for (std::size_t i = 0; i < mas.size(); ++i) {
        legend.ma[i] = field(mas[i].first + average(mas[i].second), x, H - 1.75 * T, 1.5 * T);
        x = legend.ma[i]->frame.maxX();
    }

    const std::vector<zb_Unit>& records = model.m_ZbData();
    auto volume = [&](double v) {
        return isDrawable(static_cast<float>(v)) ? format("%.2f", shownVolume(v, model.currInfo()))
                                                 : kNoValueText;
    };
    const double volY = H - 3 * T - 6 * u;
    // Without a volume scale the labels appear without figures, at the fixed places the layout
    // provides.
    if (model.fVolUnit() > 0) {
        legend.vol[0] = field("VOL:" + volume(bar.volumn), layout.volRect.x, volY, T);
        if (!records.empty()) {
            // A cursor past the last record uses the last one for the volume averages; the
            // indicator fields further down are left unset in that case.
            const zb_Unit& r = records[std::min(static_cast<std::size_t>(cursor), records.size() - 1)];
            legend.vol[1] = field("VOL5:" + volume(r.vol_Five), legend.vol[0]->frame.maxX() + 5, volY, T);
            legend.vol[2] = field("VOL10:" + volume(r.vol_Ten), legend.vol[1]->frame.maxX() + 5, volY, T);
        }
    } else {
        const std::array<const char*, 3> bare{"VOL:", "VOL5:", "VOL10:"};
        for (std::size_t i = 0; i < bare.size(); ++i) {
            legend.vol[i] = LegendField{bare[i], layout.volFields[i]};
        }
    }

    const std::int32_t zbIndex = model.zbIndex();
    // Leaves the price and volume fields in place and the indicator ones unset.
    if (records.empty() || static_cast<std::size_t>(cursor) >= records.size() || zbIndex < 0 ||
        zbIndex >= kZbCount) {
        return legend;
    }
    const zb_Unit& r = records[static_cast<std::size_t>(cursor)];
    const ZbInfo& info = zbTable()[static_cast<std::size_t>(zbIndex)];
    x = layout.zbRect.x;
    for (std::size_t i = 0; i < legend.zb.size(); ++i) {
        if (static_cast<std::int32_t>(i) >= info.outputs || info.fields[i] == nullptr) {
            // An unused field shrinks to nothing where the next entry would go: its black background
            // must not cover a long value before it.
            legend.zb[i] = LegendField{"", ui::Rect{x, layout.zbRect.y + 2 * u, 0, T}};
            // x is not advanced, so the unused field takes up no room.
            continue;
        }
        const float v = r.*info.fields[i];
        // Indicator values have two decimals whatever the security's dataPre.
        std::string text =
            std::string(info.labels[i]) + ":" + (isDrawable(v) ? format("%.2f", v) : kNoValueText);
        legend.zb[i] = field(std::move(text), x, layout.zbRect.y + 2 * u, T);
        // Leaves 5 points before the next field, measured from the real width of this text.
        x = legend.zb[i]->frame.maxX() + 5;
    }
    return legend;
}
