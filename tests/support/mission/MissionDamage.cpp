/*
 * Maps the chunk layout of a mission file held in memory and makes damaged copies of it for
 * decoder tests. The constructor walks the chunks once, recording each resource's header chunk,
 * its data chunks and every music chunk. chunkHeaderFields turns that layout into named byte
 * offsets. cut, flip and oversize each return a labelled, altered copy and leave the stored file
 * as it was.
 */
#include "MissionDamage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Support {

namespace {

// These are offsets from a chunk's start: the inner tag at 16, a data chunk's payload at 20, and
// the resource type at 24.
constexpr size_t INNER_TAG = 16;
constexpr size_t RESOURCE_TYPE = 24;
constexpr size_t PAYLOAD = 20;
// The chunk header's tag and size, and the bytes up to the resource type's end.
constexpr size_t HEADER_SIZE = 8;
// A chunk is read only while 28 bytes remain from its start, enough to reach the end of the
// resource type tag.
constexpr size_t SHORTEST_READ = RESOURCE_TYPE + 4;

std::string readTag(const Bytes &file, size_t at, bool little) {
    std::string tag(reinterpret_cast<const char *>(&file[at]), 4);
    // A little-endian file stores tags reversed, so they are turned back: "LRTC" reads as "CTRL".
    return little ? std::string(tag.rbegin(), tag.rend()) : tag;
}

uint32_t readSize(const Bytes &file, size_t at, bool little) {
    uint32_t value = 0;
    for(unsigned i = 0; i < 4; i++)
        value |= static_cast<uint32_t>(file[at + (little ? i : 3 - i)]) << (8 * i);
    return value;
}

}

MissionDamage::MissionDamage(Bytes file) : file(std::move(file)) {
    readLayout();
}

// The layout ends at the first chunk whose size does not fit the file. A
// bare "FILL" tag before a "SHOC" chunk (where the size would be, the next
// tag) is stepped over.
void MissionDamage::readLayout() {
    // The first four bytes decide the order: "LRTC" means little-endian, and any other start is
    // read big-endian.
    const bool little = file.size() >= 4 && std::memcmp(file.data(), "LRTC", 4) == 0;
    for(size_t at = 0; at + SHORTEST_READ <= file.size();) {
        if(readTag(file, at, little) == "FILL" && readTag(file, at + 4, little) == "SHOC") {
            // Stepping 4 makes the next pass read "SHOC" as a chunk tag.
            at += 4;
            continue;
        }
        const uint32_t size = readSize(file, at + 4, little);
        // A size below 8 would not move past its own header and could repeat forever. A size past
        // the end cannot be a chunk in this file, so the walk stops there.
        if(size < HEADER_SIZE || size > file.size() - at)
            break;
        if(readTag(file, at, little) == "SHOC") {
            const std::string inner = readTag(file, at + INNER_TAG, little);
            // A data chunk seen before any header chunk is not recorded. Data ranges run from the
            // payload at 20 to the chunk's end.
            if(inner == "SHDR")
                resources.push_back({readTag(file, at + RESOURCE_TYPE, little), at, {}});
            else if(inner == "SDAT" && !resources.empty())
                resources.back().data.push_back({at + PAYLOAD, at + size});
        } else if(readTag(file, at, little) == "MSIC") {
            // A music range starts right after the 8-byte chunk header.
            music.push_back({at + HEADER_SIZE, at + size});
        }
        at += size;
    }
}

std::vector<const MissionDamage::Resource *> MissionDamage::ofType(const std::string &type) const {
    // The pointers point into this object's list, which is filled only by the constructor, so they
    // stay valid while the object lives.
    std::vector<const Resource *> found;
    for(const Resource &resource : resources) {
        if(resource.type == type)
            found.push_back(&resource);
    }
    return found;
}

std::vector<MissionDamage::Field> MissionDamage::chunkHeaderFields() const {
    std::vector<Field> fields;
    // Every chunk gives three fields: its tag at 0, its size at 4 and its inner tag at 16.
    const auto addChunk = [&fields](const std::string &chunk, size_t at) {
        fields.push_back({chunk, "tag", at});
        fields.push_back({chunk, "size", at + 4});
        fields.push_back({chunk, "inner tag", at + INNER_TAG});
    };
    for(size_t index = 0; index < resources.size(); index++) {
        const Resource &resource = resources[index];
        const std::string record = "record " + std::to_string(index);
        addChunk(record, resource.headerChunk);
        // The resource type, id and data size sit at offsets 24, 28 and 32 of the header chunk.
        fields.push_back({record, "resource type", resource.headerChunk + RESOURCE_TYPE});
        fields.push_back({record, "resource id", resource.headerChunk + RESOURCE_TYPE + 4});
        fields.push_back({record, "data size", resource.headerChunk + RESOURCE_TYPE + 8});
        for(size_t piece = 0; piece < resource.data.size(); piece++)
            addChunk("data " + std::to_string(index) + "." + std::to_string(piece), resource.data[piece].begin - PAYLOAD);
    }
    return fields;
}

MissionDamage::Copy MissionDamage::cut(const std::string &what, size_t length) const {
    // A length past the end keeps the whole file, while the label still shows the length asked
    // for.
    const size_t kept = std::min(length, file.size());
    return {what + " cut at " + std::to_string(length), Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept))};
}

MissionDamage::Copy MissionDamage::flip(const std::string &what, size_t offset, unsigned bit) const {
    // Only bit % 8 is used, so bit 9 flips bit 1. An offset past the end leaves the copy
    // unchanged, though it is still labelled.
    Copy copy{what + " bit " + std::to_string(bit % 8) + " flipped at " + std::to_string(offset), file};
    if(offset < copy.file.size())
        copy.file[offset] ^= static_cast<uint8_t>(1u << (bit % 8));
    return copy;
}

MissionDamage::Copy MissionDamage::oversize(const std::string &what, size_t chunk) const {
    Copy copy{what + " chunk size at " + std::to_string(chunk) + " past the end", file};
    // Each of the four size bytes becomes 0x7F, giving 0x7F7F7F7F in either byte order, far beyond
    // the file's end; bytes past the file's end are skipped.
    for(size_t at = chunk + 4; at < chunk + HEADER_SIZE && at < copy.file.size(); at++)
        copy.file[at] = 0x7F;
    return copy;
}

}
