#pragma once
// Bars, snapshots and a recording page for the chart model's tests.

#include <cstdint>
#include <vector>

#include "quote/QuoteRecords.h"
#include "views/kline/DataFXTDelegate.h"

namespace kline_test {

// Daily bars numbered from `first`: close first + k (so the k-th bar is told apart by its close), a
// range of one either side, volume 1000 + k.
inline std::vector<Analyse_Unit> dayBars(std::int32_t count, std::int32_t first = 0) {
    std::vector<Analyse_Unit> bars;
    for (std::int32_t k = 0; k < count; ++k) {
        Analyse_Unit bar;
        bar.date = 20260101 + k % 28;
        const float c = 10.0f + static_cast<float>(first + k);
        bar.openp = c;
        bar.highp = c + 1;
        bar.lowp = c - 1;
        bar.closep = c;
        bar.amount = 100.0f * c;
        bar.volumn = 1000 + first + k;
        bars.push_back(bar);
    }
    return bars;
}

inline SinHqInfo snapshot(float now = 12.0f, float high = 12.5f, float low = 11.5f, float amount = 0,
                          float volume = 0) {
    SinHqInfo s;
    s.setcode = 0;
    s.gpcode = "000001";
    s.gpname = "平安银行";
    s.closeP = 11.8f;
    s.nowP = now;
    s.maxP = high;
    s.minP = low;
    s.amount = amount;
    s.volume = volume;
    return s;
}

struct RecordingPage : DataFXTDelegate {
    std::int32_t changes = 0, pagings = 0;
    void changeFXTPara() override { ++changes; }
    void getMoreFXTData() override { ++pagings; }
};

}  // namespace kline_test
