// The pictures of the style's controls that Qt keeps stay within the application's bound, the most
// recent kept: a day of controls changing colour fills no more.

#include <gtest/gtest.h>

#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QString>

#include <set>

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"

namespace {

TEST(StylePictures, QtKeepsNoMoreThanTheBoundAndTheNewestStay) {
    ui::Application::boundStylePictures();
    QPixmapCache::clear();
    // 128 x 128 pixels of 4 bytes: 64 KiB each, twice the bound's worth in all.
    constexpr int kPictureKiB = 64;
    const int count = 2 * ui::Application::kStylePictureKiB / kPictureKiB;
    for (int i = 0; i < count; ++i) {
        QPixmap picture(128, 128);
        picture.fill(Qt::red);
        ASSERT_TRUE(QPixmapCache::insert(QString("style picture %1").arg(i), picture));
    }
    int kept = 0;
    QPixmap found;
    for (int i = 0; i < count; ++i)
        kept += QPixmapCache::find(QString("style picture %1").arg(i), &found) ? 1 : 0;
    EXPECT_LE(kept * kPictureKiB, ui::Application::kStylePictureKiB);
    EXPECT_GT(kept, 0);
    EXPECT_TRUE(QPixmapCache::find(QString("style picture %1").arg(count - 1), &found));
    QPixmapCache::clear();
}

// Notes the palettes the style is asked to paint buttons with: it names its picture of a button by
// the palette's key, and the Qt in use keeps every name it was given.
class PaletteKeys : public QProxyStyle {
public:
    PaletteKeys() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_PushButton)
            keys.insert(option->palette.cacheKey());
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::set<qint64> keys;
};

TEST(StylePictures, AButtonWhoseTitleChangesColourIsPaintedWithOnePaletteForEachColour) {
    PaletteKeys style;
    ui::Button button({0, 0, 80, 24}, "买入");
    button.setStyle(&style);
    for (int i = 0; i < 20; ++i) {
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::black)}) {
            QPalette palette = button.palette();
            palette.setColor(QPalette::ButtonText, colour);
            button.setPalette(palette);
            button.grab();
        }
    }
    EXPECT_EQ(style.keys.size(), 2u);
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::black));
    button.setStyle(nullptr);
}

}  // namespace
