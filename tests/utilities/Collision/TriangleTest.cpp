/*
 * Tests Collision::Triangle. Its normal is the cross product of the edges from the first corner to
 * the second and third, and its plane distance is minus that normal dotted with the first corner.
 * The ray tests trace vertical segments at the y = 0 FLOOR, checking the parameter of the plane
 * crossing, the inside test on corners, edges and outside points, and how getClosestHit keeps or
 * replaces the best parameter so far.
 */
#include "utilities/Collision/Triangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Utilities::Collision::Triangle;

namespace {

// Corners on y = 0 with a hypotenuse along x + z = 1. (1,0,0) × (0,0,1) gives the normal (0,-1,0).
const Triangle FLOOR(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1));

TEST(TriangleTest, PlaneComesFromTheCornersInOrder) {
    EXPECT_EQ(FLOOR.getNormal(), glm::vec3(0, -1, 0));
    EXPECT_EQ(FLOOR.getUnitNormal(), glm::vec3(0, -1, 0));
    EXPECT_EQ(FLOOR.getDistance(), 0.0f);
    EXPECT_EQ(FLOOR.getPoint(2), glm::vec3(0, 0, 1));

    // The edges (0,0,4) × (4,0,0) give (0,16,0), whose length is kept by getNormal. The distance
    // is -(16 · 2) = -32.
    const Triangle raised(glm::vec3(0, 2, 0), glm::vec3(0, 2, 4), glm::vec3(4, 2, 0));
    EXPECT_EQ(raised.getNormal(), glm::vec3(0, 16, 0));
    EXPECT_EQ(raised.getUnitNormal(), glm::vec3(0, 1, 0));
    EXPECT_EQ(raised.getDistance(), -32.0f);
}

// Collinear corners make a zero normal, whose unit form is NaN, and no point counts as inside, not
// even one on the line.
TEST(TriangleTest, DegenerateTriangleHasNoUnitNormalAndNothingInside) {
    const Triangle line(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(2, 0, 0));
    EXPECT_TRUE(std::isnan(line.getUnitNormal().x));
    EXPECT_FALSE(line.isPointInside(glm::vec3(1, 0, 0)));
}

// best is the closest parameter found so far, handed in; expected is what getClosestHit returns.
struct RayCase {
    const char *name;
    glm::vec3 start;
    glm::vec3 end;
    float best;
    float expected; // best when there is no hit
};

void PrintTo(const RayCase &c, std::ostream *os) {
    *os << c.name;
}

class TriangleRayTest : public testing::TestWithParam<RayCase> {};

// Each ray runs from y = 6 (or -6) one unit downward. Inside, on a corner and on an edge (0.5 +
// 0.5 = 1) all hit at 6. Outside (0.75 + 0.75 > 1) keeps best. A hit equal to best returns 6
// either way. A plane crossing behind the start (parameter -6) is not taken.
TEST_P(TriangleRayTest, ClosestHitKeepsTheSmallestParameterInside) {
    const RayCase &c = GetParam();
    EXPECT_EQ(FLOOR.getClosestHit(c.start, c.end, c.best), c.expected);
}

INSTANTIATE_TEST_SUITE_P(VerticalRays, TriangleRayTest,
    testing::Values(RayCase{"Inside", {0.25f, 6, 0.25f}, {0.25f, 5, 0.25f}, 1000000, 6},
        RayCase{"OutsideBeyondTheHypotenuse", {0.75f, 6, 0.75f}, {0.75f, 5, 0.75f}, 1000000, 1000000},
        RayCase{"Corner", {1, 6, 0}, {1, 5, 0}, 1000000, 6}, RayCase{"Edge", {0.5f, 6, 0.5f}, {0.5f, 5, 0.5f}, 1000000, 6},
        RayCase{"NotCloserThanBest", {0.25f, 6, 0.25f}, {0.25f, 5, 0.25f}, 6, 6},
        RayCase{"Behind", {0.25f, -6, 0.25f}, {0.25f, -7, 0.25f}, 1000000, 1000000}),
    [](const testing::TestParamInfo<RayCase> &info) { return std::string(info.param.name); });

TEST(TriangleTest, RayParameterAndInsideTestSeparately) {
    const glm::vec3 start(0.25f, 6, 0.25f), end(0.25f, 5, 0.25f);
    // The plane y = 0 is reached after 6 steps of end - start from start.
    EXPECT_EQ(FLOOR.getDenominator(start, end), -1.0f);
    EXPECT_EQ(FLOOR.getIntersectionDistance(start, end), 6.0f);
    EXPECT_TRUE(FLOOR.isPointInside(glm::vec3(0.25f, 0, 0.25f)));
    EXPECT_FALSE(FLOOR.isPointInside(glm::vec3(-0.01f, 0, 0.5f)));
}

// The wall's normal lies along z, perpendicular to the ray, so the denominator is 0 and best comes
// back unchanged.
TEST(TriangleTest, VerticalTriangleIsNeverHitByAVerticalRay) {
    const Triangle wall(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    EXPECT_EQ(wall.getDenominator(glm::vec3(0.2f, 6, 0), glm::vec3(0.2f, 5, 0)), 0.0f);
    EXPECT_EQ(wall.getClosestHit(glm::vec3(0.2f, 6, 0), glm::vec3(0.2f, 5, 0), 1000000), 1000000);
}

}
