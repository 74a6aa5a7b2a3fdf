#ifndef DATA_MISSION_UNK_RESOURCE_H
#define DATA_MISSION_UNK_RESOURCE_H

#include "Resource.h"

namespace Data::Mission {

// A resource whose chunk type has no decoder: it keeps its payload for the
// raw export and decodes nothing.
class UnkResource : public Resource {
public:
    UnkResource(uint32_t tag, const std::string &extension);
    ~UnkResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // Decodes nothing; always false.
    bool parse(const ParseSettings &settings) override;
    // A new generic resource with the same tag and extension and no buffers.
    Resource *duplicate() const override;

private:
    std::string extension;
    uint32_t tag;
};

}

#endif // DATA_MISSION_UNK_RESOURCE_H
