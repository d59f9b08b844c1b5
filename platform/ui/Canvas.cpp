/*
 * Draws y-up view coordinates through a QPainter, whose y runs downwards, and can write the calls
 * as lines of text too. Colours and line settings are kept in the current state, and a stroke
 * turns them into a pen just before it paints. A drawing call records its text first and then
 * returns if there is no painter, so recording needs no surface. Pictures looked up by name come
 * from a cache that shares one mutex with the search folders. A bitmap context bundles an image,
 * its painter and a canvas, and ends the painting when the picture is taken.
 */
#include "platform/ui/Canvas.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/ui/ScreenBitmap.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace detail {

QFont systemFont(double size) {
    QFont font = QGuiApplication::font();
    // The second family supplies the glyphs that the application's font lacks.
    QStringList families{font.family(), "Noto Sans CJK SC"};
    font.setFamilies(families);
    // Sizes become whole pixels, so 12.5 and 13 give the same font. QFont takes no size of zero or
    // less, hence the lower bound of 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

Qt::Alignment toQtAlignment(Alignment a) {
    switch (a) {
        case Alignment::Right:
            return Qt::AlignRight;
        case Alignment::Center:
            return Qt::AlignHCenter;
        case Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

}  // namespace detail

namespace {

std::vector<std::string>& searchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

// The bundle's pictures do not change while the program runs: each is read and decoded once
// (the quote list's header cells alone ask for the same few dozens of times). Pictures are shared
// copy-on-write, so a caller's copy never changes the one kept.
std::map<std::string, QImage>& namedImages() {
    static std::map<std::string, QImage> images;
    return images;
}

// Guards the search folders and the cache together. It is held while a picture is decoded, so two
// threads asking for the same name do not both read it.
std::mutex& namedImagesMutex() {
    static std::mutex mutex;
    return mutex;
}

// %g keeps six significant digits and drops trailing zeros: 0.50 becomes 0.5 and 1234567 becomes
// 1.23457e+06. Recordings therefore cannot tell apart values that differ only beyond the sixth
// digit.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string nums(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) {
        if (!out.empty())
            out += ' ';
        out += num(v);
    }
    return out;
}

// The colour space is part of the text, so equal components in different spaces still compare as
// different.
std::string colorText(const Color& c) {
    return std::string(c.space == Color::Space::Device ? "device " : "calibrated ") +
           nums({c.r, c.g, c.b, c.a});
}

std::string rectText(const Rect& r) {
    return nums({r.x, r.y, r.width, r.height});
}

std::string pointsText(const std::vector<Point>& points) {
    std::string out;
    for (const Point& p : points) {
        if (!out.empty())
            out += ", ";
        out += nums({p.x, p.y});
    }
    return out;
}

}  // namespace

// ---- Image

Image::Image() : image_(std::make_unique<QImage>()) {}
Image::Image(const QImage& image) : image_(std::make_unique<QImage>(image)) {}
Image::~Image() = default;
// Each Image has a QImage of its own, whose pixels Qt shares until one is changed, so a copy is
// cheap. With the copy declared there is no implicit move: std::move on an Image copies too, and
// image_ is never left null.
Image::Image(const Image& other) : image_(std::make_unique<QImage>(*other.image_)) {}
Image& Image::operator=(const Image& other) {
    *image_ = *other.image_;
    return *this;
}

Image Image::named(const std::string& name) {
    std::lock_guard<std::mutex> lock(namedImagesMutex());
    auto& found = namedImages();
    if (const auto known = found.find(name); known != found.end())
        return Image(known->second);
    for (const std::string& folder : searchPaths()) {
        QImage image(detail::toQString(folder + "/" + name));
        // A file that is missing or cannot be decoded gives a null QImage, and the next folder is
        // tried. A name found nowhere is not remembered, so every later request for it goes
        // through the folders again.
        if (!image.isNull()) {
            found.emplace(name, image);
            return Image(image);
        }
    }
    return Image();
}

void Image::addSearchPath(const std::string& folder) {
    std::lock_guard<std::mutex> lock(namedImagesMutex());
    // Appended at the end: a folder added earlier wins when both hold the name.
    searchPaths().push_back(folder);
    // A name may now be found elsewhere: look again.
    namedImages().clear();
}
bool Image::isNull() const {
    return image_->isNull();
}
bool Image::isOpaque() const {
    if (image_->isNull())
        return false;
    // A format without alpha answers at once. Otherwise pixels are read one by one until the first
    // that is not fully opaque, so a large opaque picture with an alpha channel is the slowest
    // case.
    if (!image_->hasAlphaChannel())
        return true;
    for (int y = 0; y < image_->height(); ++y)
        for (int x = 0; x < image_->width(); ++x)
            if (image_->pixelColor(x, y).alpha() != 255)
                return false;
    return true;
}
Size Image::size() const {
    return {double(image_->width()), double(image_->height())};
}
const QImage& Image::qimage() const {
    return *image_;
}

