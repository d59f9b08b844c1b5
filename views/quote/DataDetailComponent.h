#pragma once
// The minute chart's detail box: a black 60 x 280 box in the chart's top-left corner listing time,
// price, average, change, change rate, volume and amount of the minute under the cross-hair.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "quote/QuoteRecords.h"

class DataDetailComponent : public ui::View {
public:
    explicit DataDetailComponent(const ui::Rect& frame);

    void showDetail(const Minute_Unit& minute, bool zsFlag, std::int32_t dataPre, float closeP);
    static std::string getTimeFromMinute(std::int32_t minute);

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    // A right click on the box does nothing.
    void rightMouseDown(const ui::MouseEvent&) override {}

    const std::optional<Minute_Unit>& minuteInfo() const { return minuteInfo_; }
    const std::vector<std::string>& titleArray() const { return titleArray_; }

private:
    std::optional<Minute_Unit> minuteInfo_;
    std::vector<std::string> titleArray_{"时间", "价位", "均价", "涨跌", "涨幅"};
    bool zsflag_ = false;
    std::int32_t dataPre_ = 2;
    float closep_ = 0;
};
