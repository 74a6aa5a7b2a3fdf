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

    // Terrain sections and the map tile grid.

    file.music(counting(64, 128, 5));
    file.swvr(counting(8, 0, 1));
    file.music(counting(32, 3, 11));
    file.fill(32);
    return file.bytes();
}

}
