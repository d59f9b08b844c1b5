/*
 * Computes the chart's rectangles once, in the constructor, from four sizes. The clamped bar-area
 * width and height unit come first, because the panes, legend rows and axis labels are placed from
 * them. No method recomputes anything, so a new frame size needs a new object.
 */
#include "views/kline/KLineLayout.h"

#include <algorithm>

KLineLayout::KLineLayout(float viewWidth, float viewHeight, float titleHeight, float dateHeight)
    : viewWidth(viewWidth), viewHeight(viewHeight), titleHeight(titleHeight), dateHeight(dateHeight) {
    const double W = viewWidth, H = viewHeight, T = titleHeight, D = dateHeight;
    drawWidth = static_cast<float>(std::max(W - kAxisStripWidth, 0.0));
    // Ten units (6 price, 2 volume, 2 indicator) share what four title rows and the date row
    // leave: H 537, T 20, D 17 give 44.
    unit = static_cast<float>(std::max((H - 4 * T - D) / 10, 0.0));
    perSecHeight = static_cast<float>((H - 200 - 20) * 0.125);
    // Read back after clamping, so the rectangles agree with the stored members.
    const double u = unit, w = drawWidth;

    kLineRect = {0, H - 2 * T - 6 * u, w, 6 * u};
    volRect = {0, D + 2 * u + T, w, 2 * u + T};
    zbRect = {0, D, w, 2 * u + T};
    leftDetailRect = {0, H - 2 * T - kDetailHeight, kDetailWidth, kDetailHeight};
    rightDetailRect = {w - kDetailWidth, H - 2 * T - kDetailHeight, kDetailWidth, kDetailHeight};

    // Leaves a quarter row free above and below within the two-row title band.
    nameField = {0, H - 1.75 * T, 120, 1.5 * T};
    double x = nameField.maxX();
    for (ui::Rect& r : maFields) {
        r = {x, H - 1.75 * T, 100, 1.5 * T};
        x = r.maxX();
    }
    for (std::size_t i = 0; i < volFields.size(); ++i) {
        volFields[i] = {100.0 * static_cast<double>(i), H - 3 * T - 6 * u, 100, T};
    }
    for (std::size_t i = 0; i < zbFields.size(); ++i) {
        zbFields[i] = {100.0 * static_cast<double>(i), D + 2 * u, 100, T};
    }

    // Each 20-point label is centred on its grid line, except the lowest indicator label, which sits
    // on the chart's bottom frame line: centred on it, it would be drawn below the frame.
    for (int k = 0; k < kAxisLabelCount; ++k) {
        ui::Rect& r = axisLabels[static_cast<std::size_t>(k)];
        if (k < kFirstVolumeLabel) {
            r = {W - 48, H - 2 * T - k * u - 10, 47, 20};
        } else if (k < kVolumeUnitLabel) {
            // Labels 6 and 7 mark the volume plot's top and middle.
            r = {W - 48, D + 4 * u + T - (k - kFirstVolumeLabel) * u - 10, 47, 20};
        } else if (k == kVolumeUnitLabel) {
            r = {W - 48, D + 2 * u + T + 1, 40, 18};
        } else {
            r = {W - 48, std::max(D + 2 * u - (k - kFirstIndicatorLabel) * u - 10, D), 47, 20};
        }
    }
    zbButton = {W - 150, D + 2 * u, 100, 20};
    zqButton = {W - 150, H - 1.75 * T, 100, 1.5 * T};
    fqButton = {W - 150, D + T + 4 * u, 100, 20};
    // Starts one point left of and below the unit label, framing it.
    volumeUnitBox = {W - 49, volRect.y, 45, 20};
}
