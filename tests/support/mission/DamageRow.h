#ifndef TESTS_SUPPORT_DAMAGE_ROW_H
#define TESTS_SUPPORT_DAMAGE_ROW_H

#include "data/mission/Resource.h"
#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/ByteWriter.h"
#include "utilities/Buffer.h"

#include <ostream>

namespace Support {

// One row of a decoder's table of damaged and whole payloads, run in both
// byte orders: the payload made in a byte order, what parse returns, a
// phrase of the damage note ("" for a payload that is whole) and, where the
// table asks, whether the decoded export makes files.
struct DamageRow {
    const char *name;
    Bytes (*make)(Utilities::Buffer::Endian);
    bool parsed;
    const char *damage;
    bool exports = false;
};

inline void PrintTo(const DamageRow &row, std::ostream *out) {
    *out << row.name;
}

// Gives resource payload as its data and parses it as the container would
// for a file of this byte order; what parse returns.
inline bool parsePayload(Data::Mission::Resource &resource, const Bytes &payload, Utilities::Buffer::Endian endian) {
    const Utilities::Buffer buffer(payload.data(), payload.size());
    resource.setMemory(nullptr, &buffer);
    return resource.parse(settingsFor(endian));
}

}

#endif // TESTS_SUPPORT_DAMAGE_ROW_H
