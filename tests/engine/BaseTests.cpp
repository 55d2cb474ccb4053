#include <gtest/gtest.h>

#include "engine/base/Math.h"

TEST(Math, SignedAngleBetweenVectors) {
    engine::Vec2 right(1, 0), up(0, 1);
    EXPECT_NEAR(right.getAngle(up), 1.5707964f, 1e-6f);
    EXPECT_NEAR(up.getAngle(right), -1.5707964f, 1e-6f);
}
