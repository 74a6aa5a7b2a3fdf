#ifndef DATA_MISSION_OBJ_RESOURCE_H
#define DATA_MISSION_OBJ_RESOURCE_H

#include "ModelResource.h"
#include "TagID.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class BMPResource;
class IFF;

// A 3D model ("Cobj"): base vertex positions and normals, morph frames,
// faces with their texture records, and a bone hierarchy animated through a
// table of values. The container gives it its texture references after loading.
class ObjResource : public ModelResource {
public:
    static const std::string FILE_EXTENSION;
    static constexpr uint32_t IDENTIFIER_TAG = tagID("Cobj");

    // Three signed 16-bit values: a position (fixed point, 8 fraction bits) or a normal.
    using Vertex = std::array<int16_t, 3>;

    // The texture and corner coordinates a face takes; the texture resource
    // with id textureNumber + 1 holds the image.
    struct TextureQuad {
        uint32_t textureNumber = 0;
        // u0, v0, u1, v1, u2, v2, u3, v3; 0 to 255 spans the texture.
        std::array<uint8_t, 8> coords = {};
        uint8_t u(unsigned corner) const { return coords[2 * corner]; }
        uint8_t v(unsigned corner) const { return coords[2 * corner + 1]; }
    };
    struct FaceTriangle {
        uint8_t quadHalf = 0; // 0 for a triangle of the file; 0 or 1 for the halves of a quad
        bool reflective = false;
        uint32_t textureQuad = 0;
        std::array<uint32_t, 3> vertices = {};
        std::array<uint32_t, 3> normals = {};
    };
    struct FaceQuad {
        bool reflective = false;
        uint32_t textureQuad = 0;
        std::array<uint32_t, 4> vertices = {};
        std::array<uint32_t, 4> normals = {};
    };
    // One bone. A component whose constant flag is clear holds a signed
    // offset into the animation value table instead of its value.
    struct Bone {
        uint32_t depth = 0; // 1 for a root
        uint32_t normalStart = 0;
        uint32_t normalCount = 0;
        uint32_t vertexStart = 0;
        uint32_t vertexCount = 0;
        std::array<int16_t, 3> position = {};
        std::array<int16_t, 3> rotation = {};
        std::array<bool, 3> positionConstant = {};
        std::array<bool, 3> rotationConstant = {};
        uint8_t unknownTopBits = 0; // bits 7 and 6 of the flags, unused
    };
    struct BoundingBox3D {
        std::array<int16_t, 3> values = {};
        std::array<uint16_t, 5> unknowns = {};
    };
    // A texture the model uses: its resource id and the file name its image is exported as.
    struct TextureReference {
        uint32_t resourceID = 0;
        std::string name;
    };

    ObjResource();
    ObjResource(const ObjResource &other);
    ~ObjResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False without data or when the payload does not start with "4DGI";
    // throws BufferOutOfBounds when a chunk or field runs past its end. Notes
    // as damage a missing "4DGI" chunk and what the records name past their
    // lists, which the model then leaves out or replaces.
    bool parse(const ParseSettings &settings) override;
    // A new, undecoded model with this one's buffers and numbers.
    Resource *duplicate() const override;
    // Writes path + ".gltf"/".bin", or path + "_empty.txt" for a model
    // without triangles; nothing with "--dry". 1 when the glTF was written.
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True: write always makes a file, the note of an empty model at least.
    bool hasExportFiles() const override;
    using ModelResource::createModel;
    // A new finished builder owned by the caller, never null.
    Utilities::ModelBuilder *createModel(const std::vector<std::string> *arguments) const override;

    // Every resource filed under "Cobj" (null for one of another type), not owning.
    static std::vector<ObjResource *> getVector(IFF &container);

    // The decoded records, as read (empty until parse). Morph frames follow
    // the base set; bounding boxes run frame after frame.
    const std::vector<Vertex> &getPositions() const { return positions; }
    const std::vector<Vertex> &getNormals() const { return normals; }
    const std::vector<TextureQuad> &getTextureQuads() const { return textureQuads; }
    const std::vector<FaceTriangle> &getTriangles() const { return triangles; }
    const std::vector<FaceQuad> &getQuads() const { return quads; }
    const std::vector<Bone> &getBones() const { return bones; }
    uint32_t getMaxBoneDepth() const { return maxBoneDepth; }
    uint32_t getBoneAnimationFrameCount() const { return boneFrames; }
    const std::vector<uint16_t> &getAnimationValues() const { return animationValues; }
    const std::vector<std::vector<Vertex>> &getMorphPositionFrames() const { return morphPositions; }
    const std::vector<std::vector<Vertex>> &getMorphNormalFrames() const { return morphNormals; }
    uint32_t getBoundingBoxesPerFrame() const { return boxesPerFrame; }
    uint32_t getBoundingBoxFrames() const { return boxFrames; }
    const std::vector<BoundingBox3D> &getBoundingBoxes() const { return boxes; }
    uint32_t getInfoFrameCount() const { return infoFrameCount; }

    // The textures the faces use, in ascending id order; set by the container after loading.
    const std::vector<TextureReference> &getTextureReferences() const { return textureReferences; }
    void setTextureReferences(const std::vector<TextureReference> &references) { textureReferences = references; }
    // Adds a reference for each texture the faces use, in ascending id order,
    // named after the image file of the last of textures with that id
    // (unnamed when there is none); the container calls it once the file is loaded.
    void linkTextures(const std::vector<BMPResource *> &textures);

    // The value of component (0-2 position x-z, 3-5 rotation x-z) of bone at
    // animation frame; an index past the animation value table gives 0.
    int16_t getBoneValue(const Bone &bone, unsigned component, uint32_t frame) const;
    // Joint position and rotation of bone at animation frame.
    glm::vec3 getJointPosition(const Bone &bone, uint32_t frame) const;
    glm::quat getJointRotation(const Bone &bone, uint32_t frame) const;

private:
    class Parser;
    class Builder;

    std::vector<Vertex> positions;
    std::vector<Vertex> normals;
    std::vector<TextureQuad> textureQuads;
    std::vector<FaceTriangle> triangles;
    std::vector<FaceQuad> quads;
    std::vector<Bone> bones;
    uint32_t maxBoneDepth;
    uint32_t boneFrames;
    std::vector<uint16_t> animationValues;
    std::vector<std::vector<Vertex>> morphPositions;
    std::vector<std::vector<Vertex>> morphNormals;
    uint32_t boxesPerFrame;
    uint32_t boxFrames;
    std::vector<BoundingBox3D> boxes;
    uint32_t infoFrameCount;
    std::vector<TextureReference> textureReferences;
};

}

#endif // DATA_MISSION_OBJ_RESOURCE_H
