#pragma once
// The indicator engine: computes one of the 21 technical indicators of the K-line chart over every bar
// held, leaves the values in the per-bar records and sets the value range of the indicator pane for
// the bars on screen. Plain C++ so that it runs without a window.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "views/kline/engine/CalcZb.h"
#include "views/kline/engine/ZbBar.h"
#include "views/kline/engine/ZbSeriesStore.h"
#include "views/kline/engine/zb_Unit.h"

// The chart's members that the engine reads and writes; the chart keeps them under these names.
struct ZbChartState {
    std::int32_t m_ReadNum = 0;  // bars held
    std::vector<zb_Unit> m_ZbData;
    std::int32_t zbIndex = 0;
    std::int32_t m_LeftNum = 0;  // first bar on screen
    std::int32_t m_DrawNum = 0;  // bars on screen
    float m_MaxPrice = 0, m_MinPrice = 0;
    float m_MaxZb = 0, m_MinZb = 0;
    CalcZb myCalcZb;
    // SAR only: per bar 0 while the line runs below the bars (rising), 1 while above (falling).
    std::vector<std::int32_t> positionArray;
    // The engine's own memory between runs (see ZbSeriesStore).
    ZbSeriesStore zbStore;
};

struct ZbInfo {
    std::string_view name;                   // item of the indicator pop-up
    std::string_view longName;               // entry of the chart's name list
    std::array<std::string_view, 4> labels;  // outputs in legend order
    std::array<float zb_Unit::*, 4> fields;  // where each output lands
    std::int32_t outputs;
};

// The table of indicators, by zbIndex 0 to 20.
const std::array<ZbInfo, kZbCount>& zbTable();

// MACD's pane runs from -M to M: M is the larger magnitude of the range, snapped to a round figure.
float macdPaneTop(float top, float bottom);

// Computes indicator chart.zbIndex over `bars` (oldest first) and sets the pane range. When neither the
// bars nor m_ReadNum changed since the indicator was last computed, its values are copied back into
// the records instead. Values that a
// formula cannot give (a zero divisor) are stored as MEANLESS_DATA and left out of the range. An index
// outside 0 to 20 changes nothing.
void calZB(std::span<const ZbBar> bars, ZbChartState& chart);
