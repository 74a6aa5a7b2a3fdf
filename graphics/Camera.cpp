/*
 * Holds 3D and 2D projection and view matrices with their cached products, which each setter
 * recomputes, and records attached text buffers by address.
 */
#include "graphics/Camera.h"

namespace Graphics {

Camera::Camera()
    : projection3D(1.0f), view3D(1.0f), projectionView3D(1.0f), projection2D(1.0f), view2D(1.0f), projectionView2D(1.0f),
      viewport(0) {}

void Camera::setProjection3D(const glm::mat4 &projection) {
    projection3D = projection;
    // Projection times view, so a point is moved by the view first and then projected.
    projectionView3D = projection3D * view3D;
}

void Camera::setView3D(const glm::mat4 &view) {
    view3D = view;
    projectionView3D = projection3D * view3D;
}

void Camera::setProjection2D(const glm::mat4 &projection) {
    projection2D = projection;
    projectionView2D = projection2D * view2D;
}

void Camera::setViewport(int x, int y, int width, int height) {
    viewport = glm::i32vec4(x, y, width, height);
}

void Camera::attachText2DBuffer(Text2DBuffer &buffer) {
    text2DBuffers.push_back(&buffer);
}

}
