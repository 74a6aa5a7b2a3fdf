/*
 * Collects a mesh as 32-bit words per vertex, split into runs of materials, for GltfWriter to
 * write out. Components are declared with addVertexComponent, optionally mirrored into a morph
 * layout by setVertexComponentMorph, and fixed by setupVertexComponents. Only then do setMaterial,
 * startVertex with setVertexData, addVertexWords and addMorphVertexData take vertices, until
 * finish locks the builder. Each material tracks the box of its float positions and, per morph
 * frame, of its position differences; applyBindPose can bake joint transforms into the vertices,
 * and builders with equal layouts can be copied or combined.
 */
#include "utilities/ModelBuilder.h"

#include "utilities/GltfWriter.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace Utilities {

const std::string ModelBuilder::POSITION_COMPONENT_NAME = "POSITION";
const std::string ModelBuilder::NORMAL_COMPONENT_NAME = "NORMAL";
const std::string ModelBuilder::TANGENT_COMPONENT_NAME = "TANGENT";
const std::string ModelBuilder::TEX_COORD_0_COMPONENT_NAME = "TEXCOORD_0";
const std::string ModelBuilder::TEX_COORD_1_COMPONENT_NAME = "TEXCOORD_1";
const std::string ModelBuilder::COLORS_0_COMPONENT_NAME = "COLOR_0";
const std::string ModelBuilder::JOINTS_INDEX_0_COMPONENT_NAME = "JOINTS_0";
const std::string ModelBuilder::WEIGHTS_INDEX_0_COMPONENT_NAME = "WEIGHTS_0";

namespace {

// Bounds start at the largest float for minimums and its negative for maximums, so the first
// position included replaces both.
constexpr float LARGEST_FLOAT = std::numeric_limits<float>::max();
// What every message of a misuse starts with, before the operation's name.
const std::string PREFIX = "ModelBuilder::";

// Bytes in one component; a value outside the listed types gives 0, which makes componentWords 0
// as well.
uint32_t bytesPerComponent(DataTypes::ComponentType componentType) {
    switch(componentType) {
    case DataTypes::BYTE:
    case DataTypes::UNSIGNED_BYTE:
        return 1;
    case DataTypes::SHORT:
    case DataTypes::UNSIGNED_SHORT:
        return 2;
    case DataTypes::INT:
    case DataTypes::UNSIGNED_INT:
    case DataTypes::FLOAT:
        return 4;
    }
    return 0;
}

// Matrices count every entry, so a FLOAT MAT4 is 16 components, 64 bytes.
uint32_t componentsPerElement(DataTypes::Type type) {
    switch(type) {
    case DataTypes::SCALAR:
        return 1;
    case DataTypes::VEC2:
        return 2;
    case DataTypes::VEC3:
        return 3;
    case DataTypes::VEC4:
        return 4;
    case DataTypes::MAT2:
        return 4;
    case DataTypes::MAT3:
        return 9;
    case DataTypes::MAT4:
        return 16;
    }
    return 0;
}

}

ModelBuilder::CannotAddVertexComponentAfterSetup::CannotAddVertexComponentAfterSetup(const char *operation)
    : std::logic_error(PREFIX + operation + ": the vertex components are already set up") {}

ModelBuilder::CannotAddVerticesWhenFinished::CannotAddVerticesWhenFinished(const char *operation)
    : std::logic_error(PREFIX + operation + ": the model is already finished") {}

ModelBuilder::InvalidVertexComponentIndex::InvalidVertexComponentIndex(uint32_t index, bool morph)
    : std::logic_error(PREFIX + (morph ? "addMorphVertexData: morph component " : "setVertexData: vertex component ") +
          std::to_string(index) + " does not exist"),
      index(index), morph(morph) {}

ModelBuilder::NonMatchingVertexComponentTypes::NonMatchingVertexComponentTypes(
    uint32_t index, uint32_t expectedComponentType, uint32_t givenComponentType, uint32_t expectedType, uint32_t givenType)
    : std::logic_error(PREFIX + "setVertexData: vertex component " + std::to_string(index) + " takes component type " +
          std::to_string(expectedComponentType) + " of type " + std::to_string(expectedType) + ", not " +
          std::to_string(givenComponentType) + " of type " + std::to_string(givenType)),
      index(index), expectedComponentType(expectedComponentType), givenComponentType(givenComponentType),
      expectedType(expectedType), givenType(givenType) {}

