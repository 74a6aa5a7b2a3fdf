/*
 * Checks GltfWriter against a harness that writes a ModelBuilder to a .gltf document plus a .bin
 * buffer, runs the glTF validator on the result and hands back the parsed document and the buffer
 * bytes. Each document test compares the whole JSON with a literal and rebuilds the expected
 * buffer byte by byte with ByteWriter, using the helpers below to mirror how the fixture builders
 * lay out vertices. Later tests cover narrower rules: skins and morph channels, 32-bit integer
 * attributes, buffer URIs, and failures to write either file.
 */
#include "utilities/GltfWriter.h"

#include "utilities/DataTypes/ScalarUIntType.h"
#include "utilities/DataTypes/Vec3Type.h"

#include "tests/support/mission/ByteWriter.h"
#include "tests/support/files/ExportComparison.h"
#include "tests/support/files/GltfValidator.h"
#include "tests/support/mission/ModelBuilderFixture.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::GltfWriter;
using Utilities::ModelBuilder;
using namespace Utilities::DataTypes;
using namespace Support;

namespace {

// The buffer holds the builder's words in the host's byte order, little-endian here.
ByteWriter binary() {
    // Every expected buffer in this file starts from this writer, so all the floats and words
    // below are laid out little-endian.
    return ByteWriter(Buffer::LITTLE);
}

// One vertex of the static components, as addStaticVertex makes it: the
// position, the up normal and the texture coordinate (u, 255 - u) in two
// bytes of a word.
void staticVertex(ByteWriter &out, float x, float y, float z, uint8_t u = 0) {
    // 28 bytes: twelve of position, twelve of normal, then one 4-byte word holding the two texture
    // bytes and two zero padding bytes. That 28 is the byteStride the documents declare.
    out.f32(x).f32(y).f32(z).f32(0).f32(1).f32(0).u8(u).u8(static_cast<uint8_t>(255 - u)).u16(0);
}

// The three vertices of addTriangle.
void triangle(ByteWriter &out, float x) {
    // The corners (x,0,0), (x+1,0,0) and (x,0,1) give the min/max pairs the documents expect, such
    // as [0,0,0] to [1,0,1] for x = 0. The u values 0, 128 and 255 make each vertex's texture
    // bytes different.
    staticVertex(out, x, 0, 0, 0);
    staticVertex(out, x + 1, 0, 0, 128);
    staticVertex(out, x, 0, 1, 255);
}

// A node that points at mesh 3 when there are no meshes must fail validation. This shows the
// validator harness really rejects bad files, so every passing writeAndValidate in the other tests
// counts for something.
TEST(GltfValidatorTest, HarnessReportsAnInvalidFile) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.writeText("invalid.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"mesh\": 3}]}"));
    std::string report;
    EXPECT_FALSE(Support::passesGltfValidator(folder.file("invalid.gltf"), report));
    EXPECT_NE(report.find("UNRESOLVED_REFERENCE"), std::string::npos) << report;
}

