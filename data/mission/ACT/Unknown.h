#ifndef DATA_MISSION_ACT_UNKNOWN_H
#define DATA_MISSION_ACT_UNKNOWN_H

#include "data/mission/ACTResource.h"

namespace Data::Mission::ACT {

// An actor of a type no kind decodes: only its type number and payload size are kept.
class Unknown : public ACTResource {
public:
    Unknown();
    // An Unknown with the resource and actor parts of base and no type yet.
    explicit Unknown(const ACTResource &base);
    Unknown(const Unknown &other) = default;
    ~Unknown() override;

    Resource *duplicate() const override;
    Json::Value makeJson() const override;
    // Keeps the type and the payload size less 4; false for a payload under 4 bytes.
    bool readACTType(uint8_t type, Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian) override;
    uint8_t getTypeID() const override;
    size_t getSize() const override;
    // Any list fits an actor nothing is known of.
    bool checkRSL() const override;

private:
    uint8_t type;
    uint64_t size;
};

}

#endif // DATA_MISSION_ACT_UNKNOWN_H
