#pragma once
// Conversions between the kit's values and Qt's, in one place: the y axis is flipped only here.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QWidget>

#include <string>

#include "platform/ui/Geometry.h"

namespace ui::detail {

inline QColor toQColor(const Color& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

inline Color fromQColor(const QColor& c) {
    return Color::calibrated(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// A rectangle in y-up coordinates of an area `height` high, as Qt's y-down rectangle.
inline QRectF flipRect(const Rect& r, double height) {
    return {r.x, height - r.y - r.height, r.width, r.height};
}

inline Rect unflipRect(const QRectF& r, double height) {
    return {r.x(), height - r.y() - r.height(), r.width(), r.height()};
}

inline QPointF flipPoint(const Point& p, double height) {
    return {p.x, height - p.y};
}

inline QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline std::string toStdString(const QString& s) {
    return s.toStdString();
}

inline void setPaletteColor(QWidget& widget, QPalette::ColorRole role, const Color& color) {
    QPalette palette = widget.palette();
    palette.setColor(role, toQColor(color));
    widget.setPalette(palette);
}

// The system font at a size in points; one point is one pixel, as on the screens the views were
// laid out for. CJK glyphs come from Noto CJK when the default face lacks them.
QFont systemFont(double size);

Qt::Alignment toQtAlignment(Alignment a);

}  // namespace ui::detail
