#include "views/base/CustomCellBackground.h"

#include <random>

#include "platform/ui/Canvas.h"

namespace {

// One generator for the process, seeded once from the system's entropy: seeding from the clock at
// each code would repeat the code of every picture made within the same second.
std::mt19937& codeGenerator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

CustomCellBackground::CustomCellBackground(const ui::Rect& frame) : View(frame) {}

void CustomCellBackground::makeCode() {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code;
    do {
        code.clear();
        for (int i = 0; i < 4; ++i)
            code += char('0' + digit(codeGenerator()));
    } while (code == m_yzmstr);
    m_yzmstr = std::move(code);
}

void CustomCellBackground::GenYzm() {
    makeCode();
    setNeedsDisplay();
}

bool CustomCellBackground::IsValidYzm(std::string_view typed) const {
    return bshowyzm_ && m_yzmstr && typed == *m_yzmstr;
}

void CustomCellBackground::mouseUp(const ui::MouseEvent&) {
    GenYzm();
}

void CustomCellBackground::draw(ui::Canvas& canvas, const ui::Rect&) {
    // The whole picture each time: a part drawn on its own would stretch the gradient over the part.
    const ui::Rect r = bounds();
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    canvas.fillLinearGradient(r, {x, y}, {x, y + h}, ui::Color::device(1, 1, 1),
                              ui::Color::device(128 / 255.0, 230 / 255.0, 230 / 255.0));

    // Lines on the half point, so that a one-point line covers one row of pixels.
    canvas.setStrokeColor(ui::Color::device(1, 1, 1));
    canvas.setLineWidth(1);
    canvas.strokeRect({x + 0.5, y + 0.5, w - 1, h - 2});
    const double grey = 208 / 255.0;
    canvas.setStrokeColor(ui::Color::device(grey, grey, grey));
    canvas.setLineCap(ui::LineCap::Square);
    canvas.strokeLine({x + 0.5, y + h - 1 + 0.5}, {x + w - 1 + 0.5, y + h - 1 + 0.5});

    if (!m_yzmstr)
        makeCode();
    // Each digit in a box as high as a line of the font, centred on the picture's height: a box
    // placed for one font's ascent puts a taller font's digits on the picture's lower edge.
    const double line = ui::measureText("0", kDigitFontSize).height;
    for (std::size_t i = 0; i < m_yzmstr->size(); ++i) {
        canvas.drawText(
            m_yzmstr->substr(i, 1), {15.0 + 15.0 * double(i), y + (h - line) / 2, 10, line},
            {.fontSize = kDigitFontSize, .color = ui::Color::black(), .alignment = ui::Alignment::Center});
    }
}
