#ifndef DATA_MISSION_ACT_PROP_H
#define DATA_MISSION_ACT_PROP_H

#include "data/mission/ACTResource.h"

namespace Data::Mission::ACT {

// Actor type 96: a placed object, a 28-byte payload and one model reference.
class Prop : public ACTResource {
public:
    static constexpr uint8_t TYPE_ID = 96;
    static constexpr size_t PAYLOAD_SIZE = 28;

    Prop();
    // A Prop with the resource and actor parts of base and a fresh payload.
    explicit Prop(const ACTResource &base);
    Prop(const Prop &other) = default;
    ~Prop() override;

    Resource *duplicate() const override;
    Json::Value makeJson() const override;
    // Reads the 28-byte payload; throws BufferOutOfBounds when it is shorter.
    bool readACTType(uint8_t type, Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian) override;
    uint8_t getTypeID() const override;
    size_t getSize() const override;
    // True when the list holds exactly one entry and it names a 3D model ("Cobj").
    bool checkRSL() const override;

private:
    uint32_t x;
    uint32_t unknownAt4;
    uint32_t y;
    uint16_t values[4];
    uint8_t bytes[8];
};

}

#endif // DATA_MISSION_ACT_PROP_H
