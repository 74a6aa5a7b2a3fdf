#ifndef UTILITIES_COLLISION_TRIANGLE_H
#define UTILITIES_COLLISION_TRIANGLE_H

#include <glm/vec3.hpp>

namespace Utilities {
namespace Collision {

// A triangle with its plane, computed once, for casting rays at it.
class Triangle {
public:
    Triangle(const glm::vec3 &p0, const glm::vec3 &p1, const glm::vec3 &p2);

    // The parameter t where the line start + t (end - start) meets the plane.
    // A line parallel to the plane has none (the result is then not finite):
    // test getDenominator first.
    float getIntersectionDistance(const glm::vec3 &start, const glm::vec3 &end) const;
    // dot(normal, start - end); 0 when the line runs parallel to the plane.
    float getDenominator(const glm::vec3 &start, const glm::vec3 &end) const;
    // Whether a point of the plane lies inside the triangle or on its edges;
    // false for a degenerate triangle.
    bool isPointInside(const glm::vec3 &point) const;
    // The parameter of the nearest hit of the segment from start to end that
    // lies strictly between 0 and best, or best itself when there is none.
    float getClosestHit(const glm::vec3 &start, const glm::vec3 &end, float best) const;

    const glm::vec3 &getNormal() const { return normal; }
    const glm::vec3 &getUnitNormal() const { return unitNormal; }
    float getDistance() const { return distance; }
    const glm::vec3 &getPoint(unsigned index) const { return points[index]; }

private:
    glm::vec3 normal; // cross(p1 - p0, p2 - p0), not normalised
    glm::vec3 unitNormal; // not a number for a degenerate triangle
    float distance; // dot(normal, x) + distance = 0 on the plane
    glm::vec3 points[3];
};

}
}

#endif // UTILITIES_COLLISION_TRIANGLE_H