// Only the exact name POSITION gets the position flag; offset, stride and size stay zero until
// addVertexComponent, setVertexComponentMorph and setupVertexComponents fill them.
ModelBuilder::VertexComponent::VertexComponent(const std::string &name)
    : name(name), flags(name == POSITION_COMPONENT_NAME ? POSITION_FLAG : 0), wordOffset(0), stride(0), size(0),
      type(static_cast<DataTypes::Type>(0)), componentType(static_cast<DataTypes::ComponentType>(0)) {}

// Every field counts, layout included, so checkCombinable accepts only builders whose components
// match the first's name for name and word for word.
bool ModelBuilder::VertexComponent::operator==(const VertexComponent &other) const {
    return name == other.name && flags == other.flags && wordOffset == other.wordOffset && stride == other.stride &&
        size == other.size && type == other.type && componentType == other.componentType;
}

// Starts with no vertices and an inverted box, so the first included position sets it; morphBounds
// holds one pair per morph frame, built from minimum and maximum.
ModelBuilder::TextureMaterial::TextureMaterial(
    const std::string &textureName, uint32_t id, uint32_t firstVertex, size_t morphFrames)
    : id(id), textureName(textureName), firstVertex(firstVertex), vertexCount(0),
      minimum(LARGEST_FLOAT, LARGEST_FLOAT, LARGEST_FLOAT), maximum(-LARGEST_FLOAT, -LARGEST_FLOAT, -LARGEST_FLOAT),
      morphBounds(morphFrames, {minimum, maximum}) {}

// The bounds change in place: they are updated once per vertex.
void ModelBuilder::TextureMaterial::includePosition(const DataTypes::Vec3Type &position) {
    minimum.x = std::min(minimum.x, position.x);
    minimum.y = std::min(minimum.y, position.y);
    minimum.z = std::min(minimum.z, position.z);
    maximum.x = std::max(maximum.x, position.x);
    maximum.y = std::max(maximum.y, position.y);
    maximum.z = std::max(maximum.z, position.z);
}

// Widens this box to cover other's; combine calls it so a merged material bounds every source
// builder's positions.
void ModelBuilder::TextureMaterial::includeBounds(const TextureMaterial &other) {
    minimum.x = std::min(minimum.x, other.minimum.x);
    minimum.y = std::min(minimum.y, other.minimum.y);
    minimum.z = std::min(minimum.z, other.minimum.z);
    maximum.x = std::max(maximum.x, other.maximum.x);
    maximum.y = std::max(maximum.y, other.maximum.y);
    maximum.z = std::max(maximum.z, other.maximum.z);
}

// positionMorphIndex starts at NO_INDEX, so no morph component widens morph bounds until
// setVertexComponentMorph marks a position.
ModelBuilder::ModelBuilder()
    : wordsPerVertex(0), morphWordsPerVertex(0), positionMorphIndex(NO_INDEX), currentVertex(0), allocatedVertices(0),
      jointCount(0), bindFrame(NO_INDEX), finished(false), componentsSetup(false), primitiveMode(PRIMITIVE_MODE_TRIANGLES) {}

// Rounds the byte size up to whole words: an UNSIGNED_BYTE VEC3 is 3 bytes, (3 + 3) / 4 = 1 word;
// a SHORT VEC3 is 6 bytes, 2 words; a FLOAT VEC3 is 12 bytes, 3 words.
uint32_t ModelBuilder::componentWords(DataTypes::ComponentType componentType, DataTypes::Type type) {
    const uint32_t bytes = bytesPerComponent(componentType) * componentsPerElement(type);
    return (bytes + 3) / 4;
}

