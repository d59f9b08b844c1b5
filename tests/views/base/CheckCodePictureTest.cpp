#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "tests/platform/ui/Mouse.h"
#include "views/base/CustomCellBackground.h"

namespace {

struct DrawnDigit {
    std::string digit;
    std::string box;  // x y width height
};

// The digits of the picture as its drawing recorded them.
std::vector<DrawnDigit> drawnDigits(CustomCellBackground& picture) {
    static const std::regex text(R"re(drawText "(\d)" ([^,]+), 16, calibrated 0 0 0 1, 2)re");
    std::vector<DrawnDigit> digits;
    for (const std::string& line : ui::recordDrawing(picture)) {
        std::smatch m;
        if (std::regex_match(line, m, text))
            digits.push_back({m[1], m[2]});
    }
    return digits;
}

std::string code(const std::vector<DrawnDigit>& digits) {
    std::string joined;
    for (const DrawnDigit& d : digits)
        joined += d.digit;
    return joined;
}

TEST(CheckCodePicture, FourDigitsFifteenPointsApartOverTheGradient) {
    CustomCellBackground picture({100, 40, 80, 26});
    const std::vector<std::string> drawing = ui::recordDrawing(picture);
    ASSERT_GE(drawing.size(), 4u);
    EXPECT_EQ(drawing[0],
              "fillLinearGradient 0 0 80 26, 0 0, 0 26, device 1 1 1 1, device 0.501961 0.901961 0.901961 1");
    EXPECT_EQ(drawing[3], "strokeRect 0.5 0.5 79 24");

    const std::vector<DrawnDigit> digits = drawnDigits(picture);
    ASSERT_EQ(digits.size(), 4u);
    // Whatever the picture's place in its superview, the digits stand at x = 15, 30, 45 and 60, each in
    // a box 10 wide and as high as a line of the font, centred on the picture's height.
    const double line = ui::measureText("0", CustomCellBackground::kDigitFontSize).height;
    for (std::size_t i = 0; i < 4; ++i) {
        std::istringstream box(digits[i].box);
        double x = 0, y = 0, width = 0, height = 0;
        box >> x >> y >> width >> height;
        EXPECT_EQ(x, 15.0 + 15.0 * double(i));
        EXPECT_EQ(width, 10);
        EXPECT_NEAR(height, line, 1e-3);
        EXPECT_NEAR(y + height / 2, 13, 1e-3);
        EXPECT_GE(y, 0);
    }
    EXPECT_EQ(code(drawnDigits(picture)), code(digits));  // the code stays across redraws
}

TEST(CheckCodePicture, TheTypedTextMustEqualTheCodeWhileThePictureIsInUse) {
    CustomCellBackground picture({0, 0, 80, 26});
    EXPECT_FALSE(picture.IsValidYzm(""));  // no code yet
    const std::string shown = code(drawnDigits(picture));
    EXPECT_FALSE(picture.IsValidYzm(shown));  // not in use
    picture.setBshowyzm(true);
    EXPECT_TRUE(picture.IsValidYzm(shown));
    for (const std::string& typed :
         {" " + shown, shown + " ", shown.substr(0, 3), shown + "0", std::string()})
        EXPECT_FALSE(picture.IsValidYzm(typed)) << '"' << typed << '"';
}

TEST(CheckCodePicture, AClickMakesANewCode) {
    CustomCellBackground picture({0, 0, 80, 26});
    picture.setBshowyzm(true);
    picture.GenYzm();
    std::string before = code(drawnDigits(picture));
    for (int i = 0; i < 20; ++i) {
        testmouse::click(&picture, {40, 13});
        const std::string after = code(drawnDigits(picture));
        ASSERT_EQ(after.size(), 4u);
        EXPECT_NE(after, before);
        EXPECT_FALSE(picture.IsValidYzm(before));
        EXPECT_TRUE(picture.IsValidYzm(after));
        before = after;
    }
}

TEST(CheckCodePicture, PicturesMadeInTheSameInstantShowDifferentCodes) {
    // One generator for the process, seeded once: codes made within one second do not repeat each
    // other (200 draws from 10000 codes repeat a few times at most by chance).
    std::set<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        CustomCellBackground picture({0, 0, 80, 26});
        picture.GenYzm();
        codes.insert(code(drawnDigits(picture)));
    }
    EXPECT_GT(codes.size(), 190u);
}

}  // namespace
