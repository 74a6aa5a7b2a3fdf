#ifndef DATA_MISSION_IFF_H
#define DATA_MISSION_IFF_H

#include "Resource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Data::Mission {

// One mission file: its byte order, the path it was opened with, and its
// resources filed by chunk type tag in file order. It owns the resources.
class IFF {
public:
    // Values of getType().
    static constexpr int32_t LITTLE_ENDIAN_FILE = 0;
    static constexpr int32_t BIG_ENDIAN_FILE = 1;
    static constexpr int32_t UNRECOGNISED_FILE = 2;

    // How much of its file open read, for a program whose status says
    // whether it read all it was given.
    enum class Reading {
        // Not opened yet, or the file could not be opened (its line was printed).
        NOT_OPENED,
        // The first chunk is not "CTRL": nothing was read.
        NOT_MISSION_FILE,
        // The reading stopped before the end of the file, a "SHOC" chunk was
        // skipped (also one whose tag was damaged), zero bytes stood where a
        // chunk should begin before the end of the file, or a resource got
        // fewer data bytes than its header announced or, when it announced
        // more than 0, more (each said in a line).
        READ_IN_PART,
        // Read to its end, but a resource is damaged: its decoder noted
        // damage or could not decode it at all, or a link found the map tile
        // grid or the terrain sections missing (each said in a line).
        DAMAGED,
        // Read to its end and every resource decoded: nothing was said on
        // standard error.
        READ_WHOLE
    };

    IFF();
    IFF(const IFF &) = delete;
    IFF &operator=(const IFF &) = delete;
    virtual ~IFF();

    // Reads the mission file at path. A file that cannot be opened, or is no
    // regular file (a FIFO included, without waiting for a writer), leaves
    // the container empty and says why in one line on standard error, as
    // does a file that is no mission file; a damaged one keeps what was read
    // before the damage, and lines on standard error say where the reading
    // stopped, which "SHOC" chunks were skipped or had their tag damaged,
    // where zero bytes stood in place of chunks, which resources lack data or
    // got more than the size above 0 that they announced, and which could
    // not be decoded or were damaged. Zero bytes that run to the end of the
    // file are padding: one line on standard output. Every line on standard
    // error lowers getReading below READ_WHOLE.
    void open(const char *path);

    // Files the resource under the tag it reports; the container takes it
    // over. Damage that its parse noted (Resource::getDamage) is named in one
    // line on standard error, unless a line already named the resource.
    void addResource(Resource *resource);
    // The resources filed under tag, in file order (not owning); empty for an unknown tag.
    std::vector<Resource *> getResources(uint32_t tag) const;
    // Every resource, tags ascending, each tag's list in file order (not owning).
    std::vector<Resource *> getAllResources() const;

    // Writes every resource into folder, raw (its data bytes) or decoded (its
    // own export); an empty folder text is the working folder. A file that
    // cannot be written is named on standard error and the others still
    // written; a folder that is missing or is not a folder gets one such
    // line and nothing is written. A container with no resources writes and
    // says nothing. A decoded export names, on standard error, a resource
    // whose type has an export (Resource::hasExportFiles) and that no line
    // named as damaged, whose write put no file in place and named no
    // failure, unless the switches hold "--dry".
    void exportAllResources(const char *folder, bool decoded, const std::vector<std::string> &arguments) const;
    // Reports, format by format, which resources have an identical twin in operand.
    void compare(const IFF &operand, std::ostream &out) const;

    // The sort predicate of compare: *left < *right.
    static bool compareFunction(const Resource *left, const Resource *right);

    // Every export switch that some resource type's write reads, as each type
    // declares them (Resource::getExportSwitches), each once.
    static const std::vector<std::string> &getExportSwitches();

    int32_t getType() const { return type; }
    const std::string &getName() const { return name; }
    // How much of the file the last open read; NOT_OPENED before any.
    Reading getReading() const { return reading; }

private:
    // The chunk loop of open and the records it gathers.
    class Scan;

    // Starts a line on standard error about the file, and lowers the reading
    // to at most kind: every line the container says there goes through
    // here, so that READ_WHOLE always means nothing was said.
    std::ostream &report(Reading kind);
    // Starts a line on standard error that names the resource (the file,
    // its name and its offset), which then counts as named.
    std::ostream &reportResource(const Resource &resource, Reading kind);

    void makeResources(Scan &scan);
    // One line on standard error for a resource whose data came short of, or
    // went beyond, the size its header announced.
    void reportDataSize(const Resource &resource, uint64_t arrived, uint64_t announced, uint64_t beyondOffset);
    // What one resource needs from others of the file, handed over once
    // every resource is decoded.
    void linkResources();
    void linkMapGrid();
    void linkModelTextures();
    void linkSectionTextures();
    // Decodes the resource; when it cannot be decoded, a generic resource of
    // its raw bytes instead, with keptRawReason saying why. What is to be filed.
    std::unique_ptr<Resource> decode(std::unique_ptr<Resource> resource, const Resource::ParseSettings &settings, bool withHeader,
        std::optional<std::string> &keptRawReason);
    // Files a decoded resource; one kept raw is named as such unless a line
    // already named it.
    void fileDecoded(std::unique_ptr<Resource> resource, const std::optional<std::string> &keptRawReason);
    // After a decoded export's write: one line on standard error for a
    // resource that vanished from it in silence.
    void reportUnexported(const Resource &resource, unsigned int writtenBefore, unsigned int failedBefore,
        const std::vector<std::string> &arguments) const;

    int32_t type;
    Reading reading;
    std::string name;
    std::map<uint32_t, std::vector<std::unique_ptr<Resource>>> resources;
    uint32_t count;
    // The resources a line on standard error named, so that each is named once.
    std::set<const Resource *> named;
};

}

#endif // DATA_MISSION_IFF_H
