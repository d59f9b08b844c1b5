/*
 * Measures contrast from linearised sRGB channels, and replaces text colours that fall below the
 * limit with black or white.
 */
#include "platform/ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Alpha plays no part.
double relativeLuminance(const QColor& color) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Taking the larger first makes the argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextColor(const QColor& preferred, const QColor& background) {
    if (contrastRatio(preferred, background) >= kMinTextContrast)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // One of the two always reaches at least 4.5, well above the limit.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

}  // namespace ui
