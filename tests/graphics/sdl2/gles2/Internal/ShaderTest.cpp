/*
 * Tests Shader, which compiles one GL shader from source. The tests check its type and its info
 * log, and that it deletes a replaced GL shader and, on destruction, its current one.
 */
#include "graphics/sdl2/gles2/Internal/Shader.h"

#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/TestShaders.h"

using Graphics::SDL2::GLES2::Internal::Shader;

namespace {

using ShaderTest = Support::GLContextFixture;

TEST_F(ShaderTest, CompiledShaderHasAnEmptyLog) {
    Shader shader;
    shader.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
    EXPECT_EQ(shader.getType(), static_cast<GLenum>(GL_VERTEX_SHADER));
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader.getID(), GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    // A successful compile reports this fixed text in place of GL's log.
    EXPECT_EQ(shader.getInfoLog(), "This shader has no info log.");
}

TEST_F(ShaderTest, FailedCompileLeavesTheCompilerLog) {
    Shader shader;
    shader.setShader(GL_FRAGMENT_SHADER, Support::BROKEN_FRAGMENT_SHADER);
    const std::string log = shader.getInfoLog();
    // The compiler's own message comes back, and it names missingColour from the broken source.
    EXPECT_NE(log.find("missingColour"), std::string::npos) << log;
    // Exactly the characters GL wrote, without its terminating zero.
    EXPECT_EQ(log.find('\0'), std::string::npos);
}

TEST_F(ShaderTest, EmptyWrapperHasNoLog) {
    Shader shader;
    // Before any setShader call the type is 0 and there is no GL shader to take a log from.
    EXPECT_EQ(shader.getType(), 0u);
    EXPECT_EQ(shader.getInfoLog(), "This shader has no info log.");
}

TEST_F(ShaderTest, NewSourceDeletesTheOldShaderAndTheDestructorTheLast) {
    GLuint first;
    GLuint second;
    {
        Shader shader;
        shader.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
        first = shader.getID();
        shader.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
        second = shader.getID();
        EXPECT_EQ(shader.getType(), static_cast<GLenum>(GL_FRAGMENT_SHADER));
        // The second setShader deleted the first GL shader and recorded the new type.
        EXPECT_FALSE(glIsShader(first));
        EXPECT_TRUE(glIsShader(second));
    }
    EXPECT_FALSE(glIsShader(second));
}

}
