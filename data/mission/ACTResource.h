#ifndef DATA_MISSION_ACT_RESOURCE_H
#define DATA_MISSION_ACT_RESOURCE_H

#include "Resource.h"

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;

// One object placed in a mission ("Cact" and "Csac" chunks): its actor ID, a
// payload laid out by its actor type, the list of resources it refers to and
// an optional block of four values. Only its kinds in ACT/ exist as objects.
class ACTResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    // Every actor is filed under "Cact", also those read from "Csac" chunks.
    static const uint32_t IDENTIFIER_TAG;

    // One reference to another resource of the mission.
    struct RSLEntry {
        uint32_t tag;
        uint32_t index;
    };

    ACTResource();
    ACTResource(const ACTResource &other) = default;
    ~ACTResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // The resource file name, with "_sac" added when the actor has a SAC block.
    std::string getFullName(unsigned int index) const override;
    // Decodes the chunks; true only when a "tSAC" chunk was read. Throws
    // BufferOutOfBounds when a chunk runs past the data.
    bool parse(const ParseSettings &settings) override;
    // A Prop when the type table knows the type number at data offset 12, an Unknown otherwise.
    Resource *genResourceByType(const Utilities::Buffer &header, const Utilities::Buffer &data) const override;
    // Writes path + ".json"; 0 when written, 1 when dry or when the file could
    // not be written whole (named on standard error).
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True: write always makes its JSON file.
    bool hasExportFiles() const override;

    // The actor as a JSON document.
    virtual Json::Value makeJson() const;
    // Takes the type payload; true when the kind accepted it. May throw BufferOutOfBounds.
    virtual bool readACTType(uint8_t type, Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian) = 0;
    virtual uint8_t getTypeID() const = 0;
    virtual size_t getSize() const = 0;
    // Whether the resource reference list fits this kind.
    virtual bool checkRSL() const = 0;

    uint32_t getActorID() const { return actorID; }
    const std::vector<RSLEntry> &getRSL() const { return rsl; }
    bool hasSACBlock() const { return hasSAC; }
    const std::array<uint16_t, 4> &getSACValues() const { return sacValues; }

    // The actors filed under "Cact" (not owning); an actor kept raw gives a null entry.
    static std::vector<ACTResource *> getVector(IFF &mission);
    static std::vector<const ACTResource *> getVector(const IFF &mission);

private:
    bool parseACTChunk(Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian);
    bool parseRSLChunk(Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian);
    bool parseSACChunk(Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian);

    uint32_t actorID;
    std::vector<RSLEntry> rsl;
    bool hasSAC;
    std::array<uint16_t, 4> sacValues;
};

}

#endif // DATA_MISSION_ACT_RESOURCE_H