TEST(GltfWriterTest, StaticModelDocument) {
    ScratchFolder folder;
    // The tests below that pass the empty name "" with 0 describe no texture in any test that
    // inspects the output.
    std::unique_ptr<ModelBuilder> model = makeStaticModel("t.png", 1);
    // The fourth argument turns up as the "name" of the scene and of the node. The mixed test
    // passes none and gets no name keys.
    const WrittenModel written = writeAndValidate(*model, folder, "static", "static_model");

    // Each view's byteLength is (count - 1) × stride + element size. For three vertices POSITION
    // gets 2 × 28 + 12 = 68 and TEXCOORD_0 gets 2 × 28 + 4 = 60. Only POSITION accessors carry min
    // and max. 34962, 5126, 5121, 9728 and 10497 are the glTF codes for an array buffer, float,
    // unsigned byte, nearest filtering and repeat wrapping.
    EXPECT_TRUE(sameJson(parseJson(R"({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0], "name": "static_model"}],
        "nodes": [{"mesh": 0, "name": "static_model"}],
        "buffers": [{"uri": "static.bin", "byteLength": 84}],
        "bufferViews": [
            {"buffer": 0, "byteLength": 68, "byteOffset": 0, "byteStride": 28, "target": 34962, "name": "POSITION"},
            {"buffer": 0, "byteLength": 68, "byteOffset": 12, "byteStride": 28, "target": 34962, "name": "NORMAL"},
            {"buffer": 0, "byteLength": 60, "byteOffset": 24, "byteStride": 28, "target": 34962, "name": "TEXCOORD_0"}
        ],
        "accessors": [
            {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 0.0, 0.0], "max": [1.0, 0.0, 1.0]},
            {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 0, "componentType": 5121, "count": 3, "type": "VEC2", "normalized": true}
        ],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "material": 0}]}],
        "materials": [{"doubleSided": true, "pbrMetallicRoughness":
            {"baseColorTexture": {"index": 0}, "metallicFactor": 0.125, "roughnessFactor": 0.8125}}],
        "textures": [{"source": 0, "sampler": 0}],
        "images": [{"uri": "t.png"}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 10497, "wrapT": 10497}]
    })"),
        written.document));

    // One triangle is three vertices of 28 bytes, matching the buffer's declared 84 bytes.
    ByteWriter expected = binary();
    triangle(expected, 0);
    EXPECT_TRUE(sameBytes(expected.get(), written.buffer));
}

// Lines, so every primitive carries its mode. Images, textures and materials
// are numbered by textured primitive: the untextured first primitive leaves
// no gap, and each textured one samples a texture of its own. A material
// without vertices gives no primitive.
TEST(GltfWriterTest, UntexturedAndTexturedPrimitivesDocument) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setupVertexComponents();
    // glTF mode 1 is LINES, which is why each primitive below has "mode": 1.
    model.setPrimitiveMode(1);
    // The first primitive has an empty texture name, so it has no "material" key, and the textured
    // primitives after it still start at material 0.
    model.setMaterial("", 0);
    addTriangle(model, 0);
    // This fourth vertex joins the first primitive and lifts its max to [5, 5, 5].
    addStaticVertex(model, Vec3Type(5, 5, 5));
    model.setMaterial("first.png", 2);
    addStaticVertex(model, Vec3Type(-1, 2, 3), 16);
    addStaticVertex(model, Vec3Type(-2, -1, 0.5f), 32);
    // This material gets no vertex before the next one starts, so no primitive or material entry
    // comes of it.
    model.setMaterial("", 0);
    model.setMaterial("second.png", 3);
    addTriangle(model, 2);
    addStaticVertex(model, Vec3Type(-5, -5, -5));
    model.finish();
    ScratchFolder folder;
    // Ten vertices in all (4 + 2 + 4), so the buffer is 10 × 28 = 280 bytes and the POSITION view
    // is 9 × 28 + 12 = 264.
    const WrittenModel written = writeAndValidate(model, folder, "mixed");

    // All primitives share the three views. Their accessors start at the primitive's first vertex
    // times 28: vertex 4 gives 112 and vertex 6 gives 168. The third primitive spans (2,0,0) to
    // (3,0,1) plus (-5,-5,-5), hence min [-5,-5,-5] and max [3,0,1].
    EXPECT_TRUE(sameJson(parseJson(R"({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "buffers": [{"uri": "mixed.bin", "byteLength": 280}],
        "bufferViews": [
            {"buffer": 0, "byteLength": 264, "byteOffset": 0, "byteStride": 28, "target": 34962, "name": "POSITION"},
            {"buffer": 0, "byteLength": 264, "byteOffset": 12, "byteStride": 28, "target": 34962, "name": "NORMAL"},
            {"buffer": 0, "byteLength": 256, "byteOffset": 24, "byteStride": 28, "target": 34962, "name": "TEXCOORD_0"}
        ],
        "accessors": [
            {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 4, "type": "VEC3",
                "min": [0.0, 0.0, 0.0], "max": [5.0, 5.0, 5.0]},
            {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 0, "componentType": 5121, "count": 4, "type": "VEC2", "normalized": true},
            {"bufferView": 0, "byteOffset": 112, "componentType": 5126, "count": 2, "type": "VEC3",
                "min": [-2.0, -1.0, 0.5], "max": [-1.0, 2.0, 3.0]},
            {"bufferView": 1, "byteOffset": 112, "componentType": 5126, "count": 2, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 112, "componentType": 5121, "count": 2, "type": "VEC2", "normalized": true},
            {"bufferView": 0, "byteOffset": 168, "componentType": 5126, "count": 4, "type": "VEC3",
                "min": [-5.0, -5.0, -5.0], "max": [3.0, 0.0, 1.0]},
            {"bufferView": 1, "byteOffset": 168, "componentType": 5126, "count": 4, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 168, "componentType": 5121, "count": 4, "type": "VEC2", "normalized": true}
        ],
        "meshes": [{"primitives": [
            {"mode": 1, "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}},
            {"mode": 1, "attributes": {"POSITION": 3, "NORMAL": 4, "TEXCOORD_0": 5}, "material": 0},
            {"mode": 1, "attributes": {"POSITION": 6, "NORMAL": 7, "TEXCOORD_0": 8}, "material": 1}
        ]}],
        "materials": [
            {"doubleSided": true, "pbrMetallicRoughness":
                {"baseColorTexture": {"index": 0}, "metallicFactor": 0.125, "roughnessFactor": 0.8125}},
            {"doubleSided": true, "pbrMetallicRoughness":
                {"baseColorTexture": {"index": 1}, "metallicFactor": 0.125, "roughnessFactor": 0.8125}}
        ],
        "textures": [{"source": 0, "sampler": 0}, {"source": 1, "sampler": 0}],
        "images": [{"uri": "first.png"}, {"uri": "second.png"}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 10497, "wrapT": 10497}]
    })"),
        written.document));

    // The bytes run in vertex order across all primitives, with nothing between them for the
    // dropped empty material.
    ByteWriter expected = binary();
    triangle(expected, 0);
    staticVertex(expected, 5, 5, 5);
    staticVertex(expected, -1, 2, 3, 16);
    staticVertex(expected, -2, -1, 0.5f, 32);
    triangle(expected, 2);
    staticVertex(expected, -5, -5, -5);
    EXPECT_TRUE(sameBytes(expected.get(), written.buffer));
}

