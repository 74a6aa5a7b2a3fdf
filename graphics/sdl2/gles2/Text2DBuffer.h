#ifndef GRAPHICS_SDL2_GLES2_TEXT_2D_BUFFER_H
#define GRAPHICS_SDL2_GLES2_TEXT_2D_BUFFER_H

#include "graphics/Text2DBuffer.h"

namespace Graphics {
class Camera;
}

namespace Graphics::SDL2::GLES2 {

// FIXME: skeleton only; the GLES2 overlay text is being built.
class Text2DBuffer : public Graphics::Text2DBuffer {
public:
    explicit Text2DBuffer(Environment &environment);

    int setFont(unsigned index) override;
    int setPosition(const glm::vec2 &position) override;
    int setColor(const glm::vec4 &color) override;
    int print(const std::string &text) override;
    int reset() override;

    // Draws the text buffers listed by the camera, after its 3D passes.
    static void draw(const Graphics::Camera &camera);

private:
    Environment *environment;
};

}

#endif // GRAPHICS_SDL2_GLES2_TEXT_2D_BUFFER_H
