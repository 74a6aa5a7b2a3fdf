#ifndef UTILITIES_MODEL_BUILDER_H
#define UTILITIES_MODEL_BUILDER_H

#include "utilities/DataTypes/DataType.h"
#include "utilities/DataTypes/Vec3Type.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Utilities {

// One mesh model: vertex components, the vertices as one flat array of 32-bit
// words, optional morph frames of per-vertex differences, materials that cut
// the vertex list into primitives, and an optional skeleton of joints.
//
// Filling follows a fixed order: add the components, setupVertexComponents,
// then for each material setMaterial followed by its vertices (startVertex,
// then one setVertexData per component and one addMorphVertexData per morph
// component and frame), then finish. Joints are set up independently.
class ModelBuilder {
public:
    // Misuse of the builder; each message names the operation or the value misused.
    class CannotAddVertexComponentAfterSetup : public std::logic_error {
    public:
        explicit CannotAddVertexComponentAfterSetup(const char *operation);
    };
    class CannotAddVerticesWhenFinished : public std::logic_error {
    public:
        explicit CannotAddVerticesWhenFinished(const char *operation);
    };
    class InvalidVertexComponentIndex : public std::logic_error {
    public:
        InvalidVertexComponentIndex(uint32_t index, bool morph);
        uint32_t index;
        bool morph; // true for a morph component index
    };
    class NonMatchingVertexComponentTypes : public std::logic_error {
    public:
        NonMatchingVertexComponentTypes(uint32_t index, uint32_t expectedComponentType, uint32_t givenComponentType,
            uint32_t expectedType, uint32_t givenType);
        uint32_t index;
        uint32_t expectedComponentType;
        uint32_t givenComponentType;
        uint32_t expectedType;
        uint32_t givenType;
    };

    static const std::string POSITION_COMPONENT_NAME;
    static const std::string NORMAL_COMPONENT_NAME;
    static const std::string TANGENT_COMPONENT_NAME;
    static const std::string TEX_COORD_0_COMPONENT_NAME;
    static const std::string TEX_COORD_1_COMPONENT_NAME;
    static const std::string COLORS_0_COMPONENT_NAME;
    static const std::string JOINTS_INDEX_0_COMPONENT_NAME;
    static const std::string WEIGHTS_INDEX_0_COMPONENT_NAME;

    static constexpr uint32_t NO_INDEX = 0xFFFFFFFF;
    static constexpr uint32_t PRIMITIVE_MODE_TRIANGLES = 4;

    // One vertex attribute. Names beginning with "_" are the system's own.
    struct VertexComponent {
        static constexpr uint32_t POSITION_FLAG = 1;
        static constexpr uint32_t NORMALIZED_FLAG = 2;

        explicit VertexComponent(const std::string &name);

        bool isPosition() const { return (flags & POSITION_FLAG) != 0; }
        bool isNormalized() const { return (flags & NORMALIZED_FLAG) != 0; }
        bool operator==(const VertexComponent &other) const;

        std::string name;
        uint32_t flags;
        uint32_t wordOffset; // first word within a vertex (or a morph frame's vertex)
        uint32_t stride; // words from one vertex to the next; 0 until set up
        uint32_t size; // words the component occupies
        DataTypes::Type type;
        DataTypes::ComponentType componentType;
    };

    // One primitive: a run of consecutive vertices drawn with one texture.
    struct TextureMaterial {
        TextureMaterial(const std::string &textureName, uint32_t id, uint32_t firstVertex, size_t morphFrames);

        void includePosition(const DataTypes::Vec3Type &position);
        void includeBounds(const TextureMaterial &other);

        uint32_t id; // resource id of the texture, 0 for none
        std::string textureName; // empty for an untextured primitive
        uint32_t firstVertex;
        uint32_t vertexCount;
        DataTypes::Vec3Type minimum;
        DataTypes::Vec3Type maximum;
        // (minimum, maximum) of the position differences, one pair per morph frame.
        std::vector<std::pair<DataTypes::Vec3Type, DataTypes::Vec3Type>> morphBounds;
    };

    // One skeleton joint with a translation and a rotation per animation frame.
    struct Joint {
        Joint *parent; // null for a root joint
        uint32_t parentIndex; // 0 when there is no parent
        std::vector<glm::vec3> positions;
        std::vector<glm::quat> rotations;
    };

    ModelBuilder();
    ModelBuilder(ModelBuilder &&) = default;
    ModelBuilder &operator=(ModelBuilder &&) = default;
    // Joints point at each other, so plain copies are not offered; combine copies.
    ModelBuilder(const ModelBuilder &) = delete;
    ModelBuilder &operator=(const ModelBuilder &) = delete;

    // The index of the new component. Throws CannotAddVertexComponentAfterSetup once set up.
    uint32_t addVertexComponent(
        const std::string &name, DataTypes::ComponentType componentType, DataTypes::Type type, bool normalized);
    // The new morph index, or NO_INDEX (nothing changed) for a bad component index.
    // Throws CannotAddVertexComponentAfterSetup once set up.
    uint32_t setVertexComponentMorph(uint32_t index);
    // Ends the declaration; does nothing without components.
    // Throws CannotAddVertexComponentAfterSetup when already set up.
    void setupVertexComponents(uint32_t morphFrameCount = 0);

