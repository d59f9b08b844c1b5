#pragma once
// The bar detail box: while the cross-hair is shown, a 140 x 220 box over the price pane lists the
// figures of the bar under it (time, prices, volume, amount, change, range, turnover, float capital),
// the prices coloured by their move against the previous bar's close.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "quote/QuoteRecords.h"

struct DetailRow {
    std::string title;
    std::string value;  // empty: not drawn (an index has no turnover or float capital)
    ui::Color color;
};

inline constexpr std::size_t kDetailRowCount = 11;

// The eleven rows for `bar` after a bar closing at `previousClose`; `showType` is the chart's period.
// A previous close not above 0.01 or a float capital of 0 gives "--" where it would be divided by.
std::array<DetailRow, kDetailRowCount> detailRows(const Analyse_Unit& bar, float previousClose,
                                                  const SinHqInfo& info, std::int32_t showType);

class DataFxtDetailComponent : public ui::View {
public:
    static constexpr double kRowHeight = 20, kTitleWidth = 50, kFontSize = 12;

    explicit DataFxtDetailComponent(const ui::Rect& frame);

    void showDetail(const Analyse_Unit& bar, const Analyse_Unit& previous);
    void setCurrInfo(const SinHqInfo& info) { currInfo_ = info.deepCopy(); }
    void setShowType(std::int32_t showType) { showType_ = showType; }
    const std::optional<Analyse_Unit>& analyseInfo() const { return analyseInfo_; }
    const SinHqInfo& currInfo() const { return currInfo_; }
    std::int32_t showType() const { return showType_; }

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    // "09:35" for minute 575.
    static std::string getTimeFromMinute(std::int32_t minute);
    // "3/5" (type 0 or less) or "2012/3/5" for 20120305; "-" for a date below 999999.
    static std::string getDateFromMinute(std::int32_t date, std::int32_t type);

private:
    std::optional<Analyse_Unit> analyseInfo_;
    std::optional<Analyse_Unit> analyseInfoEx_;
    SinHqInfo currInfo_;
    std::int32_t showType_ = 4;
};