// Components are packed in call order, each wordOffset the sum of earlier sizes: POSITION as FLOAT
// VEC3 then TEXCOORD_0 as FLOAT VEC2 get offsets 0 and 3 and make wordsPerVertex 5. The returned
// index is what setVertexData takes.
uint32_t ModelBuilder::addVertexComponent(
    const std::string &name, DataTypes::ComponentType componentType, DataTypes::Type type, bool normalized) {
    if(componentsSetup)
        throw CannotAddVertexComponentAfterSetup("addVertexComponent");
    VertexComponent component(name);
    if(normalized)
        component.flags |= VertexComponent::NORMALIZED_FLAG;
    component.type = type;
    component.componentType = componentType;
    component.wordOffset = wordsPerVertex;
    component.size = componentWords(componentType, type);
    wordsPerVertex += component.size;
    vertexComponents.push_back(component);
    return static_cast<uint32_t>(vertexComponents.size() - 1);
}

// Mirrors a declared component into the separate morph layout with its own offset in
// morphWordsPerVertex, returning the index addMorphVertexData takes; an unknown index gives
// NO_INDEX rather than an exception.
uint32_t ModelBuilder::setVertexComponentMorph(uint32_t index) {
    if(componentsSetup)
        throw CannotAddVertexComponentAfterSetup("setVertexComponentMorph");
    if(index >= vertexComponents.size())
        return NO_INDEX;
    VertexComponent component = vertexComponents[index];
    component.wordOffset = morphWordsPerVertex;
    component.size = componentWords(component.componentType, component.type);
    morphWordsPerVertex += component.size;
    morphComponents.push_back(component);
    const uint32_t morphIndex = static_cast<uint32_t>(morphComponents.size() - 1);
    // When several position components are marked, the last one is the one whose differences widen
    // the morph bounds.
    if(component.isPosition())
        positionMorphIndex = morphIndex;
    return morphIndex;
}

// Locks the layout: afterwards no component can be added and every stride is the full vertex size.
// With no components it returns without locking, so declarations can continue.
void ModelBuilder::setupVertexComponents(uint32_t morphFrameCount) {
    if(componentsSetup)
        throw CannotAddVertexComponentAfterSetup("setupVertexComponents");
    if(vertexComponents.empty())
        return;
    componentsSetup = true;
    for(VertexComponent &component : vertexComponents)
        component.stride = wordsPerVertex;
    // Frames exist only when both counts are non-zero; otherwise morphFrames stays empty and
    // addMorphVertexData throws out_of_range for every frame.
    if(morphFrameCount != 0 && !morphComponents.empty()) {
        morphFrames.resize(morphFrameCount);
        for(VertexComponent &component : morphComponents)
            component.stride = morphWordsPerVertex;
    }
}

void ModelBuilder::allocateVertices(uint32_t count) {
    if(finished)
        throw CannotAddVerticesWhenFinished("allocateVertices");
    // Before set-up the vertex size is not final; dropping started vertices
    // would leave materials counting vertices that no longer exist.
    if(!componentsSetup)
        return;
    // Never drops a started vertex: asking for 2 after 5 started keeps 5. New words are zero,
    // words past the count are discarded, and every morph frame is sized to match.
    count = std::max(count, currentVertex);
    vertexWords.resize(static_cast<size_t>(wordsPerVertex) * count);
    for(std::vector<uint32_t> &frame : morphFrames)
        frame.resize(static_cast<size_t>(morphWordsPerVertex) * count);
    allocatedVertices = count;
}

// Each call opens a new material at currentVertex, even for a repeated texture, and later vertices
// count towards the newest one.
void ModelBuilder::setMaterial(const std::string &textureName, uint32_t id) {
    if(finished)
        throw CannotAddVerticesWhenFinished("setMaterial");
    // A material needs the final vertex size and the morph frame count.
    if(!componentsSetup || wordsPerVertex == 0)
        return;
    materials.emplace_back(textureName, id, currentVertex, morphFrames.size());
}

// Opens the next vertex, which setVertexData then fills as vertex currentVertex - 1; false while
// no material is open. Storage grows by one zeroed vertex once the allocation is used up.
bool ModelBuilder::startVertex() {
    if(finished)
        throw CannotAddVerticesWhenFinished("startVertex");
    if(materials.empty())
        return false;
    currentVertex++;
    if(allocatedVertices < currentVertex)
        allocateVertices(currentVertex);
    materials.back().vertexCount++;
    return true;
}

