#include "utilities/GltfWriter.h"

#include "utilities/Writing/FileWriter.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <utility>

namespace Utilities {

namespace {

constexpr uint32_t ARRAY_BUFFER = 34962;
constexpr uint32_t NEAREST = 9728;
constexpr uint32_t REPEAT = 10497;

// Keys name string literals or the model's own component names, which all
// outlive the document: held as they are, they are not copied for each value.
Json::StaticString key(const char *name) {
    return Json::StaticString(name);
}

// The accessor type names, made once and held by every accessor as they are.
Json::StaticString typeName(uint32_t type) {
    static const std::array<std::string, DataTypes::MAT4 + 1> names = [] {
        std::array<std::string, DataTypes::MAT4 + 1> made;
        for(uint32_t t = 0; t < made.size(); t++)
            made[t] = DataTypes::typeToText(static_cast<DataTypes::Type>(t));
        return made;
    }();
    return Json::StaticString(names[type < names.size() ? type : 0].c_str());
}

Json::Value jsonIndex(uint64_t value) {
    return Json::Value(static_cast<Json::UInt64>(value));
}

Json::Value jsonFloats(const float *values, size_t count) {
    Json::Value array(Json::arrayValue);
    for(size_t i = 0; i < count; i++)
        array.append(static_cast<double>(values[i]));
    return array;
}

std::string fileNameOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// glTF wants unit rotations; the builder reads the zero quaternion as no rotation.
glm::quat exportedRotation(const glm::quat &rotation) {
    if(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 0.0f)
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return rotation;
}

// The component and element types an attribute is declared with in the file.
// glTF allows no 32-bit integer attribute, so those are declared over the
// same bytes as 16-bit values: the low halves of the little-endian words when
// every value fits, or both halves of each word otherwise. No value changes.
std::pair<DataTypes::ComponentType, DataTypes::Type> declaredFormat(
    const ModelBuilder::VertexComponent &component, const std::vector<uint32_t> &words, uint32_t vertexCount) {
    const bool signedInt = component.componentType == DataTypes::INT;
    if((component.componentType != DataTypes::UNSIGNED_INT && !signedInt) || component.isNormalized())
        return {component.componentType, component.type};
    if(component.type == DataTypes::VEC2)
        return {DataTypes::UNSIGNED_SHORT, DataTypes::VEC4};
    if(component.type != DataTypes::SCALAR)
        return {component.componentType, component.type};
    bool fits = true;
    for(uint32_t v = 0; v < vertexCount && fits; v++) {
        const uint32_t word = words[component.wordOffset + static_cast<size_t>(component.stride) * v];
        const int32_t value = static_cast<int32_t>(word);
        fits = signedInt ? (value >= -32768 && value <= 32767) : word <= 0xFFFF;
    }
    if(!fits)
        return {DataTypes::UNSIGNED_SHORT, DataTypes::VEC2};
    return {signedInt ? DataTypes::SHORT : DataTypes::UNSIGNED_SHORT, DataTypes::SCALAR};
}

// A vertex component's view spans from its first word in the first vertex to
// its last word in the last vertex, so that it never reaches into the next block.
uint64_t interleavedViewLength(const ModelBuilder::VertexComponent &component, uint32_t vertexCount) {
    return (static_cast<uint64_t>(vertexCount - 1) * component.stride + component.size) * 4;
}

}

bool GltfWriter::write(const ModelBuilder &model, const std::string &path, const std::string &name) {
    GltfWriter gltf(model);
    // glTF has no empty primitive and no empty mesh.
    if(!gltf.hasPrimitives())
        return false;
    gltf.addBuffer(path + ".bin");
    gltf.addScene(name);
    gltf.addPrimitives();
    gltf.addMorphAnimation();
    gltf.addSkin();
    return gltf.writeFiles(path);
}

GltfWriter::GltfWriter(const ModelBuilder &model)
    : model(model), document(std::make_unique<Json::Value>(Json::objectValue)), root(*document),
      vertexCount(model.getAllocatedVertices()), frameCount(model.getMorphComponents().empty() ? 0 : model.getNumMorphFrames()),
      jointFrames(0), skin(false), timeView(0), skinView(0), samplersWritten(0) {
    for(uint32_t m = 0; m < model.getMaterials().size(); m++) {
        if(model.getMaterials()[m].vertexCount != 0)
            primitiveMaterials.push_back(m);
    }
    if(!model.getJoints().empty())
        jointFrames = static_cast<uint32_t>(model.getJoints().front().positions.size());
    // A skin needs a mesh with joints and weights; glTF rejects it otherwise.
    bool joints = false, weights = false;
    for(const ModelBuilder::VertexComponent &component : model.getVertexComponents()) {
        joints = joints || component.name == ModelBuilder::JOINTS_INDEX_0_COMPONENT_NAME;
        weights = weights || component.name == ModelBuilder::WEIGHTS_INDEX_0_COMPONENT_NAME;
    }
    skin = model.getJointCount() > 0 && !model.getJoints().empty() && jointFrames > 0 && model.getBindFrame() < jointFrames &&
        joints && weights;
}

GltfWriter::~GltfWriter() = default;

Json::Value &GltfWriter::accessor(uint32_t index) {
    return accessors()[static_cast<Json::ArrayIndex>(index)];
}

Json::Value &GltfWriter::listOf(Json::Value *&list, const char *name) {
    if(list == nullptr)
        list = &root[key(name)];
    return *list;
}

void GltfWriter::writeBytes(const void *data, uint64_t bytes) {
    binary.append(static_cast<const char *>(data), static_cast<size_t>(bytes));
}

uint32_t GltfWriter::addView(uint64_t offset, uint64_t length, uint32_t stride, const std::string &name) {
    Json::Value view(Json::objectValue);
    view[key("buffer")] = 0;
    view[key("byteLength")] = jsonIndex(length);
    view[key("byteOffset")] = jsonIndex(offset);
    if(stride != 0) {
        view[key("byteStride")] = stride;
        view[key("target")] = ARRAY_BUFFER;
    }
    if(!name.empty())
        view[key("name")] = name;
    bufferViews().append(std::move(view));
    return bufferViews().size() - 1;
}

// Block 1 is the vertex words; block 2 the morph frames, one after the other.
void GltfWriter::writeVertexBlocks() {
    for(const ModelBuilder::VertexComponent &component : model.getVertexComponents())
        addView(component.wordOffset * 4, interleavedViewLength(component, vertexCount), component.stride * 4, component.name);
    writeBytes(model.getVertexWords().data(), model.getVertexWords().size() * 4);
    if(frameCount == 0)
        return;
    // Every morph view is one whole frame long. A component that does not
    // start a vertex reaches past its frame by its word offset, into the
    // next frame or, after the last frame, into the key times, which are
    // always written when there are frames.
    const uint64_t frameBytes = static_cast<uint64_t>(model.getMorphWordsPerVertex()) * vertexCount * 4;
    for(const ModelBuilder::VertexComponent &component : model.getMorphComponents()) {
        for(uint32_t f = 0; f < frameCount; f++)
            addView(binary.size() + f * frameBytes + component.wordOffset * 4, frameBytes, component.stride * 4,
                "MORPH_" + component.name);
    }
    for(const std::vector<uint32_t> &frame : model.getMorphFrames())
        writeBytes(frame.data(), frame.size() * 4);
}

// Blocks 3 and 4: key times 0 to F + 1, and per key the weights of the F
// targets: none at the ends, only target j at time j + 1.
void GltfWriter::writeMorphTimes() {
    std::vector<float> times(frameCount + 2);
    for(uint32_t t = 0; t < times.size(); t++)
        times[t] = static_cast<float>(t);
    timeView = addBlockView(times.size() * 4, "");
    writeFloats(times);
    // Written key by key: the block grows with the square of the frame count.
    addBlockView(static_cast<uint64_t>(frameCount) * (frameCount + 2) * 4, "");
    std::vector<float> weights(frameCount, 0.0f);
    for(uint32_t key = 0; key < frameCount + 2; key++) {
        std::fill(weights.begin(), weights.end(), 0.0f);
        if(key >= 1 && key <= frameCount)
            weights[key - 1] = 1.0f;
        writeFloats(weights);
    }
}

// Blocks 5 to 7: inverse bind matrices, key times 0 to K - 1, and per joint
// its K translations followed by its K rotations (x, y, z, w).
void GltfWriter::writeSkinBlocks() {
    const std::vector<ModelBuilder::Joint> &joints = model.getJoints();
    std::vector<float> matrices;
    for(uint32_t i = 0; i < joints.size(); i++) {
        glm::mat4 inverse = glm::inverse(model.getJointFrame(model.getBindFrame(), i));
        // Joint transforms are affine; keep the inverse's last row exact.
        inverse[0][3] = inverse[1][3] = inverse[2][3] = 0.0f;
        inverse[3][3] = 1.0f;
        matrices.insert(matrices.end(), glm::value_ptr(inverse), glm::value_ptr(inverse) + 16);
    }
    skinView = addBlockView(matrices.size() * 4, "inverse " + std::to_string(joints.size()));
    writeFloats(matrices);
    std::vector<float> times(jointFrames);
    for(uint32_t t = 0; t < jointFrames; t++)
        times[t] = static_cast<float>(t);
    addBlockView(times.size() * 4, "time");
    writeFloats(times);
    for(const ModelBuilder::Joint &joint : joints) {
        std::vector<float> positions, rotations;
        for(uint32_t t = 0; t < jointFrames; t++) {
            const glm::vec3 &p = joint.positions.at(t);
            const glm::quat q = exportedRotation(joint.rotations.at(t));
            positions.insert(positions.end(), {p.x, p.y, p.z});
            rotations.insert(rotations.end(), {q.x, q.y, q.z, q.w});
        }
        addBlockView(positions.size() * 4, "");
        writeFloats(positions);
        addBlockView(rotations.size() * 4, "");
        writeFloats(rotations);
    }
}

// The blocks are gathered in memory, to be written in one go with the document.
void GltfWriter::addBuffer(const std::string &path) {
    writeVertexBlocks();
    if(frameCount > 0)
        writeMorphTimes();
    if(skin)
        writeSkinBlocks();
    root[key("buffers")][0][key("uri")] = fileNameOf(path);
    root[key("buffers")][0][key("byteLength")] = jsonIndex(binary.size());
}

void GltfWriter::addScene(const std::string &name) {
    root[key("asset")][key("version")] = Json::StaticString("2.0");
    root[key("scenes")][0][key("nodes")].append(0);
    root[key("nodes")][0][key("mesh")] = 0;
    if(!name.empty()) {
        root[key("scenes")][0][key("name")] = name;
        root[key("nodes")][0][key("name")] = name;
    }
    Json::Value &sampler = root[key("samplers")][0];
    sampler[key("magFilter")] = NEAREST;
    sampler[key("minFilter")] = NEAREST;
    sampler[key("wrapS")] = REPEAT;
    sampler[key("wrapT")] = REPEAT;
}

uint32_t GltfWriter::addAccessor(uint32_t view, uint64_t byteOffset, uint32_t componentType, uint64_t count, uint32_t type) {
    Json::Value value(Json::objectValue);
    value[key("bufferView")] = view;
    value[key("byteOffset")] = jsonIndex(byteOffset);
    value[key("componentType")] = componentType;
    value[key("count")] = jsonIndex(count);
    value[key("type")] = typeName(type);
    accessors().append(std::move(value));
    return accessors().size() - 1;
}

// Images, textures and materials are numbered densely, one of each per
// textured primitive, so that untextured primitives leave no gaps.
void GltfWriter::addTexturedMaterial(Json::Value &primitive, const std::string &textureName) {
    const Json::UInt index = root[key("materials")].size();
    root[key("images")][index][key("uri")] = textureName;
    root[key("textures")][index][key("source")] = index;
    root[key("textures")][index][key("sampler")] = 0;
    Json::Value &material = root[key("materials")][index];
    material[key("doubleSided")] = true;
    material[key("pbrMetallicRoughness")][key("baseColorTexture")][key("index")] = index;
    material[key("pbrMetallicRoughness")][key("metallicFactor")] = 0.125;
    material[key("pbrMetallicRoughness")][key("roughnessFactor")] = 0.8125;
    primitive[key("material")] = index;
}

void GltfWriter::addAttributes(Json::Value &primitive, const ModelBuilder::TextureMaterial &material) {
    const std::vector<ModelBuilder::VertexComponent> &components = model.getVertexComponents();
    for(uint32_t c = 0; c < components.size(); c++) {
        const ModelBuilder::VertexComponent &component = components[c];
        const auto format = declaredFormat(component, model.getVertexWords(), vertexCount);
        const uint32_t a = addAccessor(c, static_cast<uint64_t>(material.firstVertex) * component.stride * 4, format.first,
            material.vertexCount, format.second);
        primitive[key("attributes")][key(component.name.c_str())] = a;
        if(component.isPosition()) {
            material.minimum.writeJSON(accessor(a)[key("min")]);
            material.maximum.writeJSON(accessor(a)[key("max")]);
        }
        if(format.first != DataTypes::FLOAT)
            accessor(a)[key("normalized")] = component.isNormalized();
    }
}

void GltfWriter::addTargets(Json::Value &primitive, const ModelBuilder::TextureMaterial &material) {
    const std::vector<ModelBuilder::VertexComponent> &components = model.getMorphComponents();
    const uint32_t firstView = static_cast<uint32_t>(model.getVertexComponents().size());
    for(uint32_t k = 0; k < components.size() && frameCount > 0; k++) {
        const ModelBuilder::VertexComponent &component = components[k];
        for(uint32_t f = 0; f < frameCount; f++) {
            const uint32_t a =
                addAccessor(firstView + k * frameCount + f, static_cast<uint64_t>(material.firstVertex) * component.stride * 4,
                    component.componentType, material.vertexCount, component.type);
            primitive[key("targets")][f][key(component.name.c_str())] = a;
            if(k == model.getPositionMorphIndex()) {
                material.morphBounds.at(f).first.writeJSON(accessor(a)[key("min")]);
                material.morphBounds.at(f).second.writeJSON(accessor(a)[key("max")]);
            }
            if(component.componentType != DataTypes::FLOAT)
                accessor(a)[key("normalized")] = component.isNormalized();
        }
    }
}

void GltfWriter::addPrimitives() {
    for(uint32_t m : primitiveMaterials) {
        const ModelBuilder::TextureMaterial &material = model.getMaterials()[m];
        Json::Value primitive(Json::objectValue);
        if(model.getPrimitiveMode() != ModelBuilder::PRIMITIVE_MODE_TRIANGLES)
            primitive[key("mode")] = model.getPrimitiveMode();
        if(!material.textureName.empty())
            addTexturedMaterial(primitive, material.textureName);
        addAttributes(primitive, material);
        addTargets(primitive, material);
        root[key("meshes")][0][key("primitives")].append(std::move(primitive));
    }
}

// The weights show the base shape at time 0, frame j at time j + 1 and the
// base shape again at time F + 1.
void GltfWriter::addMorphAnimation() {
    if(frameCount == 0)
        return;
    const uint32_t times = addAccessor(timeView, 0, DataTypes::FLOAT, frameCount + 2, DataTypes::SCALAR);
    accessor(times)[key("min")].append(0.0);
    accessor(times)[key("max")].append(static_cast<double>(frameCount + 1));
    const uint32_t weights =
        addAccessor(timeView + 1, 0, DataTypes::FLOAT, static_cast<uint64_t>(frameCount + 2) * frameCount, DataTypes::SCALAR);
    Json::Value &animation = root[key("animations")][0];
    animation[key("samplers")][0][key("input")] = times;
    animation[key("samplers")][0][key("interpolation")] = Json::StaticString("LINEAR");
    animation[key("samplers")][0][key("output")] = weights;
    animation[key("channels")][0][key("sampler")] = 0;
    animation[key("channels")][0][key("target")][key("node")] = 0;
    animation[key("channels")][0][key("target")][key("path")] = Json::StaticString("weights");
    samplersWritten = 1;
}

// Node 1 is the skeleton root; joint i is node i + 2. Every root joint hangs
// from node 1, so that node 1 is the common root the skin names.
void GltfWriter::addJointNodes() {
    const std::vector<ModelBuilder::Joint> &joints = model.getJoints();
    const uint32_t bind = model.getBindFrame();
    Json::Value &nodes = root[key("nodes")];
    nodes[1][key("children")] = Json::Value(Json::arrayValue);
    for(uint32_t i = 0; i < joints.size(); i++) {
        Json::Value &node = nodes[i + 2];
        const glm::vec3 &p = joints[i].positions.at(bind);
        const glm::quat q = exportedRotation(joints[i].rotations.at(bind));
        node[key("translation")] = jsonFloats(&p.x, 3);
        const float rotation[4] = {q.x, q.y, q.z, q.w};
        node[key("rotation")] = jsonFloats(rotation, 4);
        root[key("skins")][0][key("joints")].append(i + 2);
    }
    for(uint32_t i = 0; i < joints.size(); i++) {
        const uint32_t parentNode = joints[i].parent == nullptr ? 1 : joints[i].parentIndex + 2;
        nodes[parentNode][key("children")].append(i + 2);
    }
}

void GltfWriter::addJointAnimation(uint32_t timeAccessor, uint32_t firstJointAccessor) {
    Json::Value &animation = root[key("animations")][0];
    const char *paths[2] = {"translation", "rotation"};
    for(uint32_t i = 0; i < model.getJoints().size(); i++) {
        for(uint32_t part = 0; part < 2; part++) {
            const Json::ArrayIndex s = samplersWritten + 2 * i + part;
            animation[key("samplers")][s][key("input")] = timeAccessor;
            animation[key("samplers")][s][key("interpolation")] = Json::StaticString("LINEAR");
            animation[key("samplers")][s][key("output")] = firstJointAccessor + 2 * i + part;
            animation[key("channels")][s][key("sampler")] = s;
            animation[key("channels")][s][key("target")][key("node")] = i + 2;
            animation[key("channels")][s][key("target")][key("path")] = Json::StaticString(paths[part]);
        }
    }
}

void GltfWriter::addSkin() {
    if(!skin)
        return;
    const std::vector<ModelBuilder::Joint> &joints = model.getJoints();
    const uint32_t matrices = addAccessor(skinView, 0, DataTypes::FLOAT, static_cast<uint32_t>(joints.size()), DataTypes::MAT4);
    const uint32_t times = addAccessor(skinView + 1, 0, DataTypes::FLOAT, jointFrames, DataTypes::SCALAR);
    accessor(times)[key("min")].append(0.0);
    accessor(times)[key("max")].append(static_cast<double>(jointFrames - 1));
    for(uint32_t i = 0; i < joints.size(); i++) {
        addAccessor(
            skinView + 2 + 2 * i, 0, DataTypes::FLOAT, static_cast<uint32_t>(joints[i].positions.size()), DataTypes::VEC3);
        addAccessor(
            skinView + 3 + 2 * i, 0, DataTypes::FLOAT, static_cast<uint32_t>(joints[i].rotations.size()), DataTypes::VEC4);
    }
    addJointNodes();
    root[key("scenes")][0][key("nodes")].append(1);
    root[key("skins")][0][key("inverseBindMatrices")] = matrices;
    root[key("skins")][0][key("skeleton")] = 1;
    root[key("nodes")][0][key("skin")] = 0;
    addJointAnimation(times, times + 1);
}

// The document names the buffer's bytes: the two files go into place
// together, so that neither is left beside an earlier file of the other.
bool GltfWriter::writeFiles(const std::string &path) const {
    // The writer sends the document in many small pieces; a string stream
    // takes them more cheaply than a file stream, and the file gets one write.
    std::ostringstream text;
    text << root;
    const std::string document = text.str();
    return Writing::FileWriter::writeTogether(
        {{path + ".bin", binary.data(), binary.size()}, {path + ".gltf", document.data(), document.size()}});
}

}
