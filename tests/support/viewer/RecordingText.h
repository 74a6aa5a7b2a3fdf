#ifndef TESTS_SUPPORT_RECORDING_TEXT_H
#define TESTS_SUPPORT_RECORDING_TEXT_H

#include "tests/support/viewer/OverlayLine.h"

#include "graphics/Text2DBuffer.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace Support {

// An overlay that passes every call on to the overlay the camera draws and
// keeps the lines printed since the last reset, so that a test reads a
// frame's overlay lines exactly, as the program printed them.
class RecordingText : public Graphics::Text2DBuffer {
public:
    struct Line {
        unsigned font = 0;
        glm::vec4 color{0.0f};
        glm::vec2 pen{0.0f};
        std::string text;

        // The line printed as the layout says.
        static Line of(const OverlayLine &layout, const std::string &text) {
            return {layout.getFont(), layout.getColour(), layout.getPen(), text};
        }
    };

    explicit RecordingText(Graphics::Text2DBuffer &drawn) : drawn(drawn) {}

    // The lines of the frame last ended by reset, in print order.
    const std::vector<Line> &lastFrame() const { return ended; }
    // The text of the first line of the last frame that begins with start;
    // empty when there is none.
    std::string lineStarting(const std::string &start) const;

    int setFont(unsigned index) override;
    int setPosition(const glm::vec2 &position) override;
    int setColor(const glm::vec4 &color) override;
    int print(const std::string &text) override;
    int reset() override;

private:
    Graphics::Text2DBuffer &drawn;
    Line pen;
    std::vector<Line> printed;
    std::vector<Line> ended;
};

}

#endif // TESTS_SUPPORT_RECORDING_TEXT_H
