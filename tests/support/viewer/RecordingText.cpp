#include "RecordingText.h"

namespace Support {

std::string RecordingText::lineStarting(const std::string &start) const {
    for(const Line &line : ended) {
        if(line.text.rfind(start, 0) == 0)
            return line.text;
    }
    return "";
}

// A font the drawn overlay lacks is refused there, so the lines after it
// keep the font before, as they are drawn.
int RecordingText::setFont(unsigned index) {
    const int result = drawn.setFont(index);
    if(result == DONE)
        pen.font = index;
    return result;
}

int RecordingText::setPosition(const glm::vec2 &position) {
    pen.pen = position;
    return drawn.setPosition(position);
}

int RecordingText::setColor(const glm::vec4 &color) {
    pen.color = color;
    return drawn.setColor(color);
}

int RecordingText::print(const std::string &text) {
    Line line = pen;
    line.text = text;
    printed.push_back(line);
    return drawn.print(text);
}

int RecordingText::reset() {
    ended = std::move(printed);
    printed.clear();
    return drawn.reset();
}

}
