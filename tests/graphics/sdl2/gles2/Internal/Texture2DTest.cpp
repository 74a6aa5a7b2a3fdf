/*
 * Tests Texture2D's upload, filter setup and lifetime by drawing a full-frame textured quad and
 * reading pixels back. SetUp links the shared quad shaders into a program before each test. Texel
 * row 0 lands at the bottom of the frame, where glReadPixels starts, and the sample points sit at
 * the centres of each texel's area.
 */
#include "graphics/sdl2/gles2/Internal/Texture2D.h"

#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Shader.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/TestShaders.h"
#include "tests/graphics/TexturedQuad.h"

#include <array>
#include <cstdint>
#include <vector>

using namespace Graphics::SDL2::GLES2::Internal;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

class Texture2DTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
        fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
        // Every draw below depends on this program, so a failed link stops the test rather than
        // reading garbage.
        ASSERT_TRUE(program.link(vertex, fragment)) << program.getInfoLog();
    }

    static Pixel readPixel(int x, int y) {
        Pixel pixel{};
        // Reads one RGBA byte pixel; y counts up from the bottom of the frame.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    Shader vertex;
    Shader fragment;
    Program program;
};

TEST_F(Texture2DTest, RgbaTexelsComeBackExactly) {
    // 2 by 2, row 0 first: red, green / blue, brown.
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 64, 32, 255};
    Texture2D texture;
    // Filters are set on unit 0, the unit the quad is drawn from.
    texture.setFilters(0);
    texture.setImage(0, GL_RGBA, 2, 2, texels.data());
    Support::drawTexturedQuad(program, 0, SIZE);

    // Nearest magnification: each texel covers one quarter, with no blending of neighbours.
    EXPECT_EQ(readPixel(16, 16), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(48, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(16, 48), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(readPixel(48, 48), (Pixel{128, 64, 32, 255}));
    // A point just right of and just below the frame's centre still reads pure green. This shows
    // that nearest filtering does not blend neighbouring texels at the seam.
    EXPECT_EQ(readPixel(33, 31), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, LuminanceTexelsGiveGreyOpaquePixels) {
    // 4 by 2, one byte per texel, as font sheets are uploaded.
    const std::vector<std::uint8_t> texels = {0, 85, 170, 255, 255, 170, 85, 0};
    Texture2D texture;
    texture.setFilters(0);
    // GL_LUMINANCE takes one byte per texel, and 4 × 2 bytes is 8, so the 8-byte vector fills it
    // exactly.
    texture.setImage(0, GL_LUMINANCE, 4, 2, texels.data());
    Support::drawTexturedQuad(program, 0, SIZE);

    for(int column = 0; column < 4; column++) {
        const std::uint8_t bottom = texels[column];
        const std::uint8_t top = texels[4 + column];
        // Luminance spreads into red, green and blue with alpha 255, and the four columns are 16
        // pixels wide with samples at their centres.
        EXPECT_EQ(readPixel(8 + 16 * column, 16), (Pixel{bottom, bottom, bottom, 255})) << column;
        EXPECT_EQ(readPixel(8 + 16 * column, 48), (Pixel{top, top, top, 255})) << column;
    }
}

TEST_F(Texture2DTest, FiltersAreSetOnTheGivenUnitAndTheNameMadeOnce) {
    Texture2D texture;
    // Unit 1 is used so the test can tell the given unit from the default one.
    texture.setFilters(1);
    const GLuint id = texture.getID();
    // A second call must reuse the name made by the first rather than make a new one.
    texture.setFilters(1);
    EXPECT_EQ(texture.getID(), id);
    EXPECT_TRUE(glIsTexture(id));

    GLint unit = 0;
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unit, GL_TEXTURE1);
    EXPECT_EQ(static_cast<GLuint>(bound), id);

    const std::pair<GLenum, GLint> parameters[] = {{GL_TEXTURE_MAG_FILTER, GL_NEAREST}, {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
        {GL_TEXTURE_WRAP_S, GL_REPEAT}, {GL_TEXTURE_WRAP_T, GL_REPEAT}};
    for(const auto &[name, expected] : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        EXPECT_EQ(value, expected) << name;
    }
    // Puts unit 0 back as active, since setFilters left unit 1 active.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(Texture2DTest, DestructorDeletesTheTexture) {
    GLuint id;
    {
        Texture2D texture;
        const std::uint8_t texel[4] = {1, 2, 3, 4};
        texture.setImage(0, GL_RGBA, 1, 1, texel);
        id = texture.getID();
        EXPECT_TRUE(glIsTexture(id));
    }
    // After the texture goes out of scope, its name must no longer be a texture.
    EXPECT_FALSE(glIsTexture(id));
}

}
