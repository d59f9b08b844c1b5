#include "platform/ui/detail/PaintedPalettes.h"

#include <QStylePainter>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ui::detail {

QPalette paintedPalette(const QPalette& palette) {
    // A few dozen at most in a day (the titles' colours, the panels' backgrounds); past the bound
    // the table starts again.
    constexpr std::size_t kPalettes = 64;
    static std::vector<QPalette> kept;
    auto found = std::find(kept.begin(), kept.end(), palette);
    if (found == kept.end()) {
        if (kept.size() >= kPalettes)
            kept.clear();
        kept.push_back(palette);
        found = kept.end() - 1;
    }
    // The current group lives in the QPalette value, not in its shared colours: setting it keeps
    // the key.
    QPalette painted = *found;
    painted.setCurrentColorGroup(palette.currentColorGroup());
    return painted;
}

void paintPushButton(QWidget& button, QStyleOptionButton option) {
    QStylePainter painter(&button);
    option.palette = paintedPalette(option.palette);
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace ui::detail