// Two materials of three vertices each; POSITION and NORMAL morphed over two
// frames. Per material the accessors are the three attributes, then the
// targets component by component, frame by frame; then the key times and
// weights of the one animation.
TEST(GltfWriterTest, MorphModelDocument) {
    ScratchFolder folder;
    std::unique_ptr<ModelBuilder> model = makeMorphModel();
    // Base vertices fill 6 × 28 = 168 bytes. Each morph frame follows as 144 bytes at 168 and 312.
    // The four key times take 16 bytes at 456 and the eight weights take 32 bytes at 472, ending
    // at 504. The second material's accessors are offset by three vertices: 84 in the base views
    // and 72 in the 24-byte morph views.
    const WrittenModel written = writeAndValidate(*model, folder, "morph", "morph");

    // Every morph view is one whole frame (6 vertices of 6 words) long; the
    // NORMAL views start 12 bytes into their frame.
    EXPECT_TRUE(sameJson(parseJson(R"({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0], "name": "morph"}],
        "nodes": [{"mesh": 0, "name": "morph"}],
        "buffers": [{"uri": "morph.bin", "byteLength": 504}],
        "bufferViews": [
            {"buffer": 0, "byteLength": 152, "byteOffset": 0, "byteStride": 28, "target": 34962, "name": "POSITION"},
            {"buffer": 0, "byteLength": 152, "byteOffset": 12, "byteStride": 28, "target": 34962, "name": "NORMAL"},
            {"buffer": 0, "byteLength": 144, "byteOffset": 24, "byteStride": 28, "target": 34962, "name": "TEXCOORD_0"},
            {"buffer": 0, "byteLength": 144, "byteOffset": 168, "byteStride": 24, "target": 34962, "name": "MORPH_POSITION"},
            {"buffer": 0, "byteLength": 144, "byteOffset": 312, "byteStride": 24, "target": 34962, "name": "MORPH_POSITION"},
            {"buffer": 0, "byteLength": 144, "byteOffset": 180, "byteStride": 24, "target": 34962, "name": "MORPH_NORMAL"},
            {"buffer": 0, "byteLength": 144, "byteOffset": 324, "byteStride": 24, "target": 34962, "name": "MORPH_NORMAL"},
            {"buffer": 0, "byteLength": 16, "byteOffset": 456},
            {"buffer": 0, "byteLength": 32, "byteOffset": 472}
        ],
        "accessors": [
            {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 0.0, 0.0], "max": [1.0, 0.0, 1.0]},
            {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 0, "componentType": 5121, "count": 3, "type": "VEC2", "normalized": true},
            {"bufferView": 3, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 0.5, 0.0], "max": [0.0, 2.5, 0.0]},
            {"bufferView": 4, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 1.0, 0.0], "max": [0.0, 3.0, 0.0]},
            {"bufferView": 5, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 6, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 0, "byteOffset": 84, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 1.0, 0.0], "max": [1.0, 1.0, 1.0]},
            {"bufferView": 1, "byteOffset": 84, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 84, "componentType": 5121, "count": 3, "type": "VEC2", "normalized": true},
            {"bufferView": 3, "byteOffset": 72, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 0.5, 0.0], "max": [0.0, 2.5, 0.0]},
            {"bufferView": 4, "byteOffset": 72, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0.0, 1.0, 0.0], "max": [0.0, 3.0, 0.0]},
            {"bufferView": 5, "byteOffset": 72, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 6, "byteOffset": 72, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 7, "byteOffset": 0, "componentType": 5126, "count": 4, "type": "SCALAR", "min": [0.0], "max": [3.0]},
            {"bufferView": 8, "byteOffset": 0, "componentType": 5126, "count": 8, "type": "SCALAR"}
        ],
        "meshes": [{"primitives": [
            {"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2},
                "targets": [{"POSITION": 3, "NORMAL": 5}, {"POSITION": 4, "NORMAL": 6}], "material": 0},
            {"attributes": {"POSITION": 7, "NORMAL": 8, "TEXCOORD_0": 9},
                "targets": [{"POSITION": 10, "NORMAL": 12}, {"POSITION": 11, "NORMAL": 13}]}
        ]}],
        "animations": [{
            "samplers": [{"input": 14, "interpolation": "LINEAR", "output": 15}],
            "channels": [{"sampler": 0, "target": {"node": 0, "path": "weights"}}]
        }],
        "materials": [{"doubleSided": true, "pbrMetallicRoughness":
            {"baseColorTexture": {"index": 0}, "metallicFactor": 0.125, "roughnessFactor": 0.8125}}],
        "textures": [{"source": 0, "sampler": 0}],
        "images": [{"uri": "morph.png"}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 10497, "wrapT": 10497}]
    })"),
        written.document));

    ByteWriter expected = binary();
    // Vertex v of material m sits at (v == 1, m, v == 2). That is why the second primitive's
    // POSITION min/max are [0,1,0] and [1,1,1].
    for(int m = 0; m < 2; m++) {
        for(int v = 0; v < 3; v++)
            staticVertex(expected, v == 1, static_cast<float>(m), v == 2);
    }
    // Vertex v of either material rises by 0.5 × (f + 1) + v in frame f; normals stay.
    for(int f = 0; f < 2; f++) {
        // Frame-major: all six vertices of frame 0, then all six of frame 1. Each entry is a
        // 24-byte position delta followed by a zero normal delta. The NORMAL morph views start 12
        // bytes into each entry.
        for(int m = 0; m < 2; m++) {
            for(int v = 0; v < 3; v++)
                expected.f32(0).f32(0.5f * (f + 1) + v).f32(0).f32(0).f32(0).f32(0);
        }
    }
    // Four key times from 0 to 3 give the SCALAR accessor its min [0.0] and max [3.0].
    for(float time : {0, 1, 2, 3})
        expected.f32(time);
    // The base shape, frame 0, frame 1, the base shape.
    for(float weight : {0, 0, 1, 0, 0, 1, 0, 0})
        expected.f32(weight);
    // Worked check: frame 0 lifts vertices by 0.5, 1.5 and 2.5 and frame 1 by 1, 2 and 3. These
    // are the morph POSITION min/max pairs in the document.
    EXPECT_TRUE(sameBytes(expected.get(), written.buffer));
}

