#ifndef TESTS_SUPPORT_SAMPLE_MISSION_H
#define TESTS_SUPPORT_SAMPLE_MISSION_H

#include "tests/support/mission/ByteWriter.h"

namespace Support {

// The built-in sample mission file: a small file with at least one record of
// every resource type the toolkit knows, plus music, filler and an
// unregistered type, so that an export shows every kind of output.
Bytes makeSampleMission(Utilities::Buffer::Endian endian);

class MissionFileBuilder;

// Pieces of the sample, for tests that need valid resources of a type.
// A 256 x 256 palette texture payload ("Cbmp").
Bytes samplePaletteTexture(const MissionFileBuilder &file);
// Two pyramid models ("Cobj", ids 30 and 31) whose faces use texture numbers 0 and 1.
void addSampleModels(MissionFileBuilder &file);
// The same pyramid without bones or morph frames ("Cobj", id 32). On all three
// pyramids the side facing -z is reflective.
void addSampleRigidModel(MissionFileBuilder &file);
// One terrain section ("Ctil", id 40) using texture slots 0 and 1.
void addSampleTerrainSection(MissionFileBuilder &file);
// A 2 x 2 map tile grid ("Cptc", id 41) with cells 4, 4, 0, 4: the first
// section in every cell but (0, 1).
void addSampleMapTileGrid(MissionFileBuilder &file);

}

#endif // TESTS_SUPPORT_SAMPLE_MISSION_H
