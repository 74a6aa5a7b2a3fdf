#ifndef TESTS_SUPPORT_MISSION_FILE_BUILDER_H
#define TESTS_SUPPORT_MISSION_FILE_BUILDER_H

#include "tests/support/mission/ByteWriter.h"

#include <string>

namespace Data::Mission {
class IFF;
}

namespace Support {

// Builds a mission file in memory, chunk by chunk, in either byte order:
//
//   MissionFileBuilder file(Utilities::Buffer::BIG);
//   file.ctrl().resource(tagID("Cshd"), 5, {1, 2, 3}).fill(16);
//   file.save(path);
//
// Nothing is added implicitly, so a test can also build files that start
// without "CTRL", end mid-chunk or carry broken sizes.
class MissionFileBuilder {
public:
    explicit MissionFileBuilder(Utilities::Buffer::Endian endian = Utilities::Buffer::LITTLE);

    // The resource header bytes a record carries when a test gives none:
    // the 22 bytes every resource reads, padded to 24.
    static Bytes defaultResourceHeader();

    // The "CTRL" chunk that starts every mission file.
    MissionFileBuilder &ctrl(const Bytes &payload = Bytes(8, 0));
    // A "SHOC"/"SHDR" resource header record. The data size only reserves room.
    MissionFileBuilder &resourceHeader(
        uint32_t tag, uint32_t resourceID, uint32_t dataSize, const Bytes &header = defaultResourceHeader());
    // A "SHOC"/"SDAT" piece of data for the latest header record.
    MissionFileBuilder &resourceData(const Bytes &data);
    // A header record with its data cut into "SDAT" pieces of at most pieceSize bytes.
    MissionFileBuilder &resource(uint32_t tag, uint32_t resourceID, const Bytes &data,
        const Bytes &header = defaultResourceHeader(), size_t pieceSize = 0x1000);
    // A "SHOC" chunk of any sub-tag and payload after the sub-tag.
    MissionFileBuilder &shoc(uint32_t subTag, const Bytes &rest);
    // A "MSIC" music chunk.
    MissionFileBuilder &music(const Bytes &payload);
    // A "FILL" chunk with payloadSize zero bytes.
    MissionFileBuilder &fill(size_t payloadSize = 0);
    // The bare 4-byte "FILL" tag, which may stand right before a "SHOC" chunk.
    MissionFileBuilder &bareFill();
    // A "SWVR" chunk.
    MissionFileBuilder &swvr(const Bytes &payload = {});
    // Any chunk; its size field counts the 8 header bytes.
    MissionFileBuilder &chunk(uint32_t tag, const Bytes &payload);
    // Any chunk with a size field of the test's choosing, however wrong.
    MissionFileBuilder &chunkWithSize(uint32_t tag, uint32_t sizeField, const Bytes &payload);
    // Bytes as they are, for truncated or garbled tails.
    MissionFileBuilder &raw(const Bytes &bytes);

    // A writer in the file's byte order, for building payloads.
    ByteWriter payload() const { return ByteWriter(order); }

    Utilities::Buffer::Endian endian() const { return order; }
    size_t size() const { return file.size(); }
    const Bytes &bytes() const { return file.get(); }
    // Writes the file as saveBytes does.
    bool save(const std::string &path) const;

private:
    Utilities::Buffer::Endian order;
    ByteWriter file;
};

// Writes bytes to path through the programs' file writer: whole or not at
// all, where the path points. False, after the writer's line on standard
// error, when the file cannot be written.
bool saveBytes(const std::string &path, const Bytes &bytes);

// Opens the mission file at path into container, keeping what the opening
// prints on standard output away from the test's own output.
void openQuietly(Data::Mission::IFF &container, const std::string &path);

}

#endif // TESTS_SUPPORT_MISSION_FILE_BUILDER_H
