#pragma once
// The drawing surface of the views: rectangles, lines, dashes, ellipses, gradients, text and images
// in the views' y-up coordinates. A canvas may also record its calls as text lines, so that a test
// can compare a drawing exactly; a recording-only canvas draws nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

class QPainter;
class QImage;

namespace ui {

class ScreenBitmap;

enum class LineCap { Butt, Square, Round };

// How a text is drawn: the system font of a size, a colour and an alignment; a text too wide for
// its rectangle is truncated at its tail.
struct TextStyle {
    double fontSize = 12;
    Color color = Color::black();
    Alignment alignment = Alignment::Left;
};

// A picture: a named image of the bundle's resources or the result of a bitmap context.
class Image {
public:
    Image();
    explicit Image(const QImage& image);
    ~Image();
    Image(const Image&);
    Image& operator=(const Image&);

    // Looks the name up in the search folders, in the order they were added; a missing image is
    // null and draws nothing.
    static Image named(const std::string& name);
    static void addSearchPath(const std::string& folder);

    bool isNull() const;
    Size size() const;
    // Whether every pixel is opaque (a null image is not).
    bool isOpaque() const;
    const QImage& qimage() const;

private:
    std::unique_ptr<QImage> image_;
};

class Canvas {
public:
    // Draws with a painter over an area `height` high (the view's height); when `record` is given,
    // every call is also appended to it.
    Canvas(QPainter* painter, double height, std::vector<std::string>* record = nullptr);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    // Dash lengths alternate on and off, in points; the phase shifts where the pattern starts.
    // An empty pattern draws solid lines.
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setAntialias(bool on);

    void saveState();
    void restoreState();
    void clipToRect(const Rect& r);

    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void strokeLine(Point from, Point to);
    // Joined lines through the points.
    void strokePolyline(const std::vector<Point>& points);
    // Separate segments: points 0-1, 2-3, ...
    void strokeSegments(const std::vector<Point>& points);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    // A linear gradient from `fromColor` at `from` to `toColor` at `to`, painted only inside `clip`.
    void fillLinearGradient(const Rect& clip, Point from, Point to, const Color& fromColor,
                            const Color& toColor);

    // The text starts at the top of its rectangle and stays upright.
    void drawText(const std::string& text, const Rect& r, const TextStyle& style);
    // The source rectangle is in the image's own y-up coordinates; the part is stretched over `dest`.
    void drawImage(const Image& image, const Rect& dest, const Rect& source, double opacity = 1);
    void drawImage(const Image& image, const Rect& dest);
    // Puts a finished screen bitmap back unscaled with its lower left corner at `origin`: one copy of
    // its pixels when the canvas has the bitmap's pixel ratio.
    void drawBitmap(const ScreenBitmap& bitmap, Point origin = {0, 0});

    double height() const { return height_; }
    // Device pixels a point of the surface drawn on; 0 for a canvas that only records.
    double pixelRatio() const;

private:
    struct State;
    void record(const std::string& line);
    double applyPen();

    QPainter* painter_;
    double height_;
    std::vector<std::string>* record_;
    std::unique_ptr<State> state_;
    std::vector<State> saved_;
};

// Width and height of a text drawn in the system font of a size.
Size measureText(const std::string& text, double fontSize);
// The largest size, from `largest` down to `smallest` in whole points, at which the text is no wider
// than `width`; 0 when it is wider at every one of them. A number must be shown whole or not at all.
double fittingFontSize(const std::string& text, double width, double largest, double smallest);

// An offscreen picture to draw into, cleared to transparent.
class BitmapContext {
public:
    BitmapContext(int width, int height);
    ~BitmapContext();
    Canvas& canvas() { return *canvas_; }
    // Ends the drawing and hands the picture over.
    Image image();

private:
    std::unique_ptr<QImage> image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace ui
