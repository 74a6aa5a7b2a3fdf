/*
 * Implements the builder by appending to one ByteWriter kept in the file's byte order, each method
 * returning the builder so calls chain and land in the file in call order, with nothing checked or
 * reordered. Resource records nest: resourceHeader and resourceData hand their payload to shoc,
 * which adds 8 zero bytes and the sub-tag and passes the result to chunk, which sizes it.
 * saveBytes and openQuietly are free helpers that tests use to put the bytes on disk and read them
 * back.
 */
#include "MissionFileBuilder.h"

#include "tests/support/process/OutputCapture.h"

#include "data/mission/IFF.h"
#include "data/mission/TagID.h"
#include "utilities/Writing/FileWriter.h"

#include <algorithm>
#include <iostream>

namespace Support {

using Data::Mission::tagID;

MissionFileBuilder::MissionFileBuilder(Utilities::Buffer::Endian endian) : order(endian), file(endian) {}

Bytes MissionFileBuilder::defaultResourceHeader() {
    return Bytes(24, 0);
}

MissionFileBuilder &MissionFileBuilder::ctrl(const Bytes &payload) {
    return chunk(tagID("CTRL"), payload);
}

// The dataSize is written as the caller gives it and is not compared with any "SDAT" pieces that
// follow.
MissionFileBuilder &MissionFileBuilder::resourceHeader(
    uint32_t tag, uint32_t resourceID, uint32_t dataSize, const Bytes &header) {
    // 4 bytes not read, resource tag, id and data size, then the resource header.
    return shoc(tagID("SHDR"), payload().zeros(4).tag(tag).u32(resourceID).u32(dataSize).bytes(header).take());
}

MissionFileBuilder &MissionFileBuilder::resourceData(const Bytes &data) {
    return shoc(tagID("SDAT"), data);
}

MissionFileBuilder &MissionFileBuilder::resource(
    uint32_t tag, uint32_t resourceID, const Bytes &data, const Bytes &header, size_t pieceSize) {
    // The record carries the total length, and the pieces follow it: 10000 bytes with the default
    // 0x1000 give "SDAT" pieces of 4096, 4096 and 1808 bytes. Empty data gives the header record
    // alone.
    resourceHeader(tag, resourceID, static_cast<uint32_t>(data.size()), header);
    for(size_t start = 0; start < data.size(); start += pieceSize) {
        // The last piece is clipped to the data's end.
        size_t end = std::min(data.size(), start + pieceSize);
        resourceData(Bytes(data.begin() + static_cast<std::ptrdiff_t>(start), data.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    return *this;
}

MissionFileBuilder &MissionFileBuilder::shoc(uint32_t subTag, const Bytes &rest) {
    // 8 bytes not read, then the sub-tag.
    return chunk(tagID("SHOC"), payload().zeros(8).tag(subTag).bytes(rest).take());
}

MissionFileBuilder &MissionFileBuilder::music(const Bytes &payload) {
    return chunk(tagID("MSIC"), payload);
}

MissionFileBuilder &MissionFileBuilder::fill(size_t payloadSize) {
    return chunk(tagID("FILL"), Bytes(payloadSize, 0));
}

MissionFileBuilder &MissionFileBuilder::bareFill() {
    // Only the tag is written, with no size field, so these 4 bytes are not a chunk.
    file.tag(tagID("FILL"));
    return *this;
}

MissionFileBuilder &MissionFileBuilder::swvr(const Bytes &payload) {
    return chunk(tagID("SWVR"), payload);
}

MissionFileBuilder &MissionFileBuilder::chunk(uint32_t tag, const Bytes &payload) {
    file.chunk(tag, payload);
    return *this;
}

MissionFileBuilder &MissionFileBuilder::chunkWithSize(uint32_t tag, uint32_t sizeField, const Bytes &payload) {
    // The size field goes out exactly as given, while chunk computes it.
    file.tag(tag).u32(sizeField).bytes(payload);
    return *this;
}

MissionFileBuilder &MissionFileBuilder::raw(const Bytes &bytes) {
    file.bytes(bytes);
    return *this;
}

bool MissionFileBuilder::save(const std::string &path) const {
    return saveBytes(path, file.get());
}

bool saveBytes(const std::string &path, const Bytes &bytes) {
    return Utilities::Writing::FileWriter::write(path, bytes.data(), bytes.size());
}

void openQuietly(Data::Mission::IFF &container, const std::string &path) {
    // The capture lives until the function returns, so it covers the whole open call.
    OutputCapture quiet(std::cout);
    container.open(path.c_str());
}

}
