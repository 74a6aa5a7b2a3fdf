#ifndef DATA_MISSION_ACT_HASH_H
#define DATA_MISSION_ACT_HASH_H

#include <cstdint>

namespace Data::Mission {

class ACTResource;

namespace ACT {

// The actor type table: one slot per actor type number, holding the
// prototype of the kind that decodes that type.
class Hash {
public:
    // The prototype for a type number, or null when no kind decodes it.
    static const ACTResource *getPrototype(uint8_t type);
};

}

}

#endif // DATA_MISSION_ACT_HASH_H
