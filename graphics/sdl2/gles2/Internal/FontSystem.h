#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_FONT_SYSTEM_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_FONT_SYSTEM_H

#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Shader.h"
#include "graphics/sdl2/gles2/Internal/Texture2D.h"
#include "graphics/sdl2/gles2/Internal/VertexAttributeArray.h"

#include <GLES2/gl2.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Data::Mission {
class FontResource;
struct FontGlyph;
}

namespace Graphics::SDL2::GLES2::Internal {

// The overlay fonts of an environment: one grey texture per font resource,
// made from its glyph sheet, and one program that draws the glyph quads of
// every font, taking the shape from the sheet and the colour from the text.
class FontSystem {
public:
    // One font: its resource and the sheet's texture, whose sides are the
    // powers of two at least as large as the sheet's.
    struct Font {
        // Not owned; null for a font that could not be decoded, which then has no glyphs.
        const Data::Mission::FontResource *resource = nullptr;
        std::unique_ptr<Texture2D> texture;
        uint32_t textureWidth = 1;
        uint32_t textureHeight = 1;
    };

    // One vertex of a glyph quad as the font program reads it: position in
    // pixels, texture coordinates, and the colour as four normalised bytes.
    struct Vertex {
        float x;
        float y;
        float u;
        float v;
        uint8_t color[4];
    };
    static_assert(sizeof(Vertex) == 20, "the font program reads 20-byte vertices");
    static constexpr std::size_t VERTICES_PER_GLYPH = 6;
    static constexpr std::size_t GLYPH_BYTES = VERTICES_PER_GLYPH * sizeof(Vertex);

    // The text of one font in one text buffer: a growing list of glyph
    // quads, mirrored in a GL buffer, with the pen and colour of the next glyph.
    class Text2D {
    public:
        // Results of addText besides the number of glyphs added.
        static constexpr int NOTHING_ADDED = -1;
        static constexpr int NO_CAPACITY = -2;

        // Opaque white, packed red | green << 8 | blue << 16 | alpha << 24.
        static constexpr uint32_t WHITE = 0xFFFFFFFF;

        explicit Text2D(const Font &font);
        Text2D(const Text2D &) = delete;
        Text2D &operator=(const Text2D &) = delete;
        // Deletes the GL buffer.
        virtual ~Text2D();

        // Appends a quad per character up to the first zero or the capacity,
        // moving the pen; characters the font has no glyph for are named on
        // standard output ("invalid = ") and skipped. Returns the number of
        // glyphs added, NOTHING_ADDED, or NO_CAPACITY before the first growth.
        int addText(const std::string &text);

        // Makes room for capacity glyphs (at least the glyph count) in a new
        // client array and a new GL buffer, keeping the glyphs added so far;
        // the old buffer is deleted.
        void reserve(uint64_t capacity);

        // Forgets the glyphs; the array and the buffer stay for the next frame.
        void clear() { glyphCount = 0; }

        // The six vertices, two triangles, of a glyph drawn with the pen at
        // pen on a font texture of textureSize, in colour (packed as above).
        static std::array<Vertex, VERTICES_PER_GLYPH> makeGlyphQuad(
            const Data::Mission::FontGlyph &glyph, const glm::vec2 &pen, const glm::u32vec2 &textureSize, uint32_t color);

        const Font &getFont() const { return *font; }
        uint64_t getGlyphCount() const { return glyphCount; }
        uint64_t getCapacity() const { return capacity; }
        // 0 until the first growth.
        GLuint getBuffer() const { return buffer; }
        const Vertex *getVertices() const { return vertices.get(); }

        const glm::vec2 &getPen() const { return pen; }
        void setPen(const glm::vec2 &position) { pen = position; }
        uint32_t getColor() const { return color; }
        void setColor(uint32_t packed) { color = packed; }

    private:
        // The glyph drawn for character, or null when the font has none.
        const Data::Mission::FontGlyph *findGlyph(uint8_t character) const;

        const Font *font;
        std::unique_ptr<Vertex[]> vertices;
        uint64_t glyphCount = 0;
        uint64_t capacity = 0;
        GLuint buffer = 0;
        glm::vec2 pen = glm::vec2(0.0f, 0.0f);
        uint32_t color = WHITE;
    };

    // Builds a texture per font resource, in list order (the order of the
    // font indexes), and the font program.
    explicit FontSystem(const std::vector<Data::Mission::FontResource *> &resources);
    FontSystem(const FontSystem &) = delete;
    FontSystem &operator=(const FontSystem &) = delete;
    ~FontSystem() = default;

    const std::vector<Font> &getFonts() const { return fonts; }
    // Tells this font system from an earlier one that lived at the same
    // address: text buffers keep the fonts of the system they were made with.
    uint64_t getSerial() const { return serial; }
    const VertexAttributeArray &getAttributes() const { return attributes; }

    // Makes the font program current with transform as its projection.
    void useProgram(const glm::mat4 &transform) const;
    // Draws the glyphs of text; useProgram comes first.
    void draw(const Text2D &text) const;
    // Disables the attribute locations the draws enabled.
    void finishDrawing() const;

private:
    void addFont(const Data::Mission::FontResource *resource);
    void buildProgram();

    uint64_t serial;
    Shader vertexShader;
    Shader fragmentShader;
    Program program;
    VertexAttributeArray attributes;
    GLint textureUniform = -1;
    GLint transformUniform = -1;
    std::vector<Font> fonts;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_FONT_SYSTEM_H
