#pragma once
// The palettes the style paints buttons and combo boxes with, one for each set of colours, shared by
// every control of the process. Qt's styles keep a picture of such a control in QPixmapCache under a
// name that holds the palette's cacheKey(), and Qt 6.4's QPixmapCache keeps the name of every picture
// in its table of names after the picture itself has been dropped (QPixmapCache::clear() too). A
// widget's palette gets a new cacheKey() whenever it is set or resolved against its parent's: each
// new control, and each colour change of a title, would add names for good (a trade panel is built
// anew at every login). Painted with the palette kept for its colours, a control adds a name only for
// a size or state not painted before. Not needed once the Qt in use drops a picture's name with the
// picture.

#include <QPalette>
#include <QStyleOptionButton>
#include <QWidget>

namespace ui::detail {

// The palette kept for `palette`'s colours (an equal one), with `palette`'s colour group current.
// Main thread only.
QPalette paintedPalette(const QPalette& palette);

// Paints a push button as QPushButton does, from the option the button made, with the palette kept
// for its colours.
void paintPushButton(QWidget& button, QStyleOptionButton option);

}  // namespace ui::detail
