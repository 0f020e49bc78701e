// Rectangles and affine transforms.
#include "engine/core/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::AffineTransform;
using engine::Rect;
using engine::Vec2;

TEST(RectTest, ContainsPointIncludesEdges) {
    const Rect r(10, 20, 100, 50);
    struct Case {
        Vec2 p;
        bool inside;
    };
    const Case cases[] = {{{10, 20}, true},    {{110, 70}, true},     {{60, 45}, true},
                          {{9.9f, 30}, false}, {{110.1f, 30}, false}, {{50, 70.1f}, false},
                          {{50, 19.9f}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(RectTest, IntersectsWhenOverlappingOrTouching) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.intersectsRect(Rect(5, 5, 10, 10)));
    EXPECT_TRUE(r.intersectsRect(Rect(10, 0, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(10.5f, 0, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(0, -6, 5, 5)));
}

TEST(AffineTransformTest, ConcatAppliesThisFirstThenOuter) {
    const AffineTransform scale = AffineTransform::scale(2, 3);
    const AffineTransform move = AffineTransform::translation(10, 20);
    const Vec2 p = scale.concat(move).apply(Vec2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);
}

TEST(AffineTransformTest, RotationIsClockwiseAndInvertRoundTrips) {
    const AffineTransform r = AffineTransform::rotation(90);
    const Vec2 p = r.apply(Vec2(1, 0));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -1, 1e-6) << "positive degrees turn clockwise with y up";
    const AffineTransform t =
        AffineTransform::scale(2, 0.5f).concat(r).concat(AffineTransform::translation(5, -7));
    const Vec2 q = t.invert().apply(t.apply(Vec2(3, 4)));
    EXPECT_NEAR(q.x, 3, 1e-4);
    EXPECT_NEAR(q.y, 4, 1e-4);
}

TEST(AffineTransformTest, SingularTransformInvertsToAFiniteCollapse) {
    const AffineTransform t = AffineTransform::scale(0, 1);
    EXPECT_FALSE(t.isInvertible());
    const Vec2 p = t.invert().apply(Vec2(5, 5));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(AffineTransformTest, RectBoundsOfARotatedRect) {
    const Rect b = AffineTransform::rotation(90).apply(Rect(0, 0, 10, 4));
    EXPECT_NEAR(b.getMinX(), 0, 1e-5);
    EXPECT_NEAR(b.getMaxX(), 4, 1e-5);
    EXPECT_NEAR(b.getMinY(), -10, 1e-5);
    EXPECT_NEAR(b.getMaxY(), 0, 1e-5);
}

} // namespace