bool ModelBuilder::addVertexWords(const uint32_t *words) {
    if(finished)
        throw CannotAddVerticesWhenFinished("addVertexWords");
    if(materials.empty())
        return false;
    const size_t start = static_cast<size_t>(wordsPerVertex) * currentVertex;
    // Appending one vertex at a time, the words grow like any vector rather
    // than being resized and zeroed vertex by vertex.
    if(allocatedVertices <= currentVertex && morphFrames.empty() && vertexWords.size() == start) {
        vertexWords.insert(vertexWords.end(), words, words + wordsPerVertex);
        allocatedVertices = currentVertex + 1;
    } else {
        // Otherwise the words land in zeroed space, after storage and morph frames grow if needed.
        if(allocatedVertices <= currentVertex)
            allocateVertices(currentVertex + 1);
        std::copy_n(words, wordsPerVertex, vertexWords.begin() + start);
    }
    currentVertex++;
    materials.back().vertexCount++;
    for(const VertexComponent &component : vertexComponents) {
        // Only a FLOAT VEC3 position updates the box; positions in other encodings leave it as it
        // was. The floats are copied out bit for bit.
        if(component.isPosition() && component.type == DataTypes::VEC3 && component.componentType == DataTypes::FLOAT) {
            DataTypes::Vec3Type position;
            std::memcpy(&position.x, words + component.wordOffset, sizeof(float));
            std::memcpy(&position.y, words + component.wordOffset + 1, sizeof(float));
            std::memcpy(&position.z, words + component.wordOffset + 2, sizeof(float));
            materials.back().includePosition(position);
        }
    }
    return true;
}

// Writes one component of the vertex last opened by startVertex. A wrong index or type throws even
// before any vertex exists; only then does it return false.
bool ModelBuilder::setVertexData(uint32_t index, const DataTypes::DataType &value) {
    if(finished)
        throw CannotAddVerticesWhenFinished("setVertexData");
    if(index >= vertexComponents.size())
        throw InvalidVertexComponentIndex(index, false);
    const VertexComponent &component = vertexComponents[index];
    if(value.getType() != component.type || value.getComponentType() != component.componentType)
        throw NonMatchingVertexComponentTypes(
            index, component.componentType, value.getComponentType(), component.type, value.getType());
    if(currentVertex == 0)
        return false;
    // Positions come once per vertex and are nearly always plain Vec3Type
    // values: the exact type test spares the cost of a cast search.
    if(component.isPosition()) {
        if(typeid(value) == typeid(DataTypes::Vec3Type))
            materials.back().includePosition(static_cast<const DataTypes::Vec3Type &>(value));
        else if(const DataTypes::Vec3Type *position = dynamic_cast<const DataTypes::Vec3Type *>(&value))
            materials.back().includePosition(*position);
    }
    // With stride 5 and wordOffset 3, the third vertex (currentVertex 3) starts its component at 3
    // + 5 × 2 = 13.
    const size_t offset = component.wordOffset + static_cast<size_t>(component.stride) * (currentVertex - 1);
    assert(offset + component.size <= vertexWords.size());
    value.writeBuffer(vertexWords.data() + offset);
    return true;
}

