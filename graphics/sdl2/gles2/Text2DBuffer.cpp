#include "graphics/sdl2/gles2/Text2DBuffer.h"

namespace Graphics::SDL2::GLES2 {

Text2DBuffer::Text2DBuffer(Environment &environment) : environment(&environment) {}

int Text2DBuffer::setFont(unsigned) { return -1; }
int Text2DBuffer::setPosition(const glm::vec2 &) { return -1; }
int Text2DBuffer::setColor(const glm::vec4 &) { return -1; }
int Text2DBuffer::print(const std::string &) { return -1; }
int Text2DBuffer::reset() { return -1; }

void Text2DBuffer::draw(const Graphics::Camera &) {}

}
