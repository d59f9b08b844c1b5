#pragma once
// The bar detail box: while the cross-hair is shown, a 140 x 220 box over the price pane lists the
// figures of the bar under it (time, prices, volume, amount, change, range, turnover, float capital),
// the prices coloured by their move against the previous bar's close.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/ScreenBitmap.h"
#include "platform/ui/View.h"
#include "quote/QuoteRecords.h"

struct DetailRow {
    std::string title;
    std::string value;  // empty: not drawn (an index has no turnover or float capital)
    ui::Color color;
    bool operator==(const DetailRow&) const = default;
};

inline constexpr std::size_t kDetailRowCount = 11;

// The eleven rows for `bar` after a bar closing at `previousClose`; `showType` is the chart's period.
// Without a previous close (not above 0.01) the change and the range's percentage read "-" and the
// prices are white; a float capital of 0 gives "--" as the turnover.
std::array<DetailRow, kDetailRowCount> detailRows(const Analyse_Unit& bar, float previousClose,
                                                  const SinHqInfo& info, std::int32_t showType);

// On screen the box is painted from two kept pictures: the background with the titles, drawn once
// for a size and pixel ratio, and the box as shown, in which a new bar redraws only the rows whose
// value or colour changed. So a cross-hair move repaints those rows alone.
class DataFxtDetailComponent : public ui::View {
public:
    static constexpr double kRowHeight = 20, kTitleWidth = 50, kFontSize = 12;
    using Rows = std::array<DetailRow, kDetailRowCount>;

    explicit DataFxtDetailComponent(const ui::Rect& frame);

    void showDetail(const Analyse_Unit& bar, const Analyse_Unit& previous);
    void setCurrInfo(const SinHqInfo& info);
    void setShowType(std::int32_t showType);
    const std::optional<Analyse_Unit>& analyseInfo() const { return analyseInfo_; }
    const SinHqInfo& currInfo() const { return currInfo_; }
    std::int32_t showType() const { return showType_; }
    // The rows shown; none before the first bar.
    const std::optional<Rows>& rows() const { return rows_; }

    // The box drawn directly.
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    // What the screen gets: the kept picture, brought up to date first. Counts the rows drawn into it.
    void paintForScreen(ui::Canvas& canvas, double ratio);
    std::uint64_t rowDraws() const { return rowDraws_; }

    // "09:35" for minute 575.
    static std::string getTimeFromMinute(std::int32_t minute);
    // "3/5" (type 0 or less) or "2012/3/5" for 20120305; "-" for a date below 999999.
    static std::string getDateFromMinute(std::int32_t date, std::int32_t type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Computes the rows again and asks for a repaint of those that changed.
    void updateRows();
    // Row k's band across the box, y-up: row 0 at the top.
    ui::Rect rowBand(std::size_t k) const;
    // Brings the picture up to date: drawn whole for a new size or pixel ratio, else the changed rows.
    void preparePicture(double ratio);
    void drawBackground(ui::Canvas& canvas) const;
    void drawTitle(ui::Canvas& canvas, std::size_t k) const;
    void drawValue(ui::Canvas& canvas, std::size_t k) const;

    std::optional<Analyse_Unit> analyseInfo_;
    std::optional<Analyse_Unit> analyseInfoEx_;
    SinHqInfo currInfo_;
    std::int32_t showType_ = 4;
    std::optional<Rows> rows_;

    ui::ScreenBitmap titles_;
    ui::ScreenBitmap picture_;
    std::optional<Rows> pictureRows_;  // what the picture shows
    std::uint64_t rowDraws_ = 0;
};
