/*
 * Checks that reportGLErrors prints each pending GL error in hex after the given prefix, returns
 * how many it printed, clears them from GL and leaves std::cout printing decimal.
 */
#include "graphics/sdl2/gles2/Internal/GLErrors.h"

#include "tests/graphics/GLContextFixture.h"

using Graphics::SDL2::GLES2::Internal::reportGLErrors;

namespace {

using GLErrorsTest = Support::GLContextFixture;

TEST_F(GLErrorsTest, PrintsEachPendingCodeInHexThenReturnsToDecimal) {
    glEnable(0x1234); // not a capability: GL_INVALID_ENUM, 1280
    Support::OutputCapture output(std::cout);
    EXPECT_EQ(reportGLErrors("GL_ERROR 351: 0x"), 1);
    // GL_INVALID_ENUM prints as 500 after the 0x prefix, and the 255 that follows must still come
    // out as 255, not ff.
    std::cout << 255 << "\n";
    EXPECT_EQ(output.text(), "GL_ERROR 351: 0x500\n255\n");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLErrorsTest, PrintsNothingWithoutErrors) {
    Support::OutputCapture output(std::cout);
    EXPECT_EQ(reportGLErrors("GL_ERROR 363: 0x"), 0);
    EXPECT_EQ(output.text(), "");
}

}