// ---- Canvas

struct Canvas::State {
    // saveState() copies this struct whole, so a setting added here is saved and restored without
    // further code.
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    LineCap cap = LineCap::Butt;
    double dashPhase = 0;
    std::vector<double> dash;
    bool antialias = true;
    bool clipped = false;
    QRectF clip;
};

// The painter and the record are borrowed and must outlive the canvas; either may be null. The
// antialiasing hint is set here to agree with the default in State.
Canvas::Canvas(QPainter* painter, double height, std::vector<std::string>* record)
    : painter_(painter), height_(height), record_(record), state_(std::make_unique<State>()) {
    if (painter_)
        painter_->setRenderHint(QPainter::Antialiasing, true);
}

Canvas::~Canvas() = default;

double Canvas::pixelRatio() const {
    return painter_ && painter_->device() ? painter_->device()->devicePixelRatioF() : 0;
}

// Callers make a call's text only while recording: formatting every point costs more than painting it.
void Canvas::record(const std::string& line) {
    if (record_)
        record_->push_back(line);
}

// Aliased strokes no wider than a device pixel light the pixel above a line on a whole point (in the
// views' y-up terms), as the views were drawn for: a line along a view's bottom edge (y 0) lies inside
// the view, where Qt alone would light the row below it, outside. Returns Qt's y shift for that.
double Canvas::applyPen() {
    QPen pen(detail::toQColor(state_->stroke));
    pen.setWidthF(state_->lineWidth);
    pen.setCapStyle(state_->cap == LineCap::Square  ? Qt::SquareCap
                    : state_->cap == LineCap::Round ? Qt::RoundCap
                                                    : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!state_->dash.empty()) {
        // Qt measures dashes in line widths, the views in points; lines thinner than a pixel are
        // stroked as one-pixel lines, whose dashes Qt measures in pixels.
        double unit = std::max(state_->lineWidth, 1.0);
        // With a line width of 2, dashes of 6 and 3 points become 3 and 1.5; with a width of 0.5
        // the unit is 1 and they stay 6 and 3.
        QList<qreal> pattern;
        for (double d : state_->dash)
            pattern.push_back(d / unit);
        // Qt wants an even number of entries: 5, 2, 1 becomes 5, 2, 1, 5, 2, 1.
        if (pattern.size() % 2)
            pattern.append(pattern);  // an odd list repeats with on and off swapped
        pen.setDashPattern(pattern);
        pen.setDashOffset(state_->dashPhase / unit);
    }
    painter_->setPen(pen);
    // fillEllipse() leaves its brush on the painter, and without this a stroked rectangle or
    // ellipse would be filled with it.
    painter_->setBrush(Qt::NoBrush);
    const double ratio = painter_->device() ? painter_->device()->devicePixelRatioF() : 1;
    return !state_->antialias && state_->lineWidth * ratio <= 1 ? -0.5 / ratio : 0;
}

namespace {

// Moves the painter by a stroke's shift for as long as the stroke is drawn.
class StrokeShift {
public:
    StrokeShift(QPainter& painter, double dy) : painter_(painter), dy_(dy) {
        if (dy_ != 0)
            painter_.translate(0, dy_);
    }
    // Undone by the opposite translation, so whatever transform the painter had before the stroke
    // applies again to the next call.
    ~StrokeShift() {
        if (dy_ != 0)
            painter_.translate(0, -dy_);
    }
    StrokeShift(const StrokeShift&) = delete;
    StrokeShift& operator=(const StrokeShift&) = delete;

private:
    QPainter& painter_;
    double dy_;
};

}  // namespace

void Canvas::setFillColor(const Color& c) {
    if (record_)
        record("fillColor " + colorText(c));
    state_->fill = c;
}

void Canvas::setStrokeColor(const Color& c) {
    if (record_)
        record("strokeColor " + colorText(c));
    state_->stroke = c;
}

void Canvas::setLineWidth(double width) {
    if (record_)
        record("lineWidth " + num(width));
    state_->lineWidth = width;
}

void Canvas::setLineCap(LineCap cap) {
    if (record_)
        record(std::string("lineCap ") + (cap == LineCap::Square  ? "square"
                                          : cap == LineCap::Round ? "round"
                                                                  : "butt"));
    state_->cap = cap;
}

