/*
 * Tests how Mesh turns a ModelBuilder into one GL array buffer, a set of vertex attributes and
 * per-material draw commands. Each mesh is set up against the static model renderer's program,
 * which the fixture builds for every test with its console output silenced. The setUp helper
 * captures what Mesh::setup prints so tests can check culling warnings. Builders are made by hand
 * or through the shared model fixture, and sizes are read back from GL as well as from the mesh's
 * getters.
 */
#include "graphics/sdl2/gles2/Internal/Mesh.h"

#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"
#include "graphics/sdl2/gles2/Internal/Texture2D.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/ModelFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Graphics::SDL2::GLES2::Internal;
using Utilities::ModelBuilder;

namespace {

// Meshes are set up against the static model program, which reads
// POSITION, NORMAL, TEXCOORD_0 and _Specular.
class MeshTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        // Silences whatever setupProgram prints, so only Mesh::setup output is ever checked.
        Support::OutputCapture quiet(std::cout);
        renderer.setupProgram();
    }

    // Sets the mesh up, returning what it printed.
    std::string setUp(Mesh &mesh, const ModelBuilder &builder) {
        Support::OutputCapture output(std::cout);
        // textures is the fixture's map, which stays empty unless a test fills it, so by default
        // materials find no texture.
        mesh.setup(builder, textures);
        return output.text();
    }

    static std::vector<std::string> attributeNames(const Mesh &mesh) {
        std::vector<std::string> names;
        for(const auto &attribute : mesh.getAttributes().getAttributes())
            names.push_back(attribute.name);
        return names;
    }

    // Its program must be set up before any Mesh is built on it, which SetUp does.
    StaticModelDraw renderer;
    std::map<uint32_t, Texture2D *> textures;
};

// Three vertices of POSITION, NORMAL and COLOR_0 (nine words), with two morph
// frames of position and normal changes (24 bytes a vertex).
std::unique_ptr<ModelBuilder> threeVerticesTwoMorphFrames() {
    using namespace Utilities::DataTypes;
    auto builder = std::make_unique<ModelBuilder>();
    builder->addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    builder->addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
    builder->addVertexComponent(ModelBuilder::COLORS_0_COMPONENT_NAME, FLOAT, VEC3, false);
    // Only components 0 and 1 are morphed, so COLOR_0 takes no part in the morph frames.
    builder->setVertexComponentMorph(0);
    builder->setVertexComponentMorph(1);
    // The loop below gives every vertex data for frames 0 and 1, matching the two frames set up
    // here.
    builder->setupVertexComponents(2);
    builder->setMaterial("", 1);
    for(int v = 0; v < 3; v++) {
        builder->startVertex();
        for(uint32_t frame = 0; frame < 2; frame++) {
            builder->addMorphVertexData(0, frame, Vec3Type(0, 0, 0), Vec3Type(1, 2, 3));
            builder->addMorphVertexData(1, frame, Vec3Type(0, 0, 0), Vec3Type(0, 1, 0));
        }
    }
    builder->finish();
    return builder;
}

TEST_F(MeshTest, OneBufferHoldsTheVerticesFollowedByEveryMorphFrame) {
    const auto builder = threeVerticesTwoMorphFrames();
    Mesh mesh(renderer.getProgram());
    setUp(mesh, *builder);

    EXPECT_EQ(mesh.getVertexCount(), 3u);
    // Base frame: 3 vertices × 9 floats × 4 bytes = 108. A morph frame: 3 vertices × 6 floats × 4
    // bytes = 72.
    EXPECT_EQ(mesh.getBaseFrameSize(), 108u);
    EXPECT_EQ(mesh.getMorphFrameSize(), 72u);
    EXPECT_EQ(mesh.getMorphFrameCount(), 2u);
    EXPECT_EQ(mesh.getFrameCount(), 2u);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.getBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 108 + 2 × 72 = 252, so the buffer holds the base frame and then both morph frames, and
    // nothing more.
    EXPECT_EQ(size, 252);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshTest, WithoutMorphFramesTheBufferHoldsTheVerticesAlone) {
    const auto builder = Support::buildModel({Support::rectangle(0, 0, 1, 1)});
    Mesh mesh(renderer.getProgram());
    setUp(mesh, *builder);
    // Eight words a vertex: position, normal, texture coordinates, specular.
    EXPECT_EQ(mesh.getBaseFrameSize(), 6u * 8 * 4);
    EXPECT_EQ(mesh.getMorphFrameSize(), 0u);
    EXPECT_EQ(mesh.getFrameCount(), 0u);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.getBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 192 is the base frame alone, so no room is kept for morph data when the model has none.
    EXPECT_EQ(size, 192);
}

