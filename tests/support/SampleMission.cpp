#include "SampleMission.h"

#include "MissionFileBuilder.h"
#include "data/mission/TagID.h"

namespace Support {

using Data::Mission::tagID;

namespace {

// Recognisable payload bytes: start, start + step, ...
Bytes counting(size_t count, uint8_t start, uint8_t step) {
    Bytes bytes(count);
    for(size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(start + step * i);
    return bytes;
}

void addGenericResources(MissionFileBuilder &file) {
    file.resource(tagID("Cshd"), 1, counting(40, 1, 3), MissionFileBuilder::defaultResourceHeader(), 24);
    file.resource(tagID("Csfx"), 2, counting(12, 200, 1));
    file.bareFill();
    file.resource(tagID("Ctos"), 3, counting(16, 0, 7));
    file.resource(tagID("RPNS"), 4, counting(8, 9, 9));
    file.resource(tagID("Cctr"), 5, counting(20, 50, 2));
    // A type the toolkit has no entry for is kept under its own tag.
    file.resource(tagID("Czzz"), 6, counting(6, 70, 1));
}

// Images: textures, palette videos, particle sprites.

// Fonts, sounds and music.

// Actors, navigation node maps, element lists.

// 3D models.

const int16_t PYRAMID_CORNERS[5][3] = {{-256, 0, -256}, {256, 0, -256}, {256, 0, 256}, {-256, 0, 256}, {0, 384, 0}};

// A "Cobj" payload: a square pyramid of five vertices, its base a quad and
// its sides triangles, with two texture records on texture numbers 0 and 1.
// The caller adds the chunks that make it boned or morphing.
ByteWriter pyramidModel(const MissionFileBuilder &file, uint16_t frames) {
    ByteWriter model = file.payload();
    model.chunk(tagID("4DGI"), file.payload().u32(0).u16(frames).u8(0x10).u8(0x10).zeros(44).take());
    ByteWriter textures = file.payload();
    textures.u32(1);
    for(uint32_t record = 0; record < 2; record++)
        textures.u32(0).bytes({0, 0, 255, 0, 255, 255, 0, 255}).u32(record);
    model.chunk(tagID("3DTL"), textures.take());
    ByteWriter faces = file.payload();
    faces.u32(1).u32(5);
    faces.u8(4).u8(0).u16(0x00).bytes({0, 1, 2, 3}).bytes({0, 0, 0, 0});
    const uint8_t sides[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for(int side = 0; side < 4; side++)
        faces.u8(3).u8(side == 0 ? 0x80 : 0).u16(0x10).bytes({sides[side][1], sides[side][0], 4, 0})
            .bytes({uint8_t(side + 1), uint8_t(side + 1), uint8_t(side + 1), 0});
    model.chunk(tagID("3DQL"), faces.take());
    ByteWriter positions = file.payload();
    positions.u32(0).u32(5);
    for(const auto &corner : PYRAMID_CORNERS)
        positions.i16(corner[0]).i16(corner[1]).i16(corner[2]).i16(0);
    model.chunk(tagID("4DVL"), positions.take());
    const int16_t normals[5][3] = {{0, -64, 0}, {0, 32, -64}, {64, 32, 0}, {0, 32, 64}, {-64, 32, 0}};
    ByteWriter normalChunk = file.payload();
    normalChunk.u32(0).u32(5);
    for(const auto &normal : normals)
        normalChunk.i16(normal[0]).i16(normal[1]).i16(normal[2]).i16(0);
    model.chunk(tagID("4DNL"), normalChunk.take());
    return model;
}

// Bounding boxes: one per frame.
Bytes boxChunk(const MissionFileBuilder &file, uint32_t frames) {
    ByteWriter boxes = file.payload();
    boxes.u32(1).u32(frames);
    for(uint32_t frame = 0; frame < frames; frame++)
        boxes.i16(0).i16(192).i16(0).u16(256).u16(192).u16(256).u16(0).u16(0);
    return boxes.take();
}

void addModels(MissionFileBuilder &file) {
    // Boned: the base rides a constant root bone, the apex a child bone
    // that turns about y through eight frames of the animation value table.
    const uint32_t frames = 8;
    ByteWriter boned = pyramidModel(file, frames);
    boned.chunk(tagID("3DHY"), file.payload().u32(1)
        .u8(1).u8(0).u8(4).u8(0).u8(4).u16(0).u8(0x3F).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0)
        .u8(2).u8(4).u8(1).u8(4).u8(1).u16(0).u8(0x3D).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).take());
    ByteWriter table = file.payload();
    table.u32(1);
    for(uint32_t frame = 0; frame < frames; frame++)
        table.u16(static_cast<uint16_t>(frame * 512));
    boned.chunk(tagID("3DMI"), table.take());
    boned.chunk(tagID("3DBB"), boxChunk(file, frames));
    file.resource(tagID("Cobj"), 30, boned.take());

    // Morphing: two more frames that raise the apex.
    ByteWriter morphing = pyramidModel(file, 3);
    for(int16_t apex : {512, 640}) {
        ByteWriter positions = file.payload();
        positions.u32(0).u32(5);
        for(int corner = 0; corner < 4; corner++)
            positions.i16(PYRAMID_CORNERS[corner][0]).i16(0).i16(PYRAMID_CORNERS[corner][2]).i16(0);
        positions.i16(0).i16(apex).i16(0).i16(0);
        morphing.chunk(tagID("4DVL"), positions.take());
    }
    morphing.chunk(tagID("3DBB"), boxChunk(file, 3));
    file.resource(tagID("Cobj"), 31, morphing.take());
}

// Terrain sections and the map tile grid.

}

Bytes makeSampleMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addGenericResources(file);
    // Images: textures, palette videos, particle sprites.

    // Fonts, sounds and music.

    // Actors, navigation node maps, element lists.

    // 3D models.
    addModels(file);

    // Terrain sections and the map tile grid.

    file.music(counting(64, 128, 5));
    file.swvr(counting(8, 0, 1));
    file.music(counting(32, 3, 11));
    file.fill(32);
    return file.bytes();
}

}
