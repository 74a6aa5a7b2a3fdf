#ifndef DATA_MISSION_TAG_ID_H
#define DATA_MISSION_TAG_ID_H

#include <cstdint>

namespace Data::Mission {

// A chunk type tag from its four characters, the first in the most
// significant byte: tagID("CTRL") is 0x4354524c.
constexpr uint32_t tagID(const char (&text)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
        (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
        (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

}

#endif // DATA_MISSION_TAG_ID_H