TEST_F(MeshTest, AttributesFollowTheComponentsAndUnreadOnesAreCulled) {
    const auto builder = threeVerticesTwoMorphFrames();
    Mesh mesh(renderer.getProgram());
    // COLOR_0 is in the vertex data, but the static program does not read it, so setup warns and
    // drops it.
    EXPECT_EQ(setUp(mesh, *builder),
        "Warning: These vertex attributes had been culled for either two reasons.\n"
        "They did not exist or they have been culled by GLSL itself.\n"
        "Vertex Attribute COLOR_0\n");
    ASSERT_EQ(attributeNames(mesh), (std::vector<std::string>{"POSITION", "NORMAL"}));
    const auto &normal = mesh.getAttributes().getAttributes()[1];
    EXPECT_EQ(normal.size, 3);
    EXPECT_EQ(normal.type, static_cast<GLenum>(GL_FLOAT));
    // Stride 36 is one whole base vertex of nine floats, and offset 12 skips the three position
    // floats.
    EXPECT_EQ(normal.stride, 36);
    EXPECT_EQ(normal.offset, reinterpret_cast<const void *>(12));
}

TEST_F(MeshTest, MatrixComponentsGetNoAttribute) {
    using namespace Utilities::DataTypes;
    ModelBuilder builder;
    builder.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    // A MAT4 takes 64 bytes of each vertex yet gets no attribute, and setup prints no warning
    // about it.
    builder.addVertexComponent("_Specular", FLOAT, MAT4, false);
    builder.addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true);
    builder.setupVertexComponents();
    builder.setMaterial("", 0);
    builder.startVertex();
    builder.finish();

    Mesh mesh(renderer.getProgram());
    EXPECT_EQ(setUp(mesh, builder), "");
    EXPECT_EQ(attributeNames(mesh), (std::vector<std::string>{"POSITION", "TEXCOORD_0"}));
    const auto &texCoord = mesh.getAttributes().getAttributes()[1];
    EXPECT_EQ(texCoord.normalized, GL_TRUE);
    // 76 = 12 bytes of position + 64 bytes of matrix, so the matrix still occupies its room in the
    // vertex layout.
    EXPECT_EQ(texCoord.offset, reinterpret_cast<const void *>(76));
}

TEST_F(MeshTest, AMaterialWithoutItsTextureTakesTheSmallestIdAndAnEmptyMapNone) {
    using namespace Utilities::DataTypes;
    ModelBuilder builder;
    builder.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    builder.setupVertexComponents();
    for(uint32_t id : {5u, 9u}) {
        builder.setMaterial("", id);
        for(int v = 0; v < 3; v++)
            builder.startVertex();
    }
    builder.finish();
    Texture2D three, five;
    // Material 5 has a texture in the map. Material 9 has none and falls back to the map's
    // smallest id, 3.
    textures = {{5, &five}, {3, &three}};

    Mesh mesh(renderer.getProgram());
    setUp(mesh, builder);
    ASSERT_EQ(mesh.getDrawCommands().size(), 2u);
    EXPECT_EQ(mesh.getDrawCommands()[0].texture, &five);
    EXPECT_EQ(mesh.getDrawCommands()[1].texture, &three);
    // The second command starts after the first material's three vertices and draws three.
    EXPECT_EQ(mesh.getDrawCommands()[1].first, 3);
    EXPECT_EQ(mesh.getDrawCommands()[1].count, 3);

    // With an empty map there is nothing to fall back to, so both commands draw untextured.
    textures.clear();
    Mesh bare(renderer.getProgram());
    setUp(bare, builder);
    EXPECT_EQ(bare.getDrawCommands()[0].texture, nullptr);
    EXPECT_EQ(bare.getDrawCommands()[1].texture, nullptr);
}

TEST_F(MeshTest, DrawingLeavesNoAttributeArrayEnabled) {
    const auto builder = Support::buildModel({Support::rectangle(0, 0, 1, 1)});
    Mesh mesh(renderer.getProgram());
    setUp(mesh, *builder);
    glUseProgram(renderer.getProgram().getID());
    mesh.bindArray();
    mesh.noPreBindDraw(-1);
    mesh.unbindArray();
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    // Checks every location the implementation offers, so a stray enabled array anywhere fails the
    // test.
    for(GLint location = 0; location < attributes; location++) {
        GLint enabled = GL_TRUE;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << "location " << location;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}