// Stores morphed minus base for the current vertex in one morph frame; the frame must be below the
// count given to setupVertexComponents.
bool ModelBuilder::addMorphVertexData(
    uint32_t morphIndex, uint32_t frame, const DataTypes::Vec3Type &base, const DataTypes::Vec3Type &morphed) {
    if(finished)
        throw CannotAddVerticesWhenFinished("addMorphVertexData");
    if(morphIndex >= morphComponents.size())
        throw InvalidVertexComponentIndex(morphIndex, true);
    if(frame >= morphFrames.size())
        throw std::out_of_range("ModelBuilder::addMorphVertexData: frame past the morph frames");
    if(currentVertex == 0)
        return false;
    const VertexComponent &component = morphComponents[morphIndex];
    // The difference is always three floats; a morph component of another
    // shape would not have room for it.
    if(component.size < 3)
        return false;
    // Base (1, 2, 3) and morphed (1.5, 2, 2) store (0.5, 0, −1).
    const DataTypes::Vec3Type difference(morphed.x - base.x, morphed.y - base.y, morphed.z - base.z);
    // Only the position morph widens the current material's box for that frame, and the box is of
    // differences, not of morphed positions.
    if(morphIndex == positionMorphIndex) {
        std::pair<DataTypes::Vec3Type, DataTypes::Vec3Type> &bounds = materials.back().morphBounds.at(frame);
        bounds.first = DataTypes::Vec3Type(std::min(bounds.first.x, difference.x), std::min(bounds.first.y, difference.y),
            std::min(bounds.first.z, difference.z));
        bounds.second = DataTypes::Vec3Type(std::max(bounds.second.x, difference.x), std::max(bounds.second.y, difference.y),
            std::max(bounds.second.z, difference.z));
    }
    std::vector<uint32_t> &words = morphFrames[frame];
    const size_t offset = component.wordOffset + static_cast<size_t>(component.stride) * (currentVertex - 1);
    assert(offset + 3 <= words.size());
    difference.writeBuffer(words.data() + offset);
    return true;
}

// False before set-up or on a second call; afterwards every call that adds vertices or materials
// throws. Allocated but unstarted vertices keep their zeroed words.
bool ModelBuilder::finish() {
    if(!componentsSetup || finished)
        return false;
    finished = true;
    vertexWords.shrink_to_fit();
    return true;
}

// Accepts 0 to 6; a larger mode leaves the current one unchanged.
bool ModelBuilder::setPrimitiveMode(uint32_t mode) {
    if(mode > 6)
        return false;
    primitiveMode = mode;
    return true;
}

// Replaces all joints with parentless ones holding frameCount zero positions and zero quaternions.
// setJointParent stores pointers into this vector, so it must not be resized once parents are set.
void ModelBuilder::allocateJoints(uint32_t count, uint32_t frameCount) {
    joints.clear();
    jointCount = count;
    bindFrame = NO_INDEX;
    const Joint root{nullptr, 0, std::vector<glm::vec3>(frameCount, glm::vec3(0.0f)),
        std::vector<glm::quat>(frameCount, glm::quat(0.0f, 0.0f, 0.0f, 0.0f))};
    joints.assign(count, root);
}

bool ModelBuilder::setJointParent(uint32_t joint, uint32_t parent) {
    if(joint >= joints.size() || parent >= joints.size())
        throw std::out_of_range("ModelBuilder::setJointParent: joint past the joints");
    // A parent must come before its child, so no cycle can form and getJointFrame's walk upward
    // ends at a root; joint 0 can have no parent.
    if(parent >= joint)
        return false;
    joints[joint].parent = &joints[parent];
    joints[joint].parentIndex = parent;
    return true;
}

void ModelBuilder::setJointFrame(uint32_t frame, uint32_t joint, const glm::vec3 &position, const glm::quat &rotation) {
    // Out-of-range joints and frames are ignored; the frame count comes from joint 0, as
    // allocateJoints gives every joint the same.
    if(joint >= jointCount || joints.empty() || frame >= joints[0].positions.size())
        return;
    joints.at(joint).positions.at(frame) = position;
    joints.at(joint).rotations.at(frame) = rotation;
}

glm::mat4 ModelBuilder::getJointLocal(uint32_t frame, uint32_t joint) const {
    const Joint &record = joints.at(joint);
    const glm::vec3 &position = record.positions.at(frame);
    // glm's conversion without normalising: the zero quaternion gives the identity.
    glm::mat4 local = glm::mat4_cast(record.rotations.at(frame));
    // Column 3 of a glm matrix is the translation, so the local transform rotates then translates.
    local[3] = glm::vec4(position, 1.0f);
    return local;
}

