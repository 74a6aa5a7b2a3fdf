#ifndef DATA_MISSION_RESOURCE_H
#define DATA_MISSION_RESOURCE_H

#include "utilities/Buffer.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace Data::Mission {

// One resource of a mission file: its header and data payloads, where it
// stood in the file and its id. Each resource type decodes and exports itself.
class Resource {
public:
    // The export switch that asks a write for nothing at all; every type
    // whose write makes files reads it.
    static constexpr const char *DRY_SWITCH = "--dry";

    // Handed to every decode by the container.
    struct ParseSettings {
        // 3 before the first chunk was read, 0 for a big-endian file, 1 for a little-endian one.
        int32_t fileKind = 3;
        // True for a big-endian file.
        bool isOppositeEndian = false;
        // The byte order multi-byte values are read in.
        Utilities::Buffer::Endian endian = Utilities::Buffer::LITTLE;
        // How much a decoder prints: errors from 1, chunk summaries from 2, dumps and notes from 3.
        int32_t outputLevel = 0;
        std::ostream *output = &std::cout;
    };

    Resource();
    Resource(const Resource &other);
    Resource &operator=(const Resource &) = delete;
    virtual ~Resource();

    // The type's file extension without a dot.
    virtual std::string getFileExtension() const = 0;
    // The type's chunk type tag.
    virtual uint32_t getResourceTagID() const = 0;
    // The file name for an index: extension, "_" and the index ("til_3").
    virtual std::string getFullName(unsigned int index) const;
    // Reads the common 22 bytes of the header; throws BufferOutOfBounds on a shorter header.
    virtual void processHeader(const ParseSettings &settings);
    // Decodes the buffers; false when the payload is not understood.
    virtual bool parse(const ParseSettings &settings) = 0;
    // A new resource of the same type, owned by the caller.
    virtual Resource *duplicate() const = 0;
    // A new resource of the type that suits these buffers, owned by the caller.
    virtual Resource *genResourceByType(const Utilities::Buffer &header, const Utilities::Buffer &data) const;
    // Exports to files whose names start with path; the base writes nothing and returns -1.
    virtual int write(const char *path, const std::vector<std::string> &arguments) const;
    // The export switches that this type's write reads, which the container
    // gathers into its list of known switches; the base reads none.
    virtual std::vector<std::string> getExportSwitches() const;
    // Whether a decoded export of this resource, as parsed, writes at least
    // one file when no switch asks for nothing: the container names a
    // resource for which it holds and that got no file. False for a type
    // without an export (the base) and for a whole payload whose type gives
    // no file.
    virtual bool hasExportFiles() const;
    // What the parse found damaged and so did not decode, in a few
    // words ("its glyph table ends past the data, so nothing was decoded");
    // empty when the payload was whole, or a form the type accepts. The
    // container names it once on standard error, with the file, the
    // resource's name and its offset.
    const std::string &getDamage() const { return damage; }

    // Replaces both buffers with copies of these; null leaves the resource without one.
    void setMemory(const Utilities::Buffer *header, const Utilities::Buffer *data);
    // Takes both buffers over without copying them.
    void setMemory(std::unique_ptr<Utilities::Buffer> header, std::unique_ptr<Utilities::Buffer> data);

    const Utilities::Buffer *getHeader() const { return header.get(); }
    const Utilities::Buffer *getData() const { return data.get(); }

    int32_t getIndex() const { return index; }
    void setIndex(int32_t value) { index = value; }
    int32_t getIndexWithinTag() const { return indexWithinTag; }
    void setIndexWithinTag(int32_t value) { indexWithinTag = value; }
    size_t getOffset() const { return offset; }
    void setOffset(size_t value) { offset = value; }
    uint32_t getResourceID() const { return resourceID; }
    void setResourceID(uint32_t value) { resourceID = value; }

protected:
    // Whether the export switch is among the arguments of a write: the one
    // lookup every type's write makes, by the whole argument. The switch must
    // be one that getExportSwitches declares.
    bool hasSwitch(const std::vector<std::string> &arguments, const char *name) const;
    // Called by a parse that meets damage (a required tag missing, fewer
    // bytes than announced, a count, size or offset past the data, an
    // unknown magic); the first note of a parse is kept.
    void noteDamage(const std::string &what);

private:
    std::unique_ptr<Utilities::Buffer> header;
    std::unique_ptr<Utilities::Buffer> data;
    int32_t index;
    int32_t indexWithinTag;
    size_t offset;
    uint32_t resourceID;
    std::string damage;
};

// Orders resources by tag, then by data presence, size and bytes; two
// containers are compared in this order.
bool operator<(const Resource &left, const Resource &right);

}

#endif // DATA_MISSION_RESOURCE_H
