#ifndef GRAPHICS_TEXT_2D_BUFFER_H
#define GRAPHICS_TEXT_2D_BUFFER_H

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace Data::Mission {
class FontResource;
}

namespace Graphics {

class Environment;

// A camera's overlay text, printed each frame with the mission's fonts and
// emptied by reset() once the frame is drawn. Pen positions count pixels
// from the top-left corner of the camera's view, y downwards.
class Text2DBuffer {
public:
    // Results of the operations; print returns the number of glyphs added when done.
    static constexpr int DONE = 1;
    static constexpr int NO_FONT_SYSTEM = -1;
    static constexpr int NO_CURRENT_TEXT = -2;
    static constexpr int FONT_OUT_OF_RANGE = -3;
    static constexpr int NO_GLYPH_ADDED = -4;
    static constexpr int STILL_NO_CAPACITY = -5;
    static constexpr int GROWTH_IMPOSSIBLE = -6;
    static constexpr int NO_TEXTS = -7;

    // A new text buffer of the environment's back end (owned by the caller),
    // or null for an environment of another back end. It holds one text per
    // font the environment has when it is made.
    static Text2DBuffer *alloc(Environment &environment);
    // Replaces the environment's fonts by one per font resource, in list
    // order (the order of setFont's indexes); an empty list leaves it without
    // fonts. Returns the number of fonts made.
    static int loadFonts(Environment &environment, const std::vector<Data::Mission::FontResource *> &fonts);

    virtual ~Text2DBuffer() = default;

    // Chooses the font the next lines use; the pen and colour carry over.
    // DONE, FONT_OUT_OF_RANGE or NO_FONT_SYSTEM.
    virtual int setFont(unsigned index) = 0;
    // Places the pen: DONE, NO_CURRENT_TEXT or NO_FONT_SYSTEM.
    virtual int setPosition(const glm::vec2 &position) = 0;
    // Red, green, blue and alpha from 0 to 1: DONE, NO_CURRENT_TEXT or NO_FONT_SYSTEM.
    virtual int setColor(const glm::vec4 &color) = 0;
    // Adds a glyph per character at the pen, moving it right. The number of
    // glyphs added, or a negative result above.
    virtual int print(const std::string &text) = 0;
    // Empties every text for the next frame: the number of texts that never
    // printed, NO_TEXTS or NO_FONT_SYSTEM.
    virtual int reset() = 0;

protected:
    Text2DBuffer() = default;
};

}

#endif // GRAPHICS_TEXT_2D_BUFFER_H
