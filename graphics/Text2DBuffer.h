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
// emptied by reset() once the frame is drawn.
class Text2DBuffer {
public:
    // A new text buffer of the environment's back end (owned by the caller),
    // or null for an environment of another back end.
    static Text2DBuffer *alloc(Environment &environment);
    // Replaces the environment's fonts by one per font resource, in list order.
    static int loadFonts(Environment &environment, const std::vector<Data::Mission::FontResource *> &fonts);

    virtual ~Text2DBuffer() = default;

    virtual int setFont(unsigned index) = 0;
    virtual int setPosition(const glm::vec2 &position) = 0;
    virtual int setColor(const glm::vec4 &color) = 0;
    virtual int print(const std::string &text) = 0;
    virtual int reset() = 0;

protected:
    Text2DBuffer() = default;
};

}

#endif // GRAPHICS_TEXT_2D_BUFFER_H
