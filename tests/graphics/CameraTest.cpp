/*
 * Checks Graphics::Camera as a plain holder of matrices and a viewport. A new camera starts at
 * identity, and the combined projection-view matrix is the projection times the view whichever
 * setter ran last. The 3D and 2D pairs are kept apart. Two tests push points through the combined
 * matrices to check where perspective and orthographic set-ups put them in clip space.
 */
#include "graphics/Camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

const glm::mat4 IDENTITY(1.0f);

// Compares component by component within 1e-5 and streams the failing component's index, since
// clip coordinates from matrix products are not exact.
void expectNear(const glm::vec4 &actual, const glm::vec4 &expected) {
    for(int component = 0; component < 4; component++)
        EXPECT_NEAR(actual[component], expected[component], 1e-5f) << component;
}

TEST(CameraTest, NewCameraIsIdentityWithAZeroViewport) {
    Graphics::Camera camera;
    EXPECT_EQ(camera.getProjection3D(), IDENTITY);
    EXPECT_EQ(camera.getView3D(), IDENTITY);
    EXPECT_EQ(camera.getProjectionView3D(), IDENTITY);
    EXPECT_EQ(camera.getProjection2D(), IDENTITY);
    EXPECT_EQ(camera.getView2D(), IDENTITY);
    EXPECT_EQ(camera.getProjectionView2D(), IDENTITY);
    EXPECT_EQ(camera.getViewport(), glm::i32vec4(0));
    EXPECT_TRUE(camera.getText2DBuffers().empty());
}

TEST(CameraTest, ProductFollowsWhicheverSetterRanLast) {
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 640.0f / 480.0f, 0.1f, 200.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(8, 20, 8), glm::vec3(8, 0, 40), glm::vec3(0, 1, 0));

    Graphics::Camera projectionFirst;
    projectionFirst.setProjection3D(projection);
    projectionFirst.setView3D(view);
    Graphics::Camera viewFirst;
    viewFirst.setView3D(view);
    viewFirst.setProjection3D(projection);

    // Both setter orders must give exactly the same projection * view as the one computed here.
    EXPECT_EQ(projectionFirst.getProjectionView3D(), projection * view);
    EXPECT_EQ(viewFirst.getProjectionView3D(), projection * view);
    EXPECT_EQ(viewFirst.getProjection3D(), projection);
    EXPECT_EQ(viewFirst.getView3D(), view);
    // The 2D matrices are untouched.
    EXPECT_EQ(viewFirst.getProjectionView2D(), IDENTITY);
}

TEST(CameraTest, LookedAtPointLandsInTheMiddleBetweenTheClipPlanes) {
    Graphics::Camera camera;
    camera.setProjection3D(glm::perspective(glm::radians(45.0f), 4.0f / 3.0f, 0.1f, 100.0f));
    camera.setView3D(glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
    // The origin lies 10 units ahead of the eye, inside the 0.1 to 100 range. After the divide by
    // w its x and y are 0, and its depth falls strictly inside -1 to 1.
    const glm::vec4 clip = camera.getProjectionView3D() * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-6f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-6f);
    EXPECT_GT(clip.z / clip.w, -1.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
}

// Overlay pens count y downwards from the top edge as negative numbers.
TEST(CameraTest, OrthographicOverlayMapsTheWindowCornersToClipCorners) {
    Graphics::Camera camera;
    camera.setProjection2D(glm::ortho(0.0f, 640.0f, -480.0f, 0.0f));
    EXPECT_EQ(camera.getProjectionView2D(), glm::ortho(0.0f, 640.0f, -480.0f, 0.0f));
    expectNear(camera.getProjectionView2D() * glm::vec4(0, 0, 0, 1), glm::vec4(-1, 1, 0, 1));
    expectNear(camera.getProjectionView2D() * glm::vec4(640, -480, 0, 1), glm::vec4(1, -1, 0, 1));
    // With left 0, right 640, bottom -480 and top 0, x 320 maps to 0 and y -120 maps to (2 * -120
    // + 480) / 480 = 0.5.
    expectNear(camera.getProjectionView2D() * glm::vec4(320, -120, 0, 1), glm::vec4(0, 0.5f, 0, 1));
}

TEST(CameraTest, ViewportIsStoredAsGiven) {
    Graphics::Camera camera;
    camera.setViewport(-4, 8, 640, 480);
    EXPECT_EQ(camera.getViewport(), glm::i32vec4(-4, 8, 640, 480));
}

}
