// The contrast measure against the published examples of the Web's accessibility guidelines.

#include <gtest/gtest.h>

#include "platform/ui/Contrast.h"

namespace {

TEST(Contrast, RatiosOfThePublishedExamples) {
    const struct {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {
        {"#000000", "#ffffff", 21.0},
        {"#ffffff", "#000000", 21.0},
        {"#777777", "#ffffff", 4.48},
        {"#767676", "#ffffff", 4.54},
        {"#ff0000", "#ffffff", 4.00},
        {"#0000ff", "#ffffff", 8.59},
        {"#bbbbbb", "#bbbbbb", 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ui::contrastRatio(QColor(c.a), QColor(c.b)), c.ratio, 0.01) << c.a << " on " << c.b;
    }
}

TEST(Contrast, ATextColourThatCannotBeReadGivesWayToBlackOrWhite) {
    const struct {
        const char* text;
        const char* background;
        const char* shown;
    } cases[] = {
        {"#ff0000", "#bbbbbb", "#ff0000"},  // red on the light grey highlight reads
        {"#00c000", "#bbbbbb", "#000000"},  // the quote green does not
        {"#ffffff", "#bbbbbb", "#ffffff"},
        {"#202020", "#000000", "#ffffff"},  // dark grey on black
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::readableTextColor(QColor(c.text), QColor(c.background)).name().toStdString(), c.shown)
            << c.text << " on " << c.background;
    }
}

}  // namespace