// Joint i is node i + 2; both root joints hang from node 1, the skeleton
// root. Each joint is posed in the bind frame, and animated by a translation
// and a rotation sampler over the three key times.
TEST(GltfWriterTest, SkinnedModelDocument) {
    ScratchFolder folder;
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(0);
    // The stride grows to 36 because JOINTS_0 and WEIGHTS_0 each add a 4-byte word after the
    // texture word. POSITION is 5 × 36 + 12 = 192, and the three 64-byte inverse bind matrices
    // follow at 216. Node 2's stored translation [0,0,0] is joint 0's position at time 0 of its
    // sampler.
    const WrittenModel written = writeAndValidate(*model, folder, "skinned", "skinned");

    // Joint 1 has the zero quaternion; it is written as the unit quaternion
    // of no rotation, as glTF wants unit rotations.
    EXPECT_TRUE(sameJson(parseJson(R"({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0, 1], "name": "skinned"}],
        "nodes": [
            {"mesh": 0, "name": "skinned", "skin": 0},
            {"children": [2, 4]},
            {"translation": [0.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0, 1.0], "children": [3]},
            {"translation": [1.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0, 1.0]},
            {"translation": [0.0, 0.0, 2.0], "rotation": [0.0, 0.0, 0.0, 1.0]}
        ],
        "buffers": [{"uri": "skinned.bin", "byteLength": 672}],
        "bufferViews": [
            {"buffer": 0, "byteLength": 192, "byteOffset": 0, "byteStride": 36, "target": 34962, "name": "POSITION"},
            {"buffer": 0, "byteLength": 192, "byteOffset": 12, "byteStride": 36, "target": 34962, "name": "NORMAL"},
            {"buffer": 0, "byteLength": 184, "byteOffset": 24, "byteStride": 36, "target": 34962, "name": "TEXCOORD_0"},
            {"buffer": 0, "byteLength": 184, "byteOffset": 28, "byteStride": 36, "target": 34962, "name": "JOINTS_0"},
            {"buffer": 0, "byteLength": 184, "byteOffset": 32, "byteStride": 36, "target": 34962, "name": "WEIGHTS_0"},
            {"buffer": 0, "byteLength": 192, "byteOffset": 216, "name": "inverse 3"},
            {"buffer": 0, "byteLength": 12, "byteOffset": 408, "name": "time"},
            {"buffer": 0, "byteLength": 36, "byteOffset": 420},
            {"buffer": 0, "byteLength": 48, "byteOffset": 456},
            {"buffer": 0, "byteLength": 36, "byteOffset": 504},
            {"buffer": 0, "byteLength": 48, "byteOffset": 540},
            {"buffer": 0, "byteLength": 36, "byteOffset": 588},
            {"buffer": 0, "byteLength": 48, "byteOffset": 624}
        ],
        "accessors": [
            {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 6, "type": "VEC3",
                "min": [0.0, 0.0, 0.0], "max": [1.0, 1.0, 1.0]},
            {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 6, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 0, "componentType": 5121, "count": 6, "type": "VEC2", "normalized": true},
            {"bufferView": 3, "byteOffset": 0, "componentType": 5121, "count": 6, "type": "VEC4", "normalized": false},
            {"bufferView": 4, "byteOffset": 0, "componentType": 5121, "count": 6, "type": "VEC4", "normalized": true},
            {"bufferView": 5, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "MAT4"},
            {"bufferView": 6, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "SCALAR", "min": [0.0], "max": [2.0]},
            {"bufferView": 7, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 8, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC4"},
            {"bufferView": 9, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 10, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC4"},
            {"bufferView": 11, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 12, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC4"}
        ],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "JOINTS_0": 3, "WEIGHTS_0": 4},
            "material": 0}]}],
        "skins": [{"inverseBindMatrices": 5, "skeleton": 1, "joints": [2, 3, 4]}],
        "animations": [{
            "samplers": [
                {"input": 6, "interpolation": "LINEAR", "output": 7},
                {"input": 6, "interpolation": "LINEAR", "output": 8},
                {"input": 6, "interpolation": "LINEAR", "output": 9},
                {"input": 6, "interpolation": "LINEAR", "output": 10},
                {"input": 6, "interpolation": "LINEAR", "output": 11},
                {"input": 6, "interpolation": "LINEAR", "output": 12}
            ],
            "channels": [
                {"sampler": 0, "target": {"node": 2, "path": "translation"}},
                {"sampler": 1, "target": {"node": 2, "path": "rotation"}},
                {"sampler": 2, "target": {"node": 3, "path": "translation"}},
                {"sampler": 3, "target": {"node": 3, "path": "rotation"}},
                {"sampler": 4, "target": {"node": 4, "path": "translation"}},
                {"sampler": 5, "target": {"node": 4, "path": "rotation"}}
            ]
        }],
        "materials": [{"doubleSided": true, "pbrMetallicRoughness":
            {"baseColorTexture": {"index": 0}, "metallicFactor": 0.125, "roughnessFactor": 0.8125}}],
        "textures": [{"source": 0, "sampler": 0}],
        "images": [{"uri": "skin.png"}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 10497, "wrapT": 10497}]
    })"),
        written.document));

    // Six vertices of 36 bytes fill the first 216 bytes.
    ByteWriter expected = binary();
    for(uint8_t v = 0; v < 6; v++) {
        // v / 3 puts the first three vertices at y = 0 and the rest at y = 1, hence POSITION max
        // [1, 1, 1].
        staticVertex(expected, v % 3 == 1, v / 3, v % 3 == 2);
        // Joint indices v / 2 are 0,0,1,1,2,2, so each joint drives two vertices. A single weight
        // byte of 255 reads as 1.0 through the normalized WEIGHTS_0 accessor.
        expected.u8(v / 2).u8(0).u8(0).u8(0).u8(255).u8(0).u8(0).u8(0);
    }
    // In the bind frame joint 0 stands at the origin unturned, joint 1 one
    // unit along x from it and joint 2 two units along z: each inverse bind
    // matrix is the translation back, in columns.
    const float translations[3][3] = {{0, 0, 0}, {-1, 0, 0}, {0, 0, -2}};
    // Column-major 4×4: three identity columns, then the translation column with w = 1.
    for(const auto &t : translations) {
        expected.f32(1).f32(0).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(0).f32(1).f32(0);
        expected.f32(t[0]).f32(t[1]).f32(t[2]).f32(1);
    }
    // Three key times, 0 to 2, form the 12-byte "time" view that all six samplers use as input.
    expected.f32(0).f32(1).f32(2);
    // For each joint, its three translations come first, then its three rotations. This matches
    // views 7 to 12 and the translation/rotation order of the channels.
    for(uint32_t joint = 0; joint < 3; joint++) {
        for(uint32_t f = 0; f < 3; f++) {
            // Only joint 0 moves, rising by one unit along y per frame. Joints 1 and 2 keep their
            // bind offsets.
            const float positions[3][3] = {{0, static_cast<float>(f), 0}, {1, 0, 0}, {0, 0, 2}};
            expected.f32(positions[joint][0]).f32(positions[joint][1]).f32(positions[joint][2]);
        }
        for(uint32_t f = 0; f < 3; f++) {
            // Joint 1's zero quaternion appears in every frame as the unit quaternion, just as in
            // its node.
            if(joint == 1) {
                expected.f32(0).f32(0).f32(0).f32(1);
            } else {
                // The components go out as x, y, z, w, the order glTF uses for rotations.
                const glm::quat turn = skinnedTurn(f);
                expected.f32(turn.x).f32(turn.y).f32(turn.z).f32(turn.w);
            }
        }
    }
    // The range given here covers the 48 bytes at 216, the three rotation columns of joint 0's
    // inverse bind matrix.
    EXPECT_TRUE(sameBytes(expected.get(), written.buffer, {{216, 48}}));
}