void Canvas::setLineDash(double phase, const std::vector<double>& lengths) {
    if (record_) {
        std::string line = "lineDash " + num(phase);
        for (double d : lengths)
            line += " " + num(d);
        record(line);
    }
    state_->dashPhase = phase;
    state_->dash = lengths;
}

void Canvas::setAntialias(bool on) {
    if (record_)
        record(std::string("antialias ") + (on ? "on" : "off"));
    state_->antialias = on;
    // Unlike the pen settings this reaches the painter at once, since fills depend on it too; the
    // copy in the state is what applyPen() reads.
    if (painter_)
        painter_->setRenderHint(QPainter::Antialiasing, on);
}

void Canvas::saveState() {
    if (record_)
        record("saveState");
    // The painter's own stack moves in step with saved_, because the clip and the antialiasing
    // hint live in the painter.
    saved_.push_back(*state_);
    if (painter_)
        painter_->save();
}

void Canvas::restoreState() {
    if (record_)
        record("restoreState");
    // A restore without a matching save changes nothing. Passing it on could undo a save that the
    // painter's owner made before handing it over.
    if (saved_.empty())
        return;
    *state_ = saved_.back();
    saved_.pop_back();
    if (painter_)
        painter_->restore();
}

void Canvas::clipToRect(const Rect& r) {
    if (record_)
        record("clipToRect " + rectText(r));
    // Each clip is intersected with the one in force, so the area can only shrink until
    // restoreState() brings the earlier one back.
    if (painter_)
        painter_->setClipRect(detail::flipRect(r, height_), Qt::IntersectClip);
}

void Canvas::fillRect(const Rect& r) {
    if (record_)
        record("fillRect " + rectText(r));
    if (painter_)
        painter_->fillRect(detail::flipRect(r, height_), detail::toQColor(state_->fill));
}

void Canvas::strokeRect(const Rect& r) {
    if (record_)
        record("strokeRect " + rectText(r));
    if (!painter_)
        return;
    // The shift must be a named local: a temporary would be undone before the drawing below.
    // applyPen() runs first, as its argument, so the pen is set by then.
    const StrokeShift shift(*painter_, applyPen());
    painter_->drawRect(detail::flipRect(r, height_));
}

void Canvas::strokeLine(Point from, Point to) {
    if (record_)
        record("strokeLine " + pointsText({from, to}));
    if (!painter_)
        return;
    const StrokeShift shift(*painter_, applyPen());
    painter_->drawLine(detail::flipPoint(from, height_), detail::flipPoint(to, height_));
}

void Canvas::strokePolyline(const std::vector<Point>& points) {
    if (record_)
        record("strokePolyline " + pointsText(points));
    // Fewer than two points make no line; the call is recorded all the same.
    if (!painter_ || points.size() < 2)
        return;
    const StrokeShift shift(*painter_, applyPen());
    QPolygonF polygon;
    for (const Point& p : points)
        polygon << detail::flipPoint(p, height_);
    painter_->drawPolyline(polygon);
}

void Canvas::strokeSegments(const std::vector<Point>& points) {
    if (record_)
        record("strokeSegments " + pointsText(points));
    if (!painter_)
        return;
    const StrokeShift shift(*painter_, applyPen());
    QPainterPath path;
    // An odd last point has no partner and is left out: five points give two segments. Adding to
    // i, rather than taking 1 from the unsigned size, keeps an empty list from wrapping round.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        path.moveTo(detail::flipPoint(points[i], height_));
        path.lineTo(detail::flipPoint(points[i + 1], height_));
    }
    painter_->drawPath(path);
}

void Canvas::fillEllipse(const Rect& r) {
    if (record_)
        record("fillEllipse " + rectText(r));
    if (!painter_)
        return;
    // The painter still holds the pen of the last stroke or text, which would outline the ellipse.
    // Strokes and texts set their own pen again, so nothing is put back here.
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(detail::toQColor(state_->fill));
    painter_->drawEllipse(detail::flipRect(r, height_));
}

void Canvas::strokeEllipse(const Rect& r) {
    if (record_)
        record("strokeEllipse " + rectText(r));
    if (!painter_)
        return;
    const StrokeShift shift(*painter_, applyPen());
    painter_->drawEllipse(detail::flipRect(r, height_));
}

void Canvas::fillLinearGradient(const Rect& clip, Point from, Point to, const Color& fromColor,
                                const Color& toColor) {
    if (record_)
        record("fillLinearGradient " + rectText(clip) + ", " + pointsText({from, to}) + ", " +
               colorText(fromColor) + ", " + colorText(toColor));
    if (!painter_)
        return;
    // Past `from` and `to` Qt continues the end colours, so the whole of `clip` is painted even
    // where the gradient is shorter.
    QLinearGradient gradient(detail::flipPoint(from, height_), detail::flipPoint(to, height_));
    gradient.setColorAt(0, detail::toQColor(fromColor));
    gradient.setColorAt(1, detail::toQColor(toColor));
    painter_->fillRect(detail::flipRect(clip, height_), gradient);
}

