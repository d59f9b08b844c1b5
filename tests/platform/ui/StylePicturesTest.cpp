// The pictures of the style's controls that Qt keeps stay within the application's bound, the most
// recent kept: a day of controls changing colour fills no more.

#include <gtest/gtest.h>

#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QString>

#include <initializer_list>
#include <set>

#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/View.h"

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
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ComboBox)
            keys.insert(option->palette.cacheKey());
        QProxyStyle::drawComplexControl(control, option, painter, widget);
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

// A panel built anew (as at each login) under a background of its own, whose order button switches
// between the buy and the sell colour.
struct Panel {
    explicit Panel(PaletteKeys& style) {
        QPalette background = view.palette();
        background.setColor(QPalette::Window, QColor(236, 236, 236));
        view.setPalette(background);
        for (QWidget* control : std::initializer_list<QWidget*>{button, popUp, combo}) {
            control->setStyle(&style);
            view.addSubview(control);
        }
        popUp->addItem("人民币", 0);
        combo->addItem("600000");
    }
    ~Panel() {
        for (QWidget* control : std::initializer_list<QWidget*>{button, popUp, combo})
            control->setStyle(nullptr);
    }
    void colour(const QColor& colour) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, colour);
        button->setPalette(palette);
        view.grab();
    }
    ui::View view{{0, 0, 300, 30}};
    ui::Button* button = new ui::Button({0, 0, 80, 24}, "买入下单");
    ui::PopUpButton* popUp = new ui::PopUpButton({90, 0, 80, 24});
    ui::ComboBox* combo = new ui::ComboBox({180, 0, 100, 24}, false);
};

TEST(StylePictures, ControlsOfEqualColoursArePaintedWithOnePaletteAcrossPanels) {
    PaletteKeys style;
    std::size_t firstPanel = 0;
    for (int login = 0; login < 3; ++login) {
        SCOPED_TRACE(login);
        Panel panel(style);
        for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 192, 0), QColor(255, 0, 0)})
            panel.colour(colour);
        if (login == 0)
            firstPanel = style.keys.size();
        EXPECT_EQ(style.keys.size(), firstPanel);
    }
    // Red, green, and the one of the pop-up and the combo box.
    EXPECT_LE(firstPanel, 3u);
}

}  // namespace