    // Sizes the vertex arrays for count vertices, never below the vertices
    // already started; does nothing before set-up. Throws CannotAddVerticesWhenFinished.
    void allocateVertices(uint32_t count);
    // Starts a material at the next vertex; does nothing before set-up.
    // Throws CannotAddVerticesWhenFinished.
    void setMaterial(const std::string &textureName, uint32_t id = 0);
    // Starts the next vertex of the last material; false (nothing changed)
    // when no material was started. Throws CannotAddVerticesWhenFinished.
    bool startVertex();
    // Starts the next vertex of the last material with all its words at
    // once, getWordsPerVertex() of them laid out as the components are (what
    // startVertex and one setVertexData per component would store); a VEC3
    // FLOAT position widens the material's bounds. False (nothing changed)
    // when no material was started. Throws CannotAddVerticesWhenFinished.
    bool addVertexWords(const uint32_t *words);
    // Stores value into component index of the vertex being filled; false
    // (nothing changed) when no vertex was started. Throws
    // CannotAddVerticesWhenFinished, InvalidVertexComponentIndex or NonMatchingVertexComponentTypes.
    bool setVertexData(uint32_t index, const DataTypes::DataType &value);
    // Stores morphed - base into morph component morphIndex of the vertex
    // being filled at frame; false (nothing changed) when no vertex was
    // started. Throws CannotAddVerticesWhenFinished, InvalidVertexComponentIndex,
    // or std::out_of_range when frame is not below the morph frame count.
    bool addMorphVertexData(
        uint32_t morphIndex, uint32_t frame, const DataTypes::Vec3Type &base, const DataTypes::Vec3Type &morphed);
    // False (nothing changed) before set-up or when already finished.
    bool finish();

    // Replaces the joints with jointCount roots of frameCount zero frames each.
    void allocateJoints(uint32_t jointCount, uint32_t frameCount);
    // Links joint to an earlier joint; false (nothing changed) when parent is
    // not below joint, which keeps the skeleton free of cycles. Throws
    // std::out_of_range when either index is past the joints.
    bool setJointParent(uint32_t joint, uint32_t parent);
    // Ignored for a joint past the joint count or a frame past joint 0's
    // frames; std::out_of_range when this joint has fewer frames.
    void setJointFrame(uint32_t frame, uint32_t joint, const glm::vec3 &position, const glm::quat &rotation);
    // NO_INDEX means no bind pose.
    void setBindFrame(uint32_t frame) { bindFrame = frame; }
    // The model-space transform of joint at frame, its ancestors included;
    // the zero matrix for a joint or frame past the skeleton.
    glm::mat4 getJointFrame(uint32_t frame, uint32_t joint) const;
    // Makes frame the bind frame and moves every vertex, its position and its
    // normal, to where its joints hold it at frame, with the materials'
    // bounds, so that the mesh is the pose its skin declares. Without
    // positions, joints, weights of a readable kind or a skeleton the
    // vertices stay as they are, since every blend would collapse the mesh.
    void applyBindPose(uint32_t frame);

    // glTF primitive modes 0 to 6; false (nothing changed) for any other value.
    bool setPrimitiveMode(uint32_t mode);

    // Writes the model as a glTF 2.0 asset, path + ".bin" and path + ".gltf",
    // with GltfWriter::write and returns its result: false when either file
    // cannot be written or no material has a vertex.
    bool write(const std::string &path, const std::string &name) const;

    // Merges single-material builders of one vertex layout into a new builder
    // owned by the caller, or null; status tells which (1 merged, 0 empty
    // list, -1/-2/-3 bad first builder, -5/-6/-7 bad later builder).
    static ModelBuilder *combine(const std::vector<ModelBuilder *> &models, int &status);

    const std::vector<uint32_t> &getVertexWords() const { return vertexWords; }
    const std::vector<VertexComponent> &getVertexComponents() const { return vertexComponents; }
    uint32_t getWordsPerVertex() const { return wordsPerVertex; }
    const std::vector<std::vector<uint32_t>> &getMorphFrames() const { return morphFrames; }
    uint32_t getNumMorphFrames() const { return static_cast<uint32_t>(morphFrames.size()); }
    const std::vector<VertexComponent> &getMorphComponents() const { return morphComponents; }
    uint32_t getMorphWordsPerVertex() const { return morphWordsPerVertex; }
    uint32_t getPositionMorphIndex() const { return positionMorphIndex; }
    const std::vector<TextureMaterial> &getMaterials() const { return materials; }
    uint32_t getCurrentVertex() const { return currentVertex; }
    uint32_t getAllocatedVertices() const { return allocatedVertices; }
    const std::vector<Joint> &getJoints() const { return joints; }
    uint32_t getJointCount() const { return jointCount; }
    uint32_t getBindFrame() const { return bindFrame; }
    bool isFinished() const { return finished; }
    bool areComponentsSetup() const { return componentsSetup; }
    uint32_t getPrimitiveMode() const { return primitiveMode; }

private:
    static uint32_t componentWords(DataTypes::ComponentType componentType, DataTypes::Type type);
    glm::mat4 getJointLocal(uint32_t frame, uint32_t joint) const;
    glm::mat4 skinMatrix(const VertexComponent &joints, const VertexComponent &weights, uint32_t frame, uint32_t vertex) const;
    void copyLayoutFrom(const ModelBuilder &other);
    static ModelBuilder *copy(const ModelBuilder &model);
    static int checkCombinable(const std::vector<ModelBuilder *> &models);

    std::vector<uint32_t> vertexWords;
    std::vector<VertexComponent> vertexComponents;
    uint32_t wordsPerVertex;
    std::vector<std::vector<uint32_t>> morphFrames;
    std::vector<VertexComponent> morphComponents;
    uint32_t morphWordsPerVertex;
    uint32_t positionMorphIndex;
    std::vector<TextureMaterial> materials;
    uint32_t currentVertex; // vertices started; the one being filled is currentVertex - 1
    uint32_t allocatedVertices; // vertices the word arrays are sized for
    std::vector<Joint> joints;
    uint32_t jointCount;
    uint32_t bindFrame;
    bool finished;
    bool componentsSetup;
    uint32_t primitiveMode;
};

}

#endif // UTILITIES_MODEL_BUILDER_H
