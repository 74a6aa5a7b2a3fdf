#ifndef TESTS_GRAPHICS_MODEL_FIXTURE_H
#define TESTS_GRAPHICS_MODEL_FIXTURE_H

#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Window.h"
#include "graphics/sdl2/gles2/Internal/Texture2D.h"
#include "utilities/DataTypes/ScalarType.h"
#include "utilities/DataTypes/Vec2UByteType.h"
#include "utilities/DataTypes/Vec3Type.h"
#include "utilities/DataTypes/Vec4UByteType.h"
#include "utilities/Image2D.h"
#include "utilities/ModelBuilder.h"

#include <GLES2/gl2.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

namespace Support {

// Small models in the layout of the mission's 3D models (POSITION, NORMAL,
// TEXCOORD_0, _Specular, and JOINTS_0 and WEIGHTS_0 when boned), with every
// vertex in one material, for drawing with identity matrices: positions are
// then clip coordinates.
struct ModelSpec {
    ModelSpec(std::vector<glm::vec3> positions, uint32_t textureID = 1) : positions(std::move(positions)), textureID(textureID) {}

    std::vector<glm::vec3> positions;
    uint32_t textureID;
    // Per morph frame, the morphed position of every vertex.
    std::vector<std::vector<glm::vec3>> morphedPositions;
    // Per vertex, the joint it follows; empty for a model without joints.
    std::vector<uint8_t> joints;
    uint32_t jointCount = 0;
    uint32_t jointFrames = 0;
    // 1 for a shiny model, which reflects the shine texture.
    float specular = 0.0f;
};

inline std::unique_ptr<Utilities::ModelBuilder> buildModel(const ModelSpec &spec) {
    using namespace Utilities::DataTypes;
    using Utilities::ModelBuilder;
    auto builder = std::make_unique<ModelBuilder>();
    const uint32_t position = builder->addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    const uint32_t normal = builder->addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
    const uint32_t texCoord = builder->addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true);
    const uint32_t specular = builder->addVertexComponent("_Specular", FLOAT, SCALAR, false);
    uint32_t joints = 0;
    if(!spec.joints.empty()) {
        joints = builder->addVertexComponent(ModelBuilder::JOINTS_INDEX_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC4, false);
        builder->addVertexComponent(ModelBuilder::WEIGHTS_INDEX_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC4, true);
        builder->allocateJoints(spec.jointCount, spec.jointFrames);
    }
    if(!spec.morphedPositions.empty()) {
        builder->setVertexComponentMorph(position);
        builder->setVertexComponentMorph(normal);
    }
    builder->setupVertexComponents(static_cast<uint32_t>(spec.morphedPositions.size()));
    builder->setMaterial("", spec.textureID);
    const Vec3Type up(0.0f, 0.0f, 1.0f);
    for(std::size_t v = 0; v < spec.positions.size(); v++) {
        const glm::vec3 &p = spec.positions[v];
        builder->startVertex();
        builder->setVertexData(position, Vec3Type(p.x, p.y, p.z));
        builder->setVertexData(normal, up);
        builder->setVertexData(texCoord, Vec2UByteType(128, 128));
        builder->setVertexData(specular, ScalarType(spec.specular));
        if(!spec.joints.empty())
            builder->setVertexData(joints, Vec4UByteType(spec.joints[v], 0, 0, 0));
        for(uint32_t frame = 0; frame < spec.morphedPositions.size(); frame++) {
            const glm::vec3 &m = spec.morphedPositions[frame][v];
            builder->addMorphVertexData(0, frame, Vec3Type(p.x, p.y, p.z), Vec3Type(m.x, m.y, m.z));
            builder->addMorphVertexData(1, frame, up, up);
        }
    }
    builder->finish();
    return builder;
}

// Two triangles covering the rectangle between the corners, at depth 0.
inline std::vector<glm::vec3> rectangle(float left, float bottom, float right, float top) {
    return {{left, bottom, 0.0f}, {right, bottom, 0.0f}, {right, top, 0.0f}, {left, bottom, 0.0f}, {right, top, 0.0f},
        {left, top, 0.0f}};
}

// A 1 × 1 texture of one colour. Alpha 0 is what the model and world
// shaders draw opaque.
inline std::unique_ptr<Graphics::SDL2::GLES2::Internal::Texture2D> solidTexture(
    uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0) {
    auto texture = std::make_unique<Graphics::SDL2::GLES2::Internal::Texture2D>();
    const std::array<uint8_t, 4> pixel = {red, green, blue, alpha};
    texture->setFilters(0);
    texture->setImage(0, GL_RGBA, 1, 1, pixel.data());
    return texture;
}

struct Rgb {
    int red, green, blue;

    friend std::ostream &operator<<(std::ostream &out, const Rgb &colour) {
        return out << "(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
    }
};

// Draws one frame of the environment's window through a camera of the whole
// window with those matrices, which is removed again afterwards.
inline Utilities::Image2D drawWithCamera(
    Graphics::Environment &environment, const glm::mat4 &projection = glm::mat4(1.0f), const glm::mat4 &view = glm::mat4(1.0f)) {
    Graphics::Window &window = *environment.getWindow();
    auto *camera = new Graphics::Camera();
    const glm::u32vec2 size = window.getDimensions();
    camera->setViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    camera->setProjection3D(projection);
    camera->setView3D(view);
    window.attachCamera(*camera);
    Utilities::Image2D frame = environment.drawAndReadFrame();
    window.removeCamera(camera);
    return frame;
}

// The frame's colour at a point given in clip coordinates.
inline Rgb colourAt(const Utilities::Image2D &frame, float x, float y) {
    const auto column = static_cast<unsigned short>((x + 1.0f) * 0.5f * frame.getWidth());
    const auto row = static_cast<unsigned short>((1.0f - y) * 0.5f * frame.getHeight());
    const Utilities::PixelFormatColor::GenericColor colour = frame.readPixel(column, row);
    return {static_cast<int>(std::lround(colour.red * 255.0f)), static_cast<int>(std::lround(colour.green * 255.0f)),
        static_cast<int>(std::lround(colour.blue * 255.0f))};
}

// Colours within a few levels of each other, as blending and edges allow.
inline bool closeTo(const Rgb &found, const Rgb &expected) {
    return std::abs(found.red - expected.red) <= 3 && std::abs(found.green - expected.green) <= 3 &&
        std::abs(found.blue - expected.blue) <= 3;
}

constexpr Rgb BLACK = {0, 0, 0};

}

#endif // TESTS_GRAPHICS_MODEL_FIXTURE_H
