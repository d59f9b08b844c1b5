#pragma once
// Where everything of the K-line chart lies for a frame size: the title band, the price, volume and
// indicator panes, the date row, the right axis strip with its twelve labels, the legend fields, the
// three pop-ups and the two places of the bar detail box. y grows upwards from the bottom edge.

#include <array>

#include "platform/ui/Geometry.h"

struct KLineLayout {
    // W and H the frame size, T one title row, D the date row. A view too short for its title rows
    // gets a unit of 0 (every pane shrinks to its title row); one narrower than the axis strip gets
    // panes of width 0. No rectangle ever has a negative size.
    KLineLayout(float viewWidth, float viewHeight, float titleHeight = 20, float dateHeight = 17);

    static constexpr float kAxisStripWidth = 50;
    static constexpr float kDetailWidth = 140, kDetailHeight = 220;
    static constexpr int kAxisLabelCount = 12;
    // Indices into axisLabels.
    static constexpr int kFirstVolumeLabel = 6, kVolumeUnitLabel = 8, kFirstIndicatorLabel = 9;

    float viewWidth, viewHeight, titleHeight, dateHeight;
    float drawWidth;
    float unit;  // u: the price pane is 6u, the volume and indicator plots 2u each
    float perSecHeight;

    ui::Rect kLineRect, volRect, zbRect;
    ui::Rect leftDetailRect, rightDetailRect;

    // The plots without their title rows.
    ui::Rect volumePlot() const { return {volRect.x, volRect.y, volRect.width, 2.0 * unit}; }
    ui::Rect indicatorPlot() const { return {zbRect.x, zbRect.y, zbRect.width, 2.0 * unit}; }

    ui::Rect nameField;
    std::array<ui::Rect, 3> maFields;   // pMA5, pMA10, pMA20
    std::array<ui::Rect, 3> volFields;  // vol1, vol2, vol3
    std::array<ui::Rect, 4> zbFields;   // zb1 to zb4
    std::array<ui::Rect, kAxisLabelCount> axisLabels;
    ui::Rect zbButton, zqButton, fqButton;
    // The box around the volume unit label.
    ui::Rect volumeUnitBox;
};
