#ifndef GRAPHICS_SDL2_GLES2_TEXT_2D_BUFFER_H
#define GRAPHICS_SDL2_GLES2_TEXT_2D_BUFFER_H

#include "graphics/Text2DBuffer.h"
#include "graphics/sdl2/gles2/Internal/FontSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics {
class Camera;
}

namespace Graphics::SDL2::GLES2 {

// The overlay text of the OpenGL ES 2 back end: one text of glyph quads per
// font of the environment, printed into the one chosen with setFont.
class Text2DBuffer : public Graphics::Text2DBuffer {
public:
    // Texts grow by this many glyphs at a time, so that a steady overlay
    // needs no new buffer after its first frame.
    static constexpr uint32_t GROWTH_STEP = 1092;
    // The most glyphs a text holds: its vertex count must fit a draw call's count.
    static constexpr uint64_t MAX_GLYPHS = INT32_MAX / Internal::FontSystem::VERTICES_PER_GLYPH;

    // One text per font of the environment's font system, none without one.
    explicit Text2DBuffer(Environment &environment);

    int setFont(unsigned index) override;
    int setPosition(const glm::vec2 &position) override;
    int setColor(const glm::vec4 &color) override;
    // Grows the current text first when the line does not fit, by whole
    // steps for the line's length, so a line is never cut short. An empty
    // line on a text without glyphs gives GROWTH_IMPOSSIBLE.
    int print(const std::string &text) override;
    int reset() override;

    // Draws the text buffers the camera lists over its 3D passes, without
    // depth test, blended by alpha.
    static void draw(const Graphics::Camera &camera);

    // The text of a font, or null past the fonts.
    const Internal::FontSystem::Text2D *getText(std::size_t fontIndex) const;
    // Null until setFont.
    const Internal::FontSystem::Text2D *getCurrentText() const { return current; }

private:
    using Text2D = Internal::FontSystem::Text2D;

    // The environment's font system. Texts made for an earlier one refer to
    // fonts that are gone: they are dropped, as if made without fonts.
    Internal::FontSystem *fontSystem();
    // Room for length more glyphs, in whole steps: DONE or GROWTH_IMPOSSIBLE
    // when the text would pass MAX_GLYPHS.
    static int grow(Text2D &text, uint64_t length);
    void drawTexts(const Graphics::Camera &camera) const;

    Environment *environment;
    std::vector<std::unique_ptr<Text2D>> texts;
    Text2D *current = nullptr;
    // The serial of the font system the texts were made for, 0 for none.
    uint64_t fontSerial = 0;
};

}

#endif // GRAPHICS_SDL2_GLES2_TEXT_2D_BUFFER_H
