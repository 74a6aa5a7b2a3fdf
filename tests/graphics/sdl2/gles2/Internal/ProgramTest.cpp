/*
 * Tests Program, which attaches a vertex Shader and a fragment Shader to one GL program and links
 * them. The tests check the link result and the info log text. They also check that relinking
 * keeps the same program id while attaching exactly the current shaders, and that the destructor
 * deletes the GL program.
 */
#include "graphics/sdl2/gles2/Internal/Program.h"

#include "graphics/sdl2/gles2/Internal/Shader.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/TestShaders.h"

#include <algorithm>

using Graphics::SDL2::GLES2::Internal::Program;
using Graphics::SDL2::GLES2::Internal::Shader;

namespace {

using ProgramTest = Support::GLContextFixture;

std::vector<GLuint> attachedShaders(const Program &program) {
    // Room for four ids, twice what a program here should hold, so extra attached shaders would
    // show up.
    GLuint shaders[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program.getID(), 4, &count, shaders);
    std::vector<GLuint> attached(shaders, shaders + count);
    // Sorted so the comparison does not depend on the order GL reports the shaders in.
    std::sort(attached.begin(), attached.end());
    return attached;
}

TEST_F(ProgramTest, LinksTwoCompiledShaders) {
    Shader vertex;
    Shader fragment;
    vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
    fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
    Program program;
    EXPECT_TRUE(program.link(vertex, fragment));
    EXPECT_TRUE(glIsProgram(program.getID()));
    // The program keeps the addresses of the Shader objects it linked.
    EXPECT_EQ(program.getVertexShader(), &vertex);
    EXPECT_EQ(program.getFragmentShader(), &fragment);
    EXPECT_GE(glGetUniformLocation(program.getID(), "Texture"), 0);
    // A successful link reports this fixed text in place of a GL log.
    EXPECT_EQ(program.getInfoLog(), "There is no error log. Hopefully, the shaders have the error log.");
}

TEST_F(ProgramTest, ShaderThatFailedToCompileFailsTheLinkWithALog) {
    Shader vertex;
    Shader fragment;
    vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
    fragment.setShader(GL_FRAGMENT_SHADER, Support::BROKEN_FRAGMENT_SHADER);
    Program program;
    EXPECT_FALSE(program.link(vertex, fragment));
    const std::string log = program.getInfoLog();
    EXPECT_NE(log, "There is no error log. Hopefully, the shaders have the error log.");
    EXPECT_FALSE(log.empty());
    // The log holds only the characters GL wrote, without its terminating zero.
    EXPECT_EQ(log.find('\0'), std::string::npos);
}

TEST_F(ProgramTest, RelinkSwapsTheShadersInTheSameProgram) {
    Shader vertex;
    Shader brokenFragment;
    Shader fragment;
    vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
    brokenFragment.setShader(GL_FRAGMENT_SHADER, Support::BROKEN_FRAGMENT_SHADER);
    fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);

    Program program;
    ASSERT_FALSE(program.link(vertex, brokenFragment));
    const GLuint id = program.getID();
    EXPECT_TRUE(program.link(vertex, fragment));
    // Relinking reuses the GL program that was created for the failed link.
    EXPECT_EQ(program.getID(), id);

    std::vector<GLuint> expected = {vertex.getID(), fragment.getID()};
    std::sort(expected.begin(), expected.end());
    // Only the working fragment shader is attached, because the relink detached the broken one.
    EXPECT_EQ(attachedShaders(program), expected);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The shader object is the same, its GL shader a new one: the old one must
// be the one detached, or the program holds two vertex shaders.
TEST_F(ProgramTest, RelinkAfterAShaderGotNewSourceLinksTheNewShader) {
    Shader vertex;
    Shader fragment;
    vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
    fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
    Program program;
    ASSERT_TRUE(program.link(vertex, fragment));

    // Each setShader here makes a new GL shader inside the same Shader object.
    vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
    fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
    EXPECT_TRUE(program.link(vertex, fragment)) << program.getInfoLog();
    std::vector<GLuint> expected = {vertex.getID(), fragment.getID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(attachedShaders(program), expected);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramTest, UnlinkedProgramHasNoLogAndDestructorDeletesTheProgram) {
    GLuint id;
    {
        Program unlinked;
        // Before any link, the same fixed no-log text comes back.
        EXPECT_EQ(unlinked.getInfoLog(), "There is no error log. Hopefully, the shaders have the error log.");

        Shader vertex;
        Shader fragment;
        vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
        fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
        Program program;
        ASSERT_TRUE(program.link(vertex, fragment));
        id = program.getID();
    }
    // Leaving the scope ran Program's destructor, which deleted the GL program.
    EXPECT_FALSE(glIsProgram(id));
}

}
