/*
 * Decodes a sound effect by skipping a 4-byte prefix and passing the remaining bytes to a
 * WAVResource as 8-bit mono PCM at 22050 Hz. Write, the export switches and the export-file check
 * all forward to that audio object, so an export holds whatever parse stored there.
 */
#include "SNDSResource.h"

#include "IFF.h"

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr uint32_t SAMPLE_RATE = 22050;

}

const std::string SNDSResource::FILE_EXTENSION = "snds";

SNDSResource::SNDSResource() {}

SNDSResource::SNDSResource(const SNDSResource &other) : Resource(other), audio(other.audio) {}

SNDSResource::~SNDSResource() {}

std::string SNDSResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t SNDSResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

// offset | size | meaning
//      0 |    4 | unknown, not used
//      4 | rest | sample bytes, 8-bit mono
bool SNDSResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    // The format is set before any samples are added, so the stream below is taken in this form.
    audio.setPCM(1, SAMPLE_RATE, SAMPLE_RATE, 1, 8);

    Buffer::Reader reader = data->getReader();
    // The first word is read only to step past it; its value is not kept.
    reader.readU32(settings.endian);
    // Everything after the prefix, up to the end of the data, becomes the sample stream.
    audio.addAudioStream(reader);

    // The size is set after the stream is added, from the stored sample count; at 8 bits mono that
    // is one byte per sample.
    audio.setDataSize(static_cast<uint32_t>(audio.getSamples().size()));
    return true;
}

Resource *SNDSResource::duplicate() const {
    return new SNDSResource(*this);
}

int SNDSResource::write(const char *path, const std::vector<std::string> &arguments) const {
    return audio.write(path, arguments);
}

std::vector<std::string> SNDSResource::getExportSwitches() const {
    return audio.getExportSwitches();
}

bool SNDSResource::hasExportFiles() const {
    return audio.hasExportFiles();
}

std::vector<SNDSResource *> SNDSResource::getVector(IFF &container) {
    std::vector<SNDSResource *> list;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        list.push_back(dynamic_cast<SNDSResource *>(resource));
    return list;
}

}
