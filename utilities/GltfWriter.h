#ifndef UTILITIES_GLTF_WRITER_H
#define UTILITIES_GLTF_WRITER_H

#include "utilities/ModelBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace Utilities {

// Writes one model as a glTF 2.0 asset: a buffer file of blocks laid one
// after the other and a document naming them. Block 1 holds the vertex
// words, block 2 the morph frames, blocks 3 and 4 the morph key times and
// weights, blocks 5 to 7 the skin's inverse bind matrices, key times and
// joint frames; a block is written only when the model has what it holds.
class GltfWriter {
public:
    // Writes path + ".bin" and path + ".gltf" (name names the scene and the
    // mesh node when not empty), both whole or neither. False when the model
    // has no vertex in any material, or when either file cannot be written:
    // both earlier files then stay as they were, and standard error names
    // the file that failed.
    static bool write(const ModelBuilder &model, const std::string &path, const std::string &name);

    ~GltfWriter();
    GltfWriter(const GltfWriter &) = delete;
    GltfWriter &operator=(const GltfWriter &) = delete;

private:
    explicit GltfWriter(const ModelBuilder &model);

    bool hasPrimitives() const { return !primitiveMaterials.empty(); }
    void addBuffer(const std::string &path);
    void addScene(const std::string &name);
    void addPrimitives();
    void addMorphAnimation();
    void addSkin();
    bool writeFiles(const std::string &path) const;

    uint32_t addView(uint64_t offset, uint64_t length, uint32_t stride, const std::string &name);
    uint32_t addBlockView(uint64_t length, const std::string &name) { return addView(binary.size(), length, 0, name); }
    void writeBytes(const void *data, uint64_t bytes);
    void writeFloats(const std::vector<float> &values) { writeBytes(values.data(), values.size() * sizeof(float)); }
    void writeVertexBlocks();
    void writeMorphTimes();
    void writeSkinBlocks();
    uint32_t addAccessor(uint32_t view, uint64_t byteOffset, uint32_t componentType, uint64_t count, uint32_t type);
    Json::Value &accessor(uint32_t index);
    // The two longest lists, looked up once; a member of the root object
    // keeps its place while others are added.
    Json::Value &accessors() { return listOf(accessorList, "accessors"); }
    Json::Value &bufferViews() { return listOf(bufferViewList, "bufferViews"); }
    Json::Value &listOf(Json::Value *&list, const char *name);
    void addTexturedMaterial(Json::Value &primitive, const std::string &textureName);
    void addAttributes(Json::Value &primitive, const ModelBuilder::TextureMaterial &material);
    void addTargets(Json::Value &primitive, const ModelBuilder::TextureMaterial &material);
    void addJointNodes();
    void addJointAnimation(uint32_t timeAccessor, uint32_t firstJointAccessor);

    const ModelBuilder &model;
    // The document is held by pointer so that this header needs no JSON library.
    std::unique_ptr<Json::Value> document;
    // The document's root object, *document.
    Json::Value &root;
    // The ".bin" file's bytes so far, written in one go with the document
    // once every block is in; its size is where the next block starts.
    std::string binary;
    // The indexes of the materials that have vertices, one primitive each.
    std::vector<uint32_t> primitiveMaterials;
    // The vertices the model allocated; every vertex view spans them all.
    uint32_t vertexCount;
    // The morph frames, each a target of every primitive; 0 when the model
    // morphs no component.
    uint32_t frameCount;
    // The skeleton's animation frames: joint 0's count of positions.
    uint32_t jointFrames;
    // Whether the skin, the joint nodes and their animation are written: the
    // model has joints with frames, a bind frame among them, and the joint
    // and weight attributes a skin needs.
    bool skin;
    // The buffer view of the morph key times; the weights' view follows it.
    uint32_t timeView;
    // The buffer view of the inverse bind matrices; the joint key times'
    // view follows it, then each joint's translation and rotation views.
    uint32_t skinView;
    // The animation samplers before the joints' ones: 1 after the morph
    // weights' sampler, else 0.
    uint32_t samplersWritten;
    Json::Value *accessorList = nullptr;
    Json::Value *bufferViewList = nullptr;
};

}

#endif // UTILITIES_GLTF_WRITER_H
