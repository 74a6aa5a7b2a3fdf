/*
 * Turns each font resource's glyph sheet into a grey power-of-two texture and builds one shared
 * program that draws text as pairs of triangles. A Text2D keeps a client-side vertex array and a
 * GL buffer for one font. addText appends quads and uploads only the new range, and reserve must
 * run first to give it room. Drawing goes useProgram with a projection, then draw for each text,
 * then finishDrawing. The font vector is reserved before any font is added, so the Font pointers
 * that texts hold stay valid while the system lives.
 */
#include "graphics/sdl2/gles2/Internal/FontSystem.h"

#include "data/mission/FontResource.h"
#include "utilities/Image2D.h"
#include "utilities/ModelBuilder.h"
#include "utilities/PixelFormatColor_W8.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <iostream>

namespace Graphics::SDL2::GLES2::Internal {

namespace {

// Glyph quads in pixels, placed by the camera's 2D projection.
constexpr const char *FONT_VERTEX_SHADER = "attribute vec2 POSITION;\n"
                                           "attribute vec2 TEXCOORD_0;\n"
                                           "attribute vec4 COLOR_0;\n"
                                           "uniform mat4 Transform;\n"
                                           "varying vec4 vertex_color;\n"
                                           "varying vec2 texture_coord;\n"
                                           "void main() {\n"
                                           "    texture_coord = TEXCOORD_0;\n"
                                           "    vertex_color = COLOR_0;\n"
                                           "    gl_Position = Transform * vec4(POSITION.xy, 0.0, 1.0);\n"
                                           "}\n";

// The sheet gives only the shape: a texel below 1/32 is outside the glyph.
constexpr const char *FONT_FRAGMENT_SHADER = "uniform sampler2D Texture;\n"
                                             "varying vec4 vertex_color;\n"
                                             "varying vec2 texture_coord;\n"
                                             "void main() {\n"
                                             "    if (texture2D(Texture, texture_coord).r < 0.03125)\n"
                                             "        discard;\n"
                                             "    gl_FragColor = vertex_color;\n"
                                             "}\n";

const void *byteOffset(std::size_t bytes) {
    return reinterpret_cast<const void *>(bytes);
}

// Doubles from 1 until the side is reached: 0 and 1 give 1, 100 gives 128, and 128 stays 128.
uint32_t powerOfTwoAtLeast(uint32_t side) {
    uint32_t power = 1;
    while(power < side)
        power *= 2;
    return power;
}

// The sheet copied into the top-left corner of a grey image of the texture's
// size. The image's sides are 16-bit, so a texture side of 65536 cannot be
// made: the image is then left empty, and every texel of it lies outside the glyphs.
Utilities::Image2D inscribeSheet(const Utilities::Image2D &sheet, uint32_t width, uint32_t height) {
    Utilities::Image2D image(static_cast<unsigned short>(width), static_cast<unsigned short>(height),
        Utilities::PixelFormatColor_W8(), Utilities::Buffer::NO_SWAP);
    // On failure the sizes go to standard output and the image is still returned as it is, so
    // construction carries on.
    if(!image.inscribeSubImage(0, 0, sheet)) {
        std::cout << "Failed to inscribe!\n"
                  << "font Width = " << sheet.getWidth() << "\n"
                  << "font height = " << sheet.getHeight() << "\n"
                  << "new Width = " << image.getWidth() << "\n"
                  << "new height = " << image.getHeight() << "\n";
    }
    return image;
}

// Grey rows of a sheet narrower than 4 pixels are not 4-byte aligned.
void uploadGrey(Texture2D &texture, const Utilities::Image2D &image) {
    // The current unpack alignment is read first and put back after the upload, so later texture
    // uploads keep their own setting.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Alignment 1 reads rows of any width tightly packed, one byte per texel.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    texture.setFilters(0);
    // GL_LUMINANCE samples the grey byte into the red channel that the fragment shader tests.
    texture.setImage(0, GL_LUMINANCE, image.getWidth(), image.getHeight(), image.getDirectGridData());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// A process-wide counter: the first system made gets 1, the next 2, and so on.
uint64_t nextSerial() {
    static uint64_t made = 0;
    return ++made;
}

}

FontSystem::FontSystem(const std::vector<Data::Mission::FontResource *> &resources) : serial(nextSerial()) {
    // Texts point at their fonts, so the list never moves once built.
    fonts.reserve(resources.size());
    // Each resource yields exactly one Font, even a null one, so a font index equals the
    // resource's position in the list.
    for(const Data::Mission::FontResource *resource : resources)
        addFont(resource);
    buildProgram();
}

void FontSystem::addFont(const Data::Mission::FontResource *resource) {
    Font &font = fonts.emplace_back();
    font.resource = resource;
    font.texture = std::make_unique<Texture2D>();

    // A font decoded without its sheet draws as an empty sheet.
    const Utilities::Image2D empty(0, 0, Utilities::PixelFormatColor_W8(), Utilities::Buffer::NO_SWAP);
    // A null resource and a resource with no image both fall back to the 0-by-0 sheet, which gives
    // a 1-by-1 texture.
    const Utilities::Image2D *sheet = resource != nullptr ? resource->getImage() : nullptr;
    if(sheet == nullptr)
        sheet = &empty;
    font.textureWidth = powerOfTwoAtLeast(sheet->getWidth());
    font.textureHeight = powerOfTwoAtLeast(sheet->getHeight());
    // Example: a 200-by-100 sheet goes into the top-left of a 256-by-128 texture, so glyph pixel
    // positions divided by 256 and 128 address the sheet.
    uploadGrey(*font.texture, inscribeSheet(*sheet, font.textureWidth, font.textureHeight));
}

void FontSystem::buildProgram() {
    vertexShader.setShader(GL_VERTEX_SHADER, FONT_VERTEX_SHADER);
    fragmentShader.setShader(GL_FRAGMENT_SHADER, FONT_FRAGMENT_SHADER);
    // When either shader did not take its type, the program is not linked and no attributes are
    // added, leaving both uniform locations at -1, which glUniform calls ignore.
    if(vertexShader.getType() != GL_VERTEX_SHADER || fragmentShader.getType() != GL_FRAGMENT_SHADER)
        return;
    program.link(vertexShader, fragmentShader);
    textureUniform = glGetUniformLocation(program.getID(), "Texture");
    transformUniform = glGetUniformLocation(program.getID(), "Transform");

    // All three attributes share the 20-byte stride, and offsetof gives their starts within
    // Vertex: x at 0, u at 8 and color at 16.
    constexpr GLsizei stride = sizeof(Vertex);
    attributes.addAttribute(
        Utilities::ModelBuilder::POSITION_COMPONENT_NAME.c_str(), 2, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(Vertex, x)));
    attributes.addAttribute(Utilities::ModelBuilder::TEX_COORD_0_COMPONENT_NAME.c_str(), 2, GL_FLOAT, GL_FALSE, stride,
        byteOffset(offsetof(Vertex, u)));
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0 and 128 as about 0.5.
    attributes.addAttribute(Utilities::ModelBuilder::COLORS_0_COMPONENT_NAME.c_str(), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
        byteOffset(offsetof(Vertex, color)));
    // Locations are looked up in the linked program, and the attributes it lacks are then dropped.
    attributes.allocate(program);
    attributes.cullUnfound();
}

void FontSystem::useProgram(const glm::mat4 &transform) const {
    glUseProgram(program.getID());
    // Only the projection is set here; the sampler is set per text in draw, because each text may
    // use a different font texture.
    glUniformMatrix4fv(transformUniform, 1, GL_FALSE, glm::value_ptr(transform));
}

void FontSystem::draw(const Text2D &text) const {
    glActiveTexture(GL_TEXTURE0);
    // Every text samples its own font's texture on unit 0.
    glBindTexture(GL_TEXTURE_2D, text.getFont().texture->getID());
    glUniform1i(textureUniform, 0);
    glBindBuffer(GL_ARRAY_BUFFER, text.getBuffer());
    // Offset 0, because the attribute offsets already point into the text's own buffer, which must
    // be bound just before.
    attributes.bind(0);
    // Six vertices per glyph: 5 glyphs draw 30 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(text.getGlyphCount() * VERTICES_PER_GLYPH));
}

void FontSystem::finishDrawing() const {
    attributes.unbind();
}

FontSystem::Text2D::Text2D(const Font &font) : font(&font) {}

FontSystem::Text2D::~Text2D() {
    // A buffer of 0 means reserve never ran, so there is nothing to delete.
    if(buffer != 0)
        glDeleteBuffers(1, &buffer);
}

const Data::Mission::FontGlyph *FontSystem::Text2D::findGlyph(uint8_t character) const {
    if(font->resource == nullptr)
        return nullptr;
    const Data::Mission::FontGlyph *glyph = font->resource->getGlyph(character);
    // A glyph whose character differs from the one asked for counts as absent, so that character
    // is skipped rather than drawn with another shape.
    if(glyph == nullptr || glyph->character != character)
        return nullptr;
    return glyph;
}

int FontSystem::Text2D::addText(const std::string &text) {
    // Without reserve there is neither a vertex array nor a buffer to write into.
    if(capacity == 0)
        return NO_CAPACITY;
    // The buffer must be bound for the glBufferSubData below.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const glm::u32vec2 textureSize(font->textureWidth, font->textureHeight);
    uint64_t added = 0;
    // Stops at the string's end, at an embedded zero, or when the capacity is full; skipped
    // characters use no capacity. Example: capacity 8 with 6 glyphs held and text "abcd" adds only
    // a and b.
    for(std::size_t index = 0; index < text.size() && text[index] != '\0' && glyphCount + added < capacity; index++) {
        const auto character = static_cast<uint8_t>(text[index]);
        const Data::Mission::FontGlyph *glyph = findGlyph(character);
        if(glyph == nullptr) {
            std::cout << "invalid = " << text[index] << "\n";
            continue;
        }
        const auto quad = makeGlyphQuad(*glyph, pen, textureSize, color);
        // New quads follow the existing ones: glyph n starts at vertex 6n.
        std::copy(quad.begin(), quad.end(), vertices.get() + (glyphCount + added) * VERTICES_PER_GLYPH);
        // The pen moves only for drawn glyphs, so a skipped character leaves no gap.
        pen.x += glyph->xAdvance;
        added++;
    }
    if(added == 0)
        return NOTHING_ADDED;
    // Only the new glyphs are uploaded: with 3 glyphs held and 2 added, 240 bytes go at byte
    // offset 360, at 120 bytes per glyph.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(glyphCount * GLYPH_BYTES),
        static_cast<GLsizeiptr>(added * GLYPH_BYTES), vertices.get() + glyphCount * VERTICES_PER_GLYPH);
    glyphCount += added;
    return static_cast<int>(added);
}

