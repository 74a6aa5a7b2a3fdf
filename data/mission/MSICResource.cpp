/*
 * Decodes a music resource's data into one 8-bit mono PCM audio object at a fixed 28000 Hz. The
 * samples of every block are appended in order. Parse must run before write or hasExportFiles,
 * since both defer to the audio it fills. getVector gathers the container's resources filed under
 * this type's tag.
 */
#include "MSICResource.h"

#include "IFF.h"

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr uint32_t SAMPLE_RATE = 28000;

}

const std::string MSICResource::FILE_EXTENSION = "msic";

MSICResource::MSICResource() {}

MSICResource::MSICResource(const MSICResource &other) : Resource(other), audio(other.audio) {}

MSICResource::~MSICResource() {}

std::string MSICResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t MSICResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

// The data is a run of blocks, each a header and its samples:
// offset | size  | meaning
//      0 |   16  | unknown, not used
//     16 |    2  | n: the block holds 2 * n sample bytes
//     18 |    2  | unknown, not used
//     20 | 2 * n | sample bytes, 8-bit mono
bool MSICResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    // The format is set before any block arrives; mono 8-bit at 28000 Hz is 28000 bytes per
    // second.
    audio.setPCM(1, SAMPLE_RATE, SAMPLE_RATE, 1, 8);

    Buffer::Reader reader = data->getReader();
    // A do-while, so at least one block header is read even from empty data.
    do {
        reader.readU32(settings.endian);
        reader.readU32(settings.endian);
        reader.readU32(settings.endian);
        reader.readU16(settings.endian);
        reader.readU16(settings.endian);
        uint32_t halfSampleCount = reader.readU16(settings.endian);
        reader.readU16(settings.endian);
        // The block size is twice the count, so n = 1000 takes a 2000-byte block of 2000 samples.
        Buffer::Reader block = reader.getReader(2 * static_cast<size_t>(halfSampleCount));
        audio.addAudioStream(block);
    } while(!reader.ended());

    // The size is the sum of every block's sample bytes.
    audio.setDataSize(static_cast<uint32_t>(audio.getSamples().size()));
    return true;
}

Resource *MSICResource::duplicate() const {
    return new MSICResource(*this);
}

int MSICResource::write(const char *path, const std::vector<std::string> &arguments) const {
    return audio.write(path, arguments);
}

std::vector<std::string> MSICResource::getExportSwitches() const {
    return audio.getExportSwitches();
}

bool MSICResource::hasExportFiles() const {
    return audio.hasExportFiles();
}

std::vector<MSICResource *> MSICResource::getVector(IFF &container) {
    std::vector<MSICResource *> list;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        list.push_back(dynamic_cast<MSICResource *>(resource));
    return list;
}

}