TEST(GltfWriterTest, SkinnedMorphModelPutsTheWeightsSamplerFirst) {
    ScratchFolder folder;
    // Passing 2 instead of 0 adds morph targets, so the animation gains a weights channel ahead of
    // the six joint channels: seven in all.
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(2);
    const WrittenModel written = writeAndValidate(*model, folder, "skinned_morph");
    const Json::Value &animation = written.document["animations"][0];
    ASSERT_EQ(animation["channels"].size(), 7u);
    EXPECT_EQ(animation["channels"][0]["target"]["path"], "weights");
    // Once the weights channel takes index 0, joint 0's translation is the second channel, and it
    // uses the second sampler.
    EXPECT_EQ(animation["channels"][1]["sampler"].asInt64(), 1);
    EXPECT_EQ(animation["channels"][1]["target"]["node"].asInt64(), 2);
    EXPECT_EQ(animation["channels"][6]["target"]["path"], "rotation");
}

TEST(GltfWriterTest, WithoutABindFrameNoSkinIsWritten) {
    ScratchFolder folder;
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(0);
    // With NO_INDEX as the bind frame the skeleton is dropped entirely.
    model->setBindFrame(ModelBuilder::NO_INDEX);
    const WrittenModel written = writeAndValidate(*model, folder, "unbound");
    EXPECT_FALSE(written.document.isMember("skins"));
    EXPECT_FALSE(written.document.isMember("animations"));
    // Only the mesh node is left, and only the five vertex attribute views remain: no inverse bind
    // matrices, times or joint tracks.
    EXPECT_EQ(written.document["nodes"].size(), 1u);
    EXPECT_EQ(written.document["bufferViews"].size(), 5u);
}

