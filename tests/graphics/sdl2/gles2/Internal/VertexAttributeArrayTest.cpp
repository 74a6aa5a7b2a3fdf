/*
 * Tests VertexAttributeArray, which records named vertex attributes, looks up their locations in a
 * linked program with allocate, and drops those the program lacks with cullUnfound. bind then
 * enables each attribute and points it at its offset plus an optional extra, and unbind disables
 * them. The add test needs no GL; the others link the quad shaders in SetUp and use that program,
 * which is expected to provide position and texCoord.
 */
#include "graphics/sdl2/gles2/Internal/VertexAttributeArray.h"

#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Shader.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/TestShaders.h"

using namespace Graphics::SDL2::GLES2::Internal;

namespace {

// GL takes offsets into the bound array buffer as pointer values, so byte counts are passed in
// that form.
const void *byteOffset(std::size_t bytes) {
    return reinterpret_cast<const void *>(bytes);
}

TEST(VertexAttributeArrayAddTest, SecondAttributeOfTheSameNameIsRefused) {
    VertexAttributeArray attributes;
    EXPECT_EQ(attributes.addAttribute("position", 3, GL_FLOAT, GL_FALSE, 12, nullptr), VertexAttributeArray::ADDED);
    EXPECT_EQ(
        attributes.addAttribute("position", 2, GL_UNSIGNED_BYTE, GL_TRUE, 8, byteOffset(4)), VertexAttributeArray::NAME_TAKEN);
    ASSERT_EQ(attributes.getAttributes().size(), 1u);
    const auto &kept = attributes.getAttributes()[0];
    // Location stays -1 until allocate looks it up in a program.
    EXPECT_EQ(kept.location, -1);
    EXPECT_EQ(kept.size, 3);
    EXPECT_EQ(kept.type, static_cast<GLenum>(GL_FLOAT));
    EXPECT_EQ(kept.stride, 12);
    EXPECT_EQ(kept.offset, nullptr);
}

class VertexAttributeArrayTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
        fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
        ASSERT_TRUE(program.link(vertex, fragment)) << program.getInfoLog();
    }

    static std::vector<std::string> namesOf(const VertexAttributeArray &attributes) {
        std::vector<std::string> names;
        for(const auto &attribute : attributes.getAttributes())
            names.push_back(attribute.name);
        return names;
    }

    Shader vertex;
    Shader fragment;
    Program program;
};

TEST_F(VertexAttributeArrayTest, CullsMissingAndOptimisedAwayAttributesInOrder) {
    VertexAttributeArray attributes;
    attributes.addAttribute("position", 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    // The quad program has no "missing" or "unused" input, so both are expected to get no location
    // and be culled.
    attributes.addAttribute("missing", 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    attributes.addAttribute("texCoord", 2, GL_FLOAT, GL_FALSE, 16, byteOffset(8));
    attributes.addAttribute("unused", 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    attributes.allocate(program);

    Support::OutputCapture output(std::cout);
    attributes.cullUnfound();
    // The warning header is printed once, then one line per culled attribute, in the order they
    // were added.
    EXPECT_EQ(output.text(),
        "Warning: These vertex attributes had been culled for either two reasons.\n"
        "They did not exist or they have been culled by GLSL itself.\n"
        "Vertex Attribute missing\n"
        "Vertex Attribute unused\n");
    // Culling keeps the surviving attributes in their original order, and each location matches
    // what GL reports for the name.
    EXPECT_EQ(namesOf(attributes), (std::vector<std::string>{"position", "texCoord"}));
    for(const auto &attribute : attributes.getAttributes())
        EXPECT_EQ(attribute.location, glGetAttribLocation(program.getID(), attribute.name.c_str()));
}

TEST_F(VertexAttributeArrayTest, NothingCulledPrintsNothing) {
    VertexAttributeArray attributes;
    attributes.addAttribute("texCoord", 2, GL_FLOAT, GL_FALSE, 16, byteOffset(8));
    attributes.addAttribute("position", 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    attributes.allocate(program);

    Support::OutputCapture output(std::cout);
    attributes.cullUnfound();
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(namesOf(attributes), (std::vector<std::string>{"texCoord", "position"}));
}

TEST_F(VertexAttributeArrayTest, BindPointsEachAttributeAtItsOffsetPlusTheExtra) {
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A bound array buffer of 256 bytes makes the attribute pointers offsets into it, not client
    // memory.
    glBufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_STATIC_DRAW);

    VertexAttributeArray attributes;
    attributes.addAttribute("position", 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    attributes.addAttribute("texCoord", 2, GL_UNSIGNED_BYTE, GL_TRUE, 16, byteOffset(8));
    attributes.allocate(program);
    // The extra 64 bytes are added to every offset: position 0 + 64 = 64 and texCoord 8 + 64 = 72.
    attributes.bind(64);

    const std::size_t expectedOffsets[] = {64, 72};
    for(std::size_t index = 0; index < 2; index++) {
        const auto &attribute = attributes.getAttributes()[index];
        GLint enabled = 0;
        GLint normalized = 0;
        void *pointer = nullptr;
        glGetVertexAttribiv(attribute.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(attribute.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribPointerv(attribute.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(enabled, GL_TRUE) << attribute.name;
        // The normalized flag passed to addAttribute must reach GL unchanged.
        EXPECT_EQ(normalized, attribute.normalized) << attribute.name;
        EXPECT_EQ(pointer, byteOffset(expectedOffsets[index])) << attribute.name;
        // Disables each array after checking it, so its enabled state does not carry into later
        // tests.
        glDisableVertexAttribArray(attribute.location);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

TEST_F(VertexAttributeArrayTest, UnbindDisablesEveryArrayItEnabled) {
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);

    VertexAttributeArray attributes;
    attributes.addAttribute("position", 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    attributes.addAttribute("texCoord", 2, GL_FLOAT, GL_FALSE, 16, byteOffset(8));
    attributes.allocate(program);
    // Called with no extra offset, then undone at once.
    attributes.bind();
    attributes.unbind();

    for(const auto &attribute : attributes.getAttributes()) {
        GLint enabled = GL_TRUE;
        glGetVertexAttribiv(attribute.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << attribute.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

}
