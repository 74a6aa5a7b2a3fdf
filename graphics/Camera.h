#ifndef GRAPHICS_CAMERA_H
#define GRAPHICS_CAMERA_H

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace Graphics {

class Text2DBuffer;

// One view into a window: a 3D projection and view for the world and the
// models, a 2D projection and view for overlay text, a viewport and the
// overlay text buffers drawn with it, which it lists without owning.
class Camera {
public:
    // Every matrix identity, a zero viewport, no text buffers.
    Camera();
    virtual ~Camera() = default;

    // Each setter keeps the matching projection × view product up to date.
    void setProjection3D(const glm::mat4 &projection);
    void setView3D(const glm::mat4 &view);
    void setProjection2D(const glm::mat4 &projection);

    // Handed to glViewport unchanged.
    void setViewport(int x, int y, int width, int height);

    // Appends a text buffer to be drawn after the ones already listed; the
    // caller keeps ownership.
    void attachText2DBuffer(Text2DBuffer &buffer);

    const glm::mat4 &getProjection3D() const { return projection3D; }
    const glm::mat4 &getView3D() const { return view3D; }
    const glm::mat4 &getProjectionView3D() const { return projectionView3D; }
    const glm::mat4 &getProjection2D() const { return projection2D; }
    const glm::mat4 &getView2D() const { return view2D; }
    const glm::mat4 &getProjectionView2D() const { return projectionView2D; }
    // x, y, width, height.
    const glm::i32vec4 &getViewport() const { return viewport; }
    const std::vector<Text2DBuffer *> &getText2DBuffers() const { return text2DBuffers; }

private:
    glm::mat4 projection3D;
    glm::mat4 view3D;
    glm::mat4 projectionView3D;
    glm::mat4 projection2D;
    glm::mat4 view2D;
    glm::mat4 projectionView2D;
    glm::i32vec4 viewport;
    std::vector<Text2DBuffer *> text2DBuffers;
};

}

#endif // GRAPHICS_CAMERA_H
