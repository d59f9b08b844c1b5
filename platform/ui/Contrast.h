#pragma once
// How well one colour reads on another: the ratio of the lighter colour's relative luminance to the
// darker's, each plus 0.05, with the sRGB transfer curve (the Web's accessibility measure): 1 for
// the same colour, 21 for black on white.

#include <QColor>

namespace ui {

// Text whose ratio with its background stays below this is hard to read; the faintest coloured
// texts meant to be read (a green on a light grey) measure about 2.
inline constexpr double kMinTextContrast = 1.8;

double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);

// `preferred` where it reads on `background`, else black or white, whichever reads better.
QColor readableTextColor(const QColor& preferred, const QColor& background);

}  // namespace ui
