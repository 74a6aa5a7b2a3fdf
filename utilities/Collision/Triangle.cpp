/*
 * Casts segments at one triangle. The constructor stores the plane as an unnormalised normal and
 * an offset. getClosestHit solves for the segment parameter where the segment meets that plane,
 * keeps it only when it beats the caller's best, and rebuilds the point there. It then accepts the
 * point only if its barycentric coordinates lie inside the triangle.
 */
#include "utilities/Collision/Triangle.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace Utilities {
namespace Collision {

// A degenerate triangle has a zero-length normal, so the division gives not-a-number components.
Triangle::Triangle(const glm::vec3 &p0, const glm::vec3 &p1, const glm::vec3 &p2)
    : normal(glm::cross(p1 - p0, p2 - p0)), unitNormal(normal / glm::length(normal)),
      distance(-glm::dot(normal, p0)), points{p0, p1, p2} {}

float Triangle::getDenominator(const glm::vec3 &start, const glm::vec3 &end) const {
    return glm::dot(normal, start - end);
}

// Solves dot(normal, start + t (end - start)) + distance = 0. For the triangle (0,0,0), (1,0,0),
// (0,1,0) and a segment from (0.2,0.2,2) to (0.2,0.2,-2), this gives 2 / 4 = 0.5.
float Triangle::getIntersectionDistance(const glm::vec3 &start, const glm::vec3 &end) const {
    return (glm::dot(normal, start) + distance) / getDenominator(start, end);
}

bool Triangle::isPointInside(const glm::vec3 &point) const {
    // Barycentric coordinates (a, c) of the point over the edges u and v.
    const glm::vec3 u = points[1] - points[0];
    const glm::vec3 v = points[2] - points[0];
    const glm::vec3 w = point - points[0];
    const float uu = glm::dot(u, u);
    const float uv = glm::dot(u, v);
    const float vv = glm::dot(v, v);
    const float wu = glm::dot(w, u);
    const float wv = glm::dot(w, v);
    // Zero when the edges are collinear; at the point (0.2,0.2,0) above, a and c are both 0.2, so
    // the point is inside.
    const float denominator = uu * vv - uv * uv;
    if(denominator == 0.0f || std::isnan(denominator))
        return false;
    const float a = (wu * vv - uv * wv) / denominator;
    const float c = (uu * wv - wu * uv) / denominator;
    return a >= 0.0f && c >= 0.0f && 1.0f - a - c >= 0.0f;
}

float Triangle::getClosestHit(const glm::vec3 &start, const glm::vec3 &end, float best) const {
    if(getDenominator(start, end) == 0.0f)
        return best;
    const float t = getIntersectionDistance(start, end);
    // Written as a negation so that a not-a-number t is also rejected.
    if(!(t > 0.0f && t < best))
        return best;
    // (1 - t) start is taken in double precision and t end in single; the
    // terrain height images depend on exactly this rounding.
    glm::vec3 point;
    for(int axis = 0; axis < 3; axis++)
        point[axis] = static_cast<float>((1.0 - static_cast<double>(t)) * start[axis] + t * end[axis]);
    return isPointInside(point) ? t : best;
}

}
}