glm::mat4 ModelBuilder::getJointFrame(uint32_t frame, uint32_t joint) const {
    // The zero matrix for an out-of-range request makes that joint add nothing in skinMatrix.
    if(joint >= jointCount || joints.empty() || frame >= joints[0].positions.size())
        return glm::mat4(0.0f);
    // The parent's transform times the joint's own, multiplied from the root
    // down as that recursion groups the products (the last bits depend on
    // it). Parents are always earlier joints, so the walk up ends at a root;
    // the chain is kept on the stack unless it is unusually deep.
    constexpr size_t SHALLOW_CHAIN = 32;
    std::array<uint32_t, SHALLOW_CHAIN> shallow;
    std::vector<uint32_t> deep;
    size_t depth = 0;
    // shallow[0] is the joint itself and the last entry its root.
    for(uint32_t current = joint;; current = joints.at(current).parentIndex) {
        if(depth < SHALLOW_CHAIN)
            shallow[depth] = current;
        else
            deep.push_back(current);
        depth++;
        if(joints.at(current).parent == nullptr)
            break;
    }
    auto chainAt = [&](size_t index) { return index < SHALLOW_CHAIN ? shallow[index] : deep[index - SHALLOW_CHAIN]; };
    // For a chain 5 → 2 → 0 this gives local(0) × local(2) × local(5), so the root's transform
    // applies last.
    glm::mat4 transform = getJointLocal(frame, chainAt(depth - 1));
    for(size_t index = depth - 1; index > 0; index--)
        transform = transform * getJointLocal(frame, chainAt(index - 1));
    return transform;
}

// Takes only the vertex layout and primitive mode; morph layout, vertices, materials and joints
// stay as they were.
void ModelBuilder::copyLayoutFrom(const ModelBuilder &other) {
    vertexComponents = other.vertexComponents;
    wordsPerVertex = other.wordsPerVertex;
    componentsSetup = other.componentsSetup;
    primitiveMode = other.primitiveMode;
}

// A new builder the caller owns, with the layout, vertices, morph data, materials and progress of
// model; joints, the joint count and the bind frame are not copied.
ModelBuilder *ModelBuilder::copy(const ModelBuilder &model) {
    std::unique_ptr<ModelBuilder> result(new ModelBuilder());
    result->copyLayoutFrom(model);
    result->vertexWords = model.vertexWords;
    result->morphFrames = model.morphFrames;
    result->morphComponents = model.morphComponents;
    result->morphWordsPerVertex = model.morphWordsPerVertex;
    // The morph components come along, so their position index must too, or
    // the copy would lose its morph bounds.
    result->positionMorphIndex = model.positionMorphIndex;
    result->materials = model.materials;
    result->currentVertex = model.currentVertex;
    result->allocatedVertices = model.allocatedVertices;
    result->finished = model.finished;
    return result.release();
}

// Returns 1 when the first builder has one material and a POSITION component and every later one
// has one material and components equal to the first's; each negative code marks the first failing
// test. models must not be empty.
int ModelBuilder::checkCombinable(const std::vector<ModelBuilder *> &models) {
    const ModelBuilder &first = *models.front();
    if(first.materials.size() != 1)
        return -1;
    if(first.vertexComponents.empty())
        return -2;
    const auto isPosition = [](const VertexComponent &c) { return c.name == POSITION_COMPONENT_NAME; };
    if(std::none_of(first.vertexComponents.begin(), first.vertexComponents.end(), isPosition))
        return -3;
    for(size_t i = 1; i < models.size(); i++) {
        const ModelBuilder &later = *models[i];
        if(later.materials.size() != 1)
            return -5;
        if(later.vertexComponents.size() != first.vertexComponents.size())
            return -6;
        if(later.vertexComponents != first.vertexComponents)
            return -7;
    }
    return 1;
}

