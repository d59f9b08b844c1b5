#include "views/kline/CalcZb.h"

#include <gtest/gtest.h>

TEST(CalcZb, Builds) {
    EXPECT_EQ(toSixDecimals(1.0f), 1.0f);
}