void Canvas::drawText(const std::string& text, const Rect& r, const TextStyle& style) {
    if (record_)
        record("drawText \"" + text + "\" " + rectText(r) + ", " + num(style.fontSize) + ", " +
               colorText(style.color) + ", " + std::to_string(int(style.alignment)));
    if (!painter_)
        return;
    QFont font = detail::systemFont(style.fontSize);
    QRectF box = detail::flipRect(r, height_);
    // The recording above holds the full text, not the shortened one, so it does not vary with the
    // fonts installed.
    QString shown = QFontMetricsF(font).elidedText(detail::toQString(text), Qt::ElideRight, box.width());
    painter_->setFont(font);
    painter_->setPen(detail::toQColor(style.color));
    // TextSingleLine treats line breaks as spaces, so the text takes one line at the top of its
    // box.
    painter_->drawText(box, int(detail::toQtAlignment(style.alignment) | Qt::AlignTop) | Qt::TextSingleLine,
                       shown);
}

void Canvas::drawImage(const Image& image, const Rect& dest, const Rect& source, double opacity) {
    if (record_)
        record("drawImage " + rectText(dest) + ", " + rectText(source) + ", " + num(opacity));
    if (!painter_ || image.isNull())
        return;
    // The given opacity replaces the painter's for this one picture instead of multiplying with
    // it, and the earlier value is put back afterwards.
    double previous = painter_->opacity();
    painter_->setOpacity(opacity);
    // The source is flipped against the picture's own height, not the canvas's: the lower 5 rows
    // of a picture 20 high start at Qt's row 15.
    painter_->drawImage(detail::flipRect(dest, height_), image.qimage(),
                        detail::flipRect(source, image.size().height));
    painter_->setOpacity(previous);
}

void Canvas::drawImage(const Image& image, const Rect& dest) {
    drawImage(image, dest, {0, 0, image.size().width, image.size().height});
}

void Canvas::drawBitmap(const ScreenBitmap& bitmap, Point origin) {
    const Size size = bitmap.size();
    if (record_)
        record("drawBitmap " + rectText({origin.x, origin.y, size.width, size.height}) + ", ratio " +
               num(bitmap.ratio()));
    if (!painter_ || bitmap.qimage().isNull())
        return;
    // Qt wants the upper left corner: on a canvas 100 high, a bitmap 30 high with its origin at y
    // 10 goes to y 60.
    painter_->drawImage(QPointF(origin.x, height_ - origin.y - size.height), bitmap.qimage());
}

// Uses the same font as drawText(), so measured and drawn widths agree. The height is the font's
// and does not depend on the text: an empty one has width 0 but the full height.
Size measureText(const std::string& text, double fontSize) {
    QFontMetricsF metrics(detail::systemFont(fontSize));
    return {metrics.horizontalAdvance(detail::toQString(text)), metrics.height()};
}

double fittingFontSize(const std::string& text, double width, double largest, double smallest) {
    // From 12.5 down to 10 the sizes tried are 12.5, 11.5 and 10.5, measured as fonts of 13, 12
    // and 11 pixels. When `largest` is below `smallest` nothing is tried and the answer is 0.
    for (double size = largest; size >= smallest; size -= 1) {
        if (measureText(text, size).width <= width)
            return size;
    }
    return 0;
}

// ---- BitmapContext

BitmapContext::BitmapContext(int width, int height)
    : image_(std::make_unique<QImage>(std::max(width, 1), std::max(height, 1),
                                      QImage::Format_ARGB32_Premultiplied)) {
    // A new QImage's pixels are uninitialised, so they are cleared before anything is drawn. The
    // size is at least 1 by 1 because a painter cannot work on a null image.
    image_->fill(Qt::transparent);
    painter_ = std::make_unique<QPainter>(image_.get());
    canvas_ = std::make_unique<Canvas>(painter_.get(), height);
}

BitmapContext::~BitmapContext() {
    // The canvas borrows the painter and the painter writes into the image, so they go in that
    // order, before the image.
    canvas_.reset();
    painter_.reset();
}

Image BitmapContext::image() {
    // Ending the painter finishes the picture, so nothing may be drawn on the canvas after this. A
    // second call skips the step and returns the same picture.
    if (painter_ && painter_->isActive())
        painter_->end();
    return Image(*image_);
}

}  // namespace ui
