#ifndef DATA_MISSION_NET_RESOURCE_H
#define DATA_MISSION_NET_RESOURCE_H

#include "Resource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;

// A navigation node map ("Cnet"): points with two coordinates, each linked
// to up to three others. Exported as JSON, or as Wavefront OBJ with "--NET_EXPORT_OBJ".
class NetResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    // Export switch: Wavefront OBJ instead of JSON.
    static constexpr const char *OBJ_SWITCH = "--NET_EXPORT_OBJ";
    static const uint32_t IDENTIFIER_TAG;
    // A link of this value leads nowhere.
    static constexpr uint32_t NO_LINK = 1023;

    // One point; its index in the list is its node number.
    struct Node {
        // Link 0 in bits 22 to 31, link 1 in bits 12 to 21, link 2 in bits 2 to 11.
        uint32_t links;
        uint16_t padding;
        // Coordinates with 8 fraction bits, signed.
        uint16_t x;
        uint16_t y;
        uint16_t spawn;

        uint32_t getLink(unsigned int number) const { return (links >> (22 - 10 * number)) & 0x3FF; }
        // The links that lead somewhere, in link order.
        std::vector<uint32_t> getValidLinks() const;
    };

    NetResource();
    NetResource(const NetResource &other) = default;
    ~NetResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False for a payload under 28 bytes or without the "tNOD" mark; throws
    // BufferOutOfBounds when the data ends before the counted nodes.
    bool parse(const ParseSettings &settings) override;
    Resource *duplicate() const override;
    // Writes path + ".json", or path + ".obj" with "--NET_EXPORT_OBJ"; 1 when
    // written, 0 when dry or when the file could not be written whole (named
    // on standard error).
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH and OBJ_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True: write always makes its JSON or OBJ file.
    bool hasExportFiles() const override;

    const std::vector<Node> &getNodes() const { return nodes; }

    // The node maps filed under "Cnet" (not owning); a map kept raw gives a null entry.
    static std::vector<NetResource *> getVector(IFF &mission);
    static std::vector<const NetResource *> getVector(const IFF &mission);

private:
    void noteShortPayload(const Utilities::Buffer &data, Utilities::Buffer::Endian endian);
    Node parseNode(Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian) const;
    int writeObj(const std::string &path) const;
    int writeJson(const std::string &path) const;

    std::vector<Node> nodes;
};

}

#endif // DATA_MISSION_NET_RESOURCE_H
