#pragma once
// Plain geometry and colour values of the view kit. Coordinates are the views' own: origin at the
// lower left, y upwards, rectangles as origin x, origin y, width, height.

namespace ui {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Colours are kept as components with the space they were made in, so that recorded drawing can
// tell a calibrated colour from a device one; both are drawn as sRGB.
struct Color {
    enum class Space { Calibrated, Device };
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    Space space = Space::Calibrated;

    static Color calibrated(double r, double g, double b, double a = 1) {
        return {r, g, b, a, Space::Calibrated};
    }
    static Color device(double r, double g, double b, double a = 1) { return {r, g, b, a, Space::Device}; }
    static Color white(double a = 1) { return calibrated(1, 1, 1, a); }
    static Color black(double a = 1) { return calibrated(0, 0, 0, a); }
    static Color red() { return calibrated(1, 0, 0); }
    static Color green() { return calibrated(0, 1, 0); }
    static Color blue() { return calibrated(0, 0, 1); }
    static Color yellow() { return calibrated(1, 1, 0); }
    static Color gray() { return calibrated(0.5, 0.5, 0.5); }
    static Color lightGray() { return calibrated(2.0 / 3, 2.0 / 3, 2.0 / 3); }
    static Color clear() { return calibrated(0, 0, 0, 0); }
    friend bool operator==(const Color&, const Color&) = default;
};

// Text alignment codes as the drawing attributes carry them.
enum class Alignment { Left = 0, Right = 1, Center = 2 };

}  // namespace ui
