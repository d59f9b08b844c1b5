// The text pictures the tables share stay within their bounds of texts and bytes while the texts keep
// changing, and what goes first is what was shown least recently: a full store stays full and keeps
// the texts on show.

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "platform/ui/detail/TextPictures.h"

namespace {

using ui::detail::TextPictures;

TextPictures::Key key(const std::string& text) {
    return {QString::fromStdString(text), 12, 0xff000000, 100, 1};
}

// 10 x 10 pixels of 4 bytes.
QImage picture() {
    return QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
}
constexpr std::size_t kPictureBytes = 400;

// A text seen for the first time is only noted; its picture is kept when it is drawn again.
const QImage* show(TextPictures& pictures, const std::string& text) {
    if (const QImage* kept = pictures.find(key(text)); kept != nullptr && !kept->isNull())
        return kept;
    return pictures.keep(key(text), picture());
}

TEST(TextPicturesTest, PastTheByteBoundTheLeastRecentlyShownPictureGoesAndTheStoreStaysFull) {
    TextPictures pictures(100, 10 * kPictureBytes);
    show(pictures, "on show");
    for (int i = 0; i < 30; ++i) {
        show(pictures, "price " + std::to_string(i));
        ASSERT_LE(pictures.bytes(), 10 * kPictureBytes) << i;
        // Shown again with every new price, as a row that stays on the screen is.
        show(pictures, "on show");
    }
    EXPECT_EQ(pictures.bytes(), 10 * kPictureBytes);
    const QImage* kept = pictures.find(key("on show"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isNull());
    for (int i = 21; i < 30; ++i) {
        kept = pictures.find(key("price " + std::to_string(i)));
        ASSERT_NE(kept, nullptr) << i;
        EXPECT_FALSE(kept->isNull()) << i;
    }
    EXPECT_EQ(pictures.find(key("price 20")), nullptr);
}

TEST(TextPicturesTest, PastTheBoundOfTextsTheLeastRecentlySeenTextGoes) {
    TextPictures pictures(4, 100 * kPictureBytes);
    show(pictures, "on show");
    for (int i = 0; i < 20; ++i) {
        // Texts seen once each, noted without a picture.
        EXPECT_EQ(pictures.find(key("seen once " + std::to_string(i))), nullptr);
        ASSERT_LE(pictures.texts(), 4) << i;
        show(pictures, "on show");
    }
    EXPECT_EQ(pictures.texts(), 4);
    EXPECT_EQ(pictures.bytes(), kPictureBytes);
    const QImage* kept = pictures.find(key("on show"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isNull());
    // The last three noted are still there, so their second sight keeps a picture.
    EXPECT_NE(pictures.find(key("seen once 19")), nullptr);
    EXPECT_EQ(pictures.find(key("seen once 15")), nullptr);
}

TEST(TextPicturesTest, AKeptPictureReplacedOrForgottenCountsItsBytesOnce) {
    TextPictures pictures(10, 10 * kPictureBytes);
    show(pictures, "a");
    show(pictures, "a");
    pictures.keep(key("a"), picture());
    EXPECT_EQ(pictures.bytes(), kPictureBytes);
    pictures.keep(key("b"), QImage(20, 10, QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(pictures.bytes(), 3 * kPictureBytes);
    pictures.forget();
    EXPECT_EQ(pictures.bytes(), 0u);
    EXPECT_EQ(pictures.texts(), 0);
    EXPECT_EQ(pictures.find(key("a")), nullptr);
}

}  // namespace