// glTF allows no 32-bit integer attribute; the words stay as the builder
// keeps them and are declared as 16-bit values over the same bytes.
TEST(GltfWriterTest, UnsignedIntAttributesAreDeclaredOverTheSameBytes) {
    // large is the middle value that decides the declared layout; componentType and type are the
    // results expected for it.
    struct Case {
        const char *name;
        uint32_t large;
        uint32_t componentType;
        const char *type;
    };
    // 5123 is glTF's unsigned short. Values up to 65535 fit in each word's low half, read as one
    // SCALAR short per little-endian word. 70000 does not fit, so both halves are exposed as a
    // VEC2 of shorts.
    const Case cases[] = {{"tile_small", 60, 5123, "SCALAR"}, {"tile_large", 70000, 5123, "VEC2"}};
    for(const Case &c : cases) {
        ModelBuilder model;
        model.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
        model.addVertexComponent("_TileType", UNSIGNED_INT, SCALAR, false);
        model.setupVertexComponents();
        model.setMaterial("", 0);
        // 65535 appears in both cases as the largest value that still fits in one short.
        const uint32_t values[] = {1, c.large, 65535};
        for(int v = 0; v < 3; v++) {
            model.startVertex();
            model.setVertexData(0, Vec3Type(static_cast<float>(v), 0, static_cast<float>(v == 2)));
            model.setVertexData(1, ScalarUIntType(values[v]));
        }
        model.finish();
        ScratchFolder folder;
        const WrittenModel written = writeAndValidate(model, folder, c.name);
        const Json::Value &accessor = written.document["accessors"][1];
        EXPECT_EQ(accessor["componentType"].asInt64(), c.componentType) << c.name;
        EXPECT_EQ(accessor["type"].asString(), c.type) << c.name;
        EXPECT_EQ(accessor["normalized"], false) << c.name;
        // Three vertices of 12 position bytes plus one 4-byte word each make 48 bytes.
        ASSERT_EQ(written.buffer.size(), 48u);
        EXPECT_EQ(0, std::memcmp(written.buffer.data(), model.getVertexWords().data(), 48)) << c.name;
        // Writing must not change the builder's own component type.
        EXPECT_EQ(model.getVertexComponents()[1].componentType, UNSIGNED_INT);
    }
}