void FontSystem::Text2D::reserve(uint64_t glyphs) {
    // Never shrinks below the glyphs held: reserve(4) with 10 glyphs makes room for 10.
    glyphs = std::max(glyphs, glyphCount);
    auto grown = std::make_unique<Vertex[]>(glyphs * VERTICES_PER_GLYPH);
    std::copy(vertices.get(), vertices.get() + glyphCount * VERTICES_PER_GLYPH, grown.get());
    vertices = std::move(grown);

    // The old buffer goes with the old array: nothing else refers to it.
    GLuint grownBuffer = 0;
    glGenBuffers(1, &grownBuffer);
    if(buffer != 0)
        glDeleteBuffers(1, &buffer);
    buffer = grownBuffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Sized for the whole capacity with no data, then the kept glyphs are copied in; later addText
    // calls fill the rest.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(glyphs * GLYPH_BYTES), nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(glyphCount * GLYPH_BYTES), vertices.get());
    capacity = glyphs;
}

std::array<FontSystem::Vertex, FontSystem::VERTICES_PER_GLYPH> FontSystem::Text2D::makeGlyphQuad(
    const Data::Mission::FontGlyph &glyph, const glm::vec2 &pen, const glm::u32vec2 &textureSize, uint32_t color) {
    // y grows upwards under the 2D projection, so the glyph hangs below the pen.
    const float x0 = pen.x + glyph.xOffset;
    // Example: pen (10, 20) with xOffset 1, yOffset 2, width 8 and height 12 gives the corners
    // (11, -22) and (19, -34).
    const float y0 = -glyph.yOffset - pen.y;
    const float x1 = x0 + glyph.width;
    const float y1 = y0 - glyph.height;
    // The right and bottom edges on the sheet are taken in 8 bits.
    const float width = static_cast<float>(textureSize.x);
    const float height = static_cast<float>(textureSize.y);
    // Sheet pixels become texture coordinates by dividing by the texture size: x 16 and width 8 on
    // a 256-wide texture span 0.0625 to 0.09375.
    const float left = glyph.x / width;
    const float right = static_cast<uint8_t>(glyph.x + glyph.width) / width;
    const float top = glyph.y / height;
    const float bottom = static_cast<uint8_t>(glyph.y + glyph.height) / height;

    // The packed colour is split low byte first, so byte 0 (red) is color & 0xFF and byte 3
    // (alpha) is color >> 24.
    Vertex corner{0.0f, 0.0f, 0.0f, 0.0f,
        {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16),
            static_cast<uint8_t>(color >> 24)}};
    const auto at = [&corner](float x, float y, float u, float v) {
        Vertex vertex = corner;
        vertex.x = x;
        vertex.y = y;
        vertex.u = u;
        vertex.v = v;
        return vertex;
    };
    // Two triangles that share the diagonal from (x0, y0) to (x1, y1): top-left, top-right,
    // bottom-right, then bottom-right, bottom-left, top-left.
    return {at(x0, y0, left, top), at(x1, y0, right, top), at(x1, y1, right, bottom), at(x1, y1, right, bottom),
        at(x0, y1, left, bottom), at(x0, y0, left, top)};
}

}
