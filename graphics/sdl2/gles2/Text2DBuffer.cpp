#include "graphics/sdl2/gles2/Text2DBuffer.h"

#include "graphics/Camera.h"
#include "graphics/Environment.h"

#include <GLES2/gl2.h>

namespace Graphics::SDL2::GLES2 {

namespace {

// The characters addText walks: those before the first zero.
uint64_t printedLength(const std::string &text) {
    const std::size_t end = text.find('\0');
    return end == std::string::npos ? text.size() : end;
}

// A text grows before a line whose characters up to the first zero do not
// fit in its room, so that the line is never cut short. A text that never
// grew does so for any line that is not empty, even one that starts with a zero.
bool needsRoom(const Internal::FontSystem::Text2D &text, const std::string &line) {
    if(text.getCapacity() == 0)
        return !line.empty();
    return text.getCapacity() - text.getGlyphCount() < printedLength(line);
}

// The integer part of channel × 255, kept within a byte.
uint32_t channelByte(float channel) {
    const float scaled = channel * 255.0f;
    if(!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

}

Text2DBuffer::Text2DBuffer(Environment &environment) : environment(&environment) {
    const Internal::FontSystem *fonts = environment.getFontSystem();
    if(fonts == nullptr)
        return;
    fontSerial = fonts->getSerial();
    for(const Internal::FontSystem::Font &font : fonts->getFonts())
        texts.push_back(std::make_unique<Text2D>(font));
}

Internal::FontSystem *Text2DBuffer::fontSystem() {
    Internal::FontSystem *fonts = environment->getFontSystem();
    if(!texts.empty() && (fonts == nullptr || fonts->getSerial() != fontSerial)) {
        texts.clear();
        current = nullptr;
        fontSerial = 0;
    }
    return fonts;
}

int Text2DBuffer::setFont(unsigned index) {
    if(fontSystem() == nullptr)
        return NO_FONT_SYSTEM;
    if(index >= texts.size())
        return FONT_OUT_OF_RANGE;
    Text2D *chosen = texts[index].get();
    if(current != nullptr && current != chosen) {
        chosen->setPen(current->getPen());
        chosen->setColor(current->getColor());
    }
    current = chosen;
    return DONE;
}

int Text2DBuffer::setPosition(const glm::vec2 &position) {
    if(fontSystem() == nullptr)
        return NO_FONT_SYSTEM;
    if(current == nullptr)
        return NO_CURRENT_TEXT;
    current->setPen(position);
    return DONE;
}

int Text2DBuffer::setColor(const glm::vec4 &color) {
    if(fontSystem() == nullptr)
        return NO_FONT_SYSTEM;
    if(current == nullptr)
        return NO_CURRENT_TEXT;
    current->setColor(channelByte(color.r) | channelByte(color.g) << 8 | channelByte(color.b) << 16 | channelByte(color.a) << 24);
    return DONE;
}

int Text2DBuffer::print(const std::string &text) {
    if(fontSystem() == nullptr)
        return NO_FONT_SYSTEM;
    if(current == nullptr)
        return NO_CURRENT_TEXT;
    if(needsRoom(*current, text) && grow(*current, text.size()) != DONE)
        return GROWTH_IMPOSSIBLE;
    // An empty line on a text without glyphs has nothing to add and gives
    // nothing to grow by.
    if(text.empty() && current->getGlyphCount() == 0)
        return GROWTH_IMPOSSIBLE;
    const int added = current->addText(text);
    if(added >= 0)
        return added;
    return added == Text2D::NO_CAPACITY ? STILL_NO_CAPACITY : NO_GLYPH_ADDED;
}

int Text2DBuffer::grow(Text2D &text, uint64_t length) {
    const uint64_t steps = length / GROWTH_STEP + (length % GROWTH_STEP != 0 ? 1 : 0);
    const uint64_t glyphCount = text.getGlyphCount();
    if(steps > (MAX_GLYPHS - glyphCount) / GROWTH_STEP)
        return GROWTH_IMPOSSIBLE;
    text.reserve(glyphCount + steps * GROWTH_STEP);
    return DONE;
}

int Text2DBuffer::reset() {
    if(fontSystem() == nullptr)
        return NO_FONT_SYSTEM;
    if(texts.empty())
        return NO_TEXTS;
    int neverPrinted = 0;
    for(const std::unique_ptr<Text2D> &text : texts) {
        if(text->getCapacity() == 0)
            neverPrinted++;
        else
            text->clear();
    }
    return neverPrinted;
}

const Internal::FontSystem::Text2D *Text2DBuffer::getText(std::size_t fontIndex) const {
    return fontIndex < texts.size() ? texts[fontIndex].get() : nullptr;
}

void Text2DBuffer::draw(const Graphics::Camera &camera) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for(const Graphics::Text2DBuffer *listed : camera.getText2DBuffers()) {
        if(const auto *buffer = dynamic_cast<const Text2DBuffer *>(listed))
            buffer->drawTexts(camera);
    }
}

void Text2DBuffer::drawTexts(const Graphics::Camera &camera) const {
    const Internal::FontSystem *fonts = environment->getFontSystem();
    if(fonts == nullptr || texts.empty() || fonts->getSerial() != fontSerial)
        return;
    fonts->useProgram(camera.getProjectionView2D());
    for(const std::unique_ptr<Text2D> &text : texts) {
        if(text->getGlyphCount() != 0)
            fonts->draw(*text);
    }
    // Attribute arrays left on would feed the next pass's unfed attributes from this buffer.
    fonts->finishDrawing();
}

}