TEST(GltfWriterTest, PathFolderIsNotPartOfTheBufferUri) {
    ScratchFolder folder;
    // The target folder must exist, because a missing folder makes the write fail, as the next
    // test shows.
    std::filesystem::create_directories(folder.file("models"));
    std::unique_ptr<ModelBuilder> model = makeStaticModel("", 0);
    ASSERT_TRUE(GltfWriter::write(*model, folder.file("models/cobj_7"), ""));
    EXPECT_TRUE(folder.exists("models/cobj_7.bin"));
    // Only the file name is kept, so the URI resolves relative to the document next to it.
    EXPECT_EQ(readJson(folder.file("models/cobj_7.gltf"))["buffers"][0]["uri"], "cobj_7.bin");
}

TEST(GltfWriterTest, NothingIsReportedWrittenWhenTheFilesCannotBe) {
    ScratchFolder folder;
    std::unique_ptr<ModelBuilder> model = makeStaticModel("", 0);
    // The buffer file's folder does not exist: no document may name a missing
    // buffer, and the line names the buffer file.
    {
        // The capture holds only inside this block, so the error text checked is just this call's.
        Support::OutputCapture errors(std::cerr);
        EXPECT_FALSE(GltfWriter::write(*model, folder.file("no_such_folder/model"), ""));
        EXPECT_EQ(
            errors.text(), "Cannot write \"" + folder.file("no_such_folder/model.bin") + "\": " + std::strerror(ENOENT) + "\n");
    }
    // A document naming a buffer that could not be written must not exist at all.
    EXPECT_FALSE(folder.exists("no_such_folder/model.gltf"));

    // A model without any vertex has nothing glTF can hold.
    ModelBuilder empty;
    addStaticComponents(empty);
    empty.setupVertexComponents();
    empty.setMaterial("", 0);
    empty.finish();
    // Failing here is the only result, and it too leaves no document behind.
    EXPECT_FALSE(GltfWriter::write(empty, folder.file("empty"), ""));
    EXPECT_FALSE(folder.exists("empty.gltf"));
}

