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

// A palette texture: 256 colour words (stored least significant byte first
// with red in the low bits, as in textures whose indexes come last) and a
// pattern of 256 × 256 indexes.
Bytes sampleTexture(const MissionFileBuilder &file) {
    ByteWriter palette(Utilities::Buffer::LITTLE);
    palette.zeros(12);
    for(unsigned i = 0; i < 256; i++)
        palette.u16(static_cast<uint16_t>((i >> 3) | (((255 - i) >> 3) << 5) | ((i % 32) << 10)));
    Bytes indexes(256 * 256);
    for(size_t y = 0; y < 256; y++) {
        for(size_t x = 0; x < 256; x++)
            indexes[y * 256 + x] = static_cast<uint8_t>(((x / 32 + y / 32) % 2) != 0 ? x : 255 - y);
    }
    return file.payload().chunk(tagID("PLUT"), palette.take()).chunk(tagID("PDAT"), indexes).take();
}

// Two 64 × 48 frames; block k of a frame holds rows k, k + 12, k + 24, k + 36.
Bytes sampleVideo(const MissionFileBuilder &file) {
    ByteWriter video = file.payload();
    video.u32(2);
    for(unsigned i = 0; i < 256; i++)
        video.u16(static_cast<uint16_t>(((i >> 3) << 10) | ((i % 32) << 5) | ((255 - i) >> 3)));
    for(unsigned frame = 0; frame < 2; frame++) {
        for(unsigned block = 0; block < 12; block++) {
            for(unsigned segment = 0; segment < 4; segment++) {
                for(unsigned x = 0; x < 64; x++)
                    video.u8(static_cast<uint8_t>(x * 4 + (block + 12 * segment) * 5 + frame * 40));
            }
        }
    }
    return video.take();
}

// A 4-bit atlas with two particles: one sprite on page 0, two on page 1,
// each with 16 colours.
Bytes sampleParticles(const MissionFileBuilder &file) {
    ByteWriter particles = file.payload();
    particles.u32(2);
    particles.u16(1).u8(1).u8(0).u8(0).u8(0).u16(0).u8(16).u8(16).u8(0).u8(0);
    particles.u16(2).u8(2).u8(0);
    particles.u8(32).u8(0).u16(0).u8(8).u8(8).u8(1).u8(0);
    particles.u8(40).u8(8).u16(0).u8(8).u8(8).u8(1).u8(0);
    Bytes atlas(256 * 512 / 2);
    for(size_t i = 0; i < atlas.size(); i++) {
        size_t x = (2 * i) % 256, y = (2 * i) / 256;
        // The first pixel of each byte in its low nibble.
        atlas[i] = static_cast<uint8_t>(((x ^ y) & 15) | (((x + 1) ^ y) & 15) << 4);
    }
    ByteWriter palettes = file.payload();
    for(unsigned sprite = 0; sprite < 3; sprite++) {
        for(unsigned k = 0; k < 16; k++)
            palettes.u16(static_cast<uint16_t>(0x8000 | (k * 2) | ((sprite * 10) << 5) | ((31 - k * 2) << 10)));
    }
    return file.payload().chunk(tagID("PYDT"), particles.take()).chunk(tagID("PIX4"), atlas)
        .chunk(tagID("PYPL"), palettes.take()).take();
}

void addImageResources(MissionFileBuilder &file) {
    // Id 1: the first texture slot of terrain and texture number 0 of models.
    file.resource(tagID("Cbmp"), 1, sampleTexture(file));
    file.resource(tagID("canm"), 20, sampleVideo(file));
    file.resource(tagID("Cpyr"), 21, sampleParticles(file));
}

// Fonts, sounds and music.

// Actors, navigation node maps, element lists.

// 3D models.

// Terrain sections and the map tile grid.

}

Bytes makeSampleMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addGenericResources(file);
    // Images: textures, palette videos, particle sprites.
    addImageResources(file);

    // Fonts, sounds and music.

    // Actors, navigation node maps, element lists.

    // 3D models.

    // Terrain sections and the map tile grid.

    file.music(counting(64, 128, 5));
    file.swvr(counting(8, 0, 1));
    file.music(counting(32, 3, 11));
    file.fill(32);
    return file.bytes();
}

}