// status is 0 for no builders, 1 on success, or checkCombinable's negative code; every failure
// returns nullptr. A single builder is copied without any check, and the caller owns the result.
ModelBuilder *ModelBuilder::combine(const std::vector<ModelBuilder *> &models, int &status) {
    if(models.empty()) {
        status = 0;
        return nullptr;
    }
    if(models.size() == 1) {
        status = 1;
        return copy(*models.front());
    }
    status = checkCombinable(models);
    if(status != 1)
        return nullptr;
    const ModelBuilder &first = *models.front();
    const auto position = std::find_if(first.vertexComponents.begin(), first.vertexComponents.end(),
        [](const VertexComponent &c) { return c.name == POSITION_COMPONENT_NAME; });
    // After set-up every stride is the whole vertex size, so the position's stride is the words
    // per vertex.
    const size_t vertexWordCount = position->stride;

    // Counted in 64 bits over allocated vertices, unstarted ones included; a total beyond uint32_t
    // throws length_error.
    uint64_t total = 0;
    for(const ModelBuilder *model : models)
        total += model->allocatedVertices;
    if(total > std::numeric_limits<uint32_t>::max())
        throw std::length_error("ModelBuilder::combine: too many vertices");

    std::unique_ptr<ModelBuilder> result(new ModelBuilder());
    result->copyLayoutFrom(first);
    result->componentsSetup = true;
    // The started vertices are appended builder by builder into reserved
    // space instead of a zeroed array; only the unstarted ones are zeroed.
    result->vertexWords.reserve(vertexWordCount * total);
    // A builder whose material matches the current one by id and texture name extends it; a
    // different one opens a new material at the current vertex.
    result->setMaterial(first.materials.front().textureName, first.materials.front().id);
    for(const ModelBuilder *model : models) {
        const TextureMaterial &material = model->materials.front();
        if(material.id != result->materials.back().id || material.textureName != result->materials.back().textureName)
            result->setMaterial(material.textureName, material.id);
        result->materials.back().includeBounds(material);
        // Only started vertices are copied: a builder with 10 started of 16 allocated gives 10 ×
        // stride words.
        const size_t words = vertexWordCount * model->currentVertex;
        result->vertexWords.insert(result->vertexWords.end(), model->vertexWords.begin(), model->vertexWords.begin() + words);
        result->currentVertex += model->currentVertex;
        result->materials.back().vertexCount += model->currentVertex;
    }
    // Pads with zeroed vertices up to the total, so every builder's unstarted vertices end up
    // together after all the started ones: 3 of 4 and 2 of 2 give 5 vertices then 1 zeroed.
    result->allocateVertices(static_cast<uint32_t>(total));
    result->finish();
    return result.release();
}

namespace {

// The word's bits are copied into a float, not converted.
float readFloat(const std::vector<uint32_t> &words, size_t index) {
    float value;
    std::memcpy(&value, &words[index], sizeof(value));
    return value;
}

void writeFloats(std::vector<uint32_t> &words, size_t index, const glm::vec3 &value) {
    for(int i = 0; i < 3; i++)
        std::memcpy(&words[index + i], &value[i], sizeof(float));
}

// Element k of a component holding 8- or 16-bit unsigned values or floats;
// false for any other component type.
bool readElement(const std::vector<uint32_t> &words, const ModelBuilder::VertexComponent &component, uint32_t vertex, unsigned k,
    float &value) {
    // Elements are packed from the low bits up: UNSIGNED_BYTE element 5 is bits 8 to 15 of word
    // base + 1. Normalised values are divided by their largest value, so 255 becomes 1.0.
    const size_t base = component.wordOffset + static_cast<size_t>(component.stride) * vertex;
    switch(component.componentType) {
    case DataTypes::UNSIGNED_BYTE:
        value = static_cast<float>((words[base + k / 4] >> (8 * (k % 4))) & 0xFF);
        if(component.isNormalized())
            value /= 255.0f;
        return true;
    case DataTypes::UNSIGNED_SHORT:
        value = static_cast<float>((words[base + k / 2] >> (16 * (k % 2))) & 0xFFFF);
        if(component.isNormalized())
            value /= 65535.0f;
        return true;
    case DataTypes::FLOAT:
        value = readFloat(words, base + k);
        return true;
    default:
        return false;
    }
}

// The first component with that name, or nullptr; the pointer stays valid only while components is
// not resized.
const ModelBuilder::VertexComponent *findComponent(
    const std::vector<ModelBuilder::VertexComponent> &components, const std::string &name) {
    for(const ModelBuilder::VertexComponent &component : components) {
        if(component.name == name)
            return &component;
    }
    return nullptr;
}

// Joints as 8- or 16-bit unsigned values; weights as floats or normalised 8- or 16-bit values.
bool canReadSkin(const ModelBuilder::VertexComponent &joints, const ModelBuilder::VertexComponent &weights) {
    using namespace DataTypes;
    // Any other encoding would make readElement fail and leave the blend zero.
    const bool jointsReadable = joints.componentType == UNSIGNED_BYTE || joints.componentType == UNSIGNED_SHORT;
    const bool weightsNormalised = weights.componentType == UNSIGNED_BYTE || weights.componentType == UNSIGNED_SHORT;
    return jointsReadable && (weights.componentType == FLOAT || (weightsNormalised && weights.isNormalized()));
}

}

