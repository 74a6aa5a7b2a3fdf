#ifndef DATA_MISSION_DCS_RESOURCE_H
#define DATA_MISSION_DCS_RESOURCE_H

#include "Resource.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;

// An element list ("Cdcs"): a counted list of small records that nothing
// interprets yet. It is decoded and kept; it has no decoded export.
class DCSResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    static const uint32_t IDENTIFIER_TAG;

    // Bytes 0 to 4 and 7 of a stored eight-byte record.
    using Element = std::array<uint8_t, 6>;

    DCSResource();
    ~DCSResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False for a payload under 20 bytes, without the "Cdcs" mark or shorter than its count says.
    bool parse(const ParseSettings &settings) override;
    // A new list with the same elements and a fresh resource part (no buffers, no numbers).
    Resource *duplicate() const override;
    // Writes nothing; 0.
    int write(const char *path, const std::vector<std::string> &arguments) const override;

    const std::vector<Element> &getElements() const { return elements; }

    // The element lists filed under "Cdcs" (not owning); a list kept raw gives a null entry.
    static std::vector<DCSResource *> getVector(IFF &mission);
    static std::vector<const DCSResource *> getVector(const IFF &mission);

private:
    void noteShortPayload(const Utilities::Buffer &data, Utilities::Buffer::Endian endian);
    Element parseRecord(Utilities::Buffer::Reader &reader) const;

    std::vector<Element> elements;
};

}

#endif // DATA_MISSION_DCS_RESOURCE_H
