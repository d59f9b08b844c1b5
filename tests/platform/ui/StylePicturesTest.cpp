// The pictures of the style's controls that Qt keeps stay within the application's bound, the most
// recent kept: a day of controls changing colour fills no more.

#include <gtest/gtest.h>

#include <QPixmap>
#include <QPixmapCache>
#include <QString>

#include "platform/ui/Application.h"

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

}  // namespace