// One row of the parameterized test. name also becomes the test's suffix.
struct BlockedCase {
    const char *name;
    // The file that cannot be written, and the other one.
    const char *blocked;
    const char *other;
};

// Has no fixture state of its own; each run gets its row through GetParam.
class GltfWriterBlockedTest : public testing::TestWithParam<BlockedCase> {};

// The document and its buffer go in together: when either cannot be written
// (a folder stands in its place), the other's earlier file stays as it
// was, so that no document describes other bytes, and the line names the
// file that failed.
TEST_P(GltfWriterBlockedTest, EitherFileFailingLeavesTheOtherAsItWas) {
    const BlockedCase &row = GetParam();
    ScratchFolder folder;
    // Both names share the base "model" that write receives, differing only by extension.
    const std::string blocked = std::string("model") + row.blocked, other = std::string("model") + row.other;
    // A directory at the target path makes opening that file fail with EISDIR.
    ASSERT_TRUE(std::filesystem::create_directory(folder.file(blocked)));
    ASSERT_TRUE(folder.writeText(other, "earlier"));
    std::unique_ptr<ModelBuilder> model = makeStaticModel("", 0);
    Support::OutputCapture errors(std::cerr);
    EXPECT_FALSE(GltfWriter::write(*model, folder.file("model"), ""));
    EXPECT_EQ(errors.text(), "Cannot write \"" + folder.file(blocked) + "\": " + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(folder.readText(other), "earlier");
    // Only the two expected names remain, the blocked one being the directory, so a failed write
    // leaves no extra file behind.
    EXPECT_EQ(folder.listFiles(), (std::vector<std::string>{"model.bin", "model.gltf"}));
}

// The generator names the runs
// Files/GltfWriterBlockedTest.EitherFileFailingLeavesTheOtherAsItWas/Buffer and .../Document.
INSTANTIATE_TEST_SUITE_P(Files, GltfWriterBlockedTest,
    testing::Values(BlockedCase{"Buffer", ".bin", ".gltf"}, BlockedCase{"Document", ".gltf", ".bin"}),
    [](const testing::TestParamInfo<BlockedCase> &info) { return std::string(info.param.name); });

}
