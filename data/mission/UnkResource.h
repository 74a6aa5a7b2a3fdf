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
    // The name kept for index by keepFullName, else the base's name.
    std::string getFullName(unsigned int index) const override;
    // Decodes nothing; always false.
    bool parse(const ParseSettings &settings) override;
    // A new generic resource with the same tag and extension and no buffers.
    Resource *duplicate() const override;

    // Makes name the file name for index, so that a resource kept raw because
    // its decoder failed is dumped under the name it had ("act_3_sac").
    void keepFullName(unsigned int index, const std::string &name);

private:
    std::string extension;
    uint32_t tag;
    bool hasKeptName = false;
    unsigned int keptIndex = 0;
    std::string keptName;
};

}

#endif // DATA_MISSION_UNK_RESOURCE_H
