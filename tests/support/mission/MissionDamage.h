#ifndef TESTS_SUPPORT_MISSION_DAMAGE_H
#define TESTS_SUPPORT_MISSION_DAMAGE_H

#include "tests/support/mission/ByteWriter.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Support {

// Damaged copies of one mission file, for the tests that open them: cut
// short, with one bit flipped, or with a chunk's size far past the end. The
// places worth damaging are found in the file's layout, read once when the
// object is made: the file is a run of "SHOC" chunks (tag, size counting
// the 8 header bytes, 8 more bytes, then an inner tag at 16), where "SHDR"
// opens a resource whose type tag is at 24, and each "SDAT" after it holds
// payload bytes from 20 to the chunk's end; a "MSIC" chunk holds music
// from 8 to its end; a bare 4-byte "FILL" tag may stand before a "SHOC"
// chunk. A little-endian file stores every tag and size byte-reversed.
//
//   const MissionDamage mission(SampleData::makeDefaultMission(Utilities::Buffer::LITTLE));
//   const MissionDamage::Copy copy = mission.cut("font data", mission.ofType("Cfnt").at(0)->data.at(0).middle());
class MissionDamage {
public:
    // A damaged copy, with a name that tells the damage for messages.
    struct Copy {
        std::string name;
        Bytes file;
    };
    // Bytes [begin, end) of the file.
    struct Span {
        size_t begin = 0;
        size_t end = 0;

        size_t middle() const { return begin + (end - begin) / 2; }
    };
    // A 4-byte field of a chunk header.
    struct Field {
        std::string chunk;
        std::string name;
        size_t begin = 0;
    };
    struct Resource {
        std::string type;
        // Where the "SHOC" chunk of its header starts.
        size_t headerChunk = 0;
        // Its payload, chunk by chunk.
        std::vector<Span> data;
    };

    explicit MissionDamage(Bytes file);

    const Bytes &getFile() const { return file; }
    // The resources in file order, as far as the chunks read.
    const std::vector<Resource> &getResources() const { return resources; }
    // The payloads of the "MSIC" chunks, which form the one music resource,
    // in file order.
    const std::vector<Span> &getMusic() const { return music; }
    // The resources of a type ("Cobj", "Cfnt", "Cbmp") in file order.
    std::vector<const Resource *> ofType(const std::string &type) const;
    // The 4-byte fields that the reading uses in every resource chunk's
    // header, in file order: each chunk's "tag", "size" and "inner tag", and a
    // record's "resource type", "resource id" and "data size". The chunk is
    // named by its resource and piece: "record 2", "data 2.1" (from 0).
    std::vector<Field> chunkHeaderFields() const;

    // The copy's name starts with what, the part of the file damaged.
    // The file cut to its first length bytes (all of them when it is shorter).
    Copy cut(const std::string &what, size_t length) const;
    // The file with bit (0 the lowest) of the byte at offset flipped; the
    // file unchanged for an offset past its end.
    Copy flip(const std::string &what, size_t offset, unsigned bit) const;
    // The file with the size of the chunk at offset set to 0x7F7F7F7F in
    // either byte order, far past the end of any test's file.
    Copy oversize(const std::string &what, size_t chunk) const;

private:
    Bytes file;
    std::vector<Resource> resources;
    std::vector<Span> music;

    void readLayout();
};

}

#endif // TESTS_SUPPORT_MISSION_DAMAGE_H
