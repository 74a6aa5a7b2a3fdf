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

// A Prop actor (type 96) placed at (0x1800, 0x2400) that names one model, with a SAC block.
Bytes sampleProp(const MissionFileBuilder &file) {
    return file.payload()
        .tag(tagID("tACT")).u32(44).u32(1001).u8(96).zeros(3)
        .u32(0x1800).u32(0).u32(0x2400).u16(1).u16(2).u16(3).u16(1024).bytes({0, 1, 0, 0, 0, 0, 4, 0})
        .tag(tagID("aRSL")).u32(20).u32(0).tag(tagID("Cobj")).u32(1)
        .tag(tagID("tSAC")).u32(20).u32(0).u16(5).u16(6).u16(7).u16(8)
        .take();
}

// An actor of a type without a decoder: only its type and payload size are kept.
Bytes sampleUnknownActor(const MissionFileBuilder &file) {
    return file.payload()
        .tag(tagID("tACT")).u32(28).u32(1002).u8(7).zeros(3).bytes(counting(12, 1, 1))
        .tag(tagID("aRSL")).u32(28).u32(0).tag(tagID("NULL")).u32(0).tag(tagID("Cbmp")).u32(2)
        .take();
}

// A square of four nodes, each linked to its two neighbours.
Bytes sampleNet(const MissionFileBuilder &file) {
    constexpr uint32_t NONE = 1023;
    auto links = [](uint32_t first, uint32_t second, uint32_t third) { return (first << 22) | (second << 12) | (third << 2); };
    ByteWriter out = file.payload();
    out.u16(0x744E).u16(0x4F44).zeros(10).u16(4);
    out.u32(links(1, 3, NONE)).u16(0).i16(0).i16(0).u16(0);
    out.u32(links(0, 2, NONE)).u16(0).i16(2048).i16(0).u16(1);
    out.u32(links(1, 3, NONE)).u16(0).i16(2048).i16(2048).u16(0);
    out.u32(links(2, 0, NONE)).u16(0).i16(0).i16(2048).u16(1);
    return out.take();
}

// Two eight-byte records.
Bytes sampleElementList(const MissionFileBuilder &file) {
    return file.payload().tag(tagID("Cdcs")).u32(0).u32(2).bytes(counting(16, 1, 1)).take();
}

void addActorResources(MissionFileBuilder &file) {
    file.resource(tagID("Csac"), 30, sampleProp(file));
    file.resource(tagID("Cact"), 31, sampleUnknownActor(file));
    file.resource(tagID("Cnet"), 32, sampleNet(file));
    file.resource(tagID("Cdcs"), 33, sampleElementList(file));
}

// 3D models.

// Terrain sections and the map tile grid.

}

Bytes makeSampleMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addGenericResources(file);
    // Images: textures, palette videos, particle sprites.

    // Fonts, sounds and music.

    // Actors, navigation node maps, element lists.
    addActorResources(file);

    // 3D models.

    // Terrain sections and the map tile grid.

    file.music(counting(64, 128, 5));
    file.swvr(counting(8, 0, 1));
    file.music(counting(32, 3, 11));
    file.fill(32);
    return file.bytes();
}

}
