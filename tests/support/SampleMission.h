#ifndef TESTS_SUPPORT_SAMPLE_MISSION_H
#define TESTS_SUPPORT_SAMPLE_MISSION_H

#include "ByteWriter.h"

namespace Support {

// The built-in sample mission file: a small file with at least one record of
// every resource type the toolkit knows, plus music, filler and an
// unregistered type, so that an export shows every kind of output.
Bytes makeSampleMission(Utilities::Buffer::Endian endian);

}

#endif // TESTS_SUPPORT_SAMPLE_MISSION_H