// The blend of the vertex's joints at frame.
glm::mat4 ModelBuilder::skinMatrix(
    const VertexComponent &joints, const VertexComponent &weights, uint32_t frame, uint32_t vertex) const {
    // Joint indexes are read as floats and truncated; weights are used as stored, so four weights
    // summing to 0.5 under identical joint transforms halve the position.
    glm::mat4 matrix(0.0f);
    for(unsigned k = 0; k < 4; k++) {
        float joint = 0.0f, weight = 0.0f;
        readElement(vertexWords, joints, vertex, k, joint);
        readElement(vertexWords, weights, vertex, k, weight);
        if(weight != 0.0f)
            matrix += weight * getJointFrame(frame, static_cast<uint32_t>(joint));
    }
    return matrix;
}

// Passes frame to setBindFrame, then reads each position as three floats and moves it, and the
// normal when present, by its skin matrix at that frame. Without POSITION, JOINTS_0 and WEIGHTS_0
// in readable encodings, a material and allocated joints, nothing else changes.
void ModelBuilder::applyBindPose(uint32_t frame) {
    setBindFrame(frame);
    const VertexComponent *position = findComponent(vertexComponents, POSITION_COMPONENT_NAME);
    const VertexComponent *normal = findComponent(vertexComponents, NORMAL_COMPONENT_NAME);
    const VertexComponent *joints = findComponent(vertexComponents, JOINTS_INDEX_0_COMPONENT_NAME);
    const VertexComponent *weights = findComponent(vertexComponents, WEIGHTS_INDEX_0_COMPONENT_NAME);
    // Without joints every blend would be the zero matrix and collapse the mesh.
    if(position == nullptr || joints == nullptr || weights == nullptr || materials.empty() || jointCount == 0 ||
        this->joints.empty() || !canReadSkin(*joints, *weights))
        return;
    for(TextureMaterial &material : materials) {
        // The boxes are rebuilt from the moved positions, which can lie outside the old ones.
        material.minimum = DataTypes::Vec3Type(LARGEST_FLOAT, LARGEST_FLOAT, LARGEST_FLOAT);
        material.maximum = DataTypes::Vec3Type(-LARGEST_FLOAT, -LARGEST_FLOAT, -LARGEST_FLOAT);
        for(uint32_t vertex = material.firstVertex; vertex < material.firstVertex + material.vertexCount; vertex++) {
            const glm::mat4 matrix = skinMatrix(*joints, *weights, frame, vertex);
            const size_t at = position->wordOffset + static_cast<size_t>(position->stride) * vertex;
            const glm::vec3 moved = glm::vec3(matrix *
                glm::vec4(readFloat(vertexWords, at), readFloat(vertexWords, at + 1), readFloat(vertexWords, at + 2), 1.0f));
            writeFloats(vertexWords, at, moved);
            material.includePosition(DataTypes::Vec3Type(moved.x, moved.y, moved.z));
            if(normal == nullptr)
                continue;
            const size_t nat = normal->wordOffset + static_cast<size_t>(normal->stride) * vertex;
            // Normals take w = 0, so joint translations do not move them; they are not
            // renormalised afterwards.
            writeFloats(vertexWords, nat,
                glm::vec3(matrix *
                    glm::vec4(
                        readFloat(vertexWords, nat), readFloat(vertexWords, nat + 1), readFloat(vertexWords, nat + 2), 0.0f)));
        }
    }
}

// Hands the whole builder to GltfWriter::write and returns its result.
bool ModelBuilder::write(const std::string &path, const std::string &name) const {
    return GltfWriter::write(*this, path, name);
}

}
