#include "WAVResource.h"

#include "IFF.h"

#include <algorithm>

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr uint32_t RIFF_TAG = tagID("RIFF");
constexpr uint32_t WAVE_TAG = tagID("WAVE");
constexpr uint32_t FORMAT_TAG = tagID("fmt ");
constexpr uint32_t DATA_TAG = tagID("data");

// The canonical PCM header: "RIFF" chunk header, "WAVE", a 16-byte "fmt "
// chunk and the "data" chunk header.
constexpr size_t HEADER_SIZE = 44;
constexpr uint32_t FORMAT_CHUNK_SIZE = 16;
// The RIFF size counts "WAVE", the format chunk and the data chunk header.
constexpr uint32_t RIFF_SIZE_BEYOND_SAMPLES = 36;
constexpr uint32_t PCM = 1;

}

const std::string WAVResource::FILE_EXTENSION = "wav";

WAVResource::WAVResource()
    : audioFormat(PCM), channelCount(1), sampleRate(44100), byteRate(44100), blockAlign(1), bitsPerSample(8), dataSize(0) {}

WAVResource::WAVResource(const WAVResource &other) = default;

WAVResource::~WAVResource() {}

std::string WAVResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t WAVResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

// offset | size | meaning (tags as bytes, numbers little-endian in every mission file)
//      0 |    4 | "RIFF"
//      4 |    4 | RIFF size: bytes after this field; at most the payload length - 8
//      8 |    4 | "WAVE"
//     12 |    4 | "fmt "
//     16 |    4 | format chunk size: 16, the only layout read
//     36 |    4 | "data"
bool WAVResource::parseRiffHeader(Buffer::Reader &reader, const ParseSettings &settings) const {
    uint32_t riffTag = reader.readU32(Buffer::BIG);
    uint32_t riffSize = reader.readU32(Buffer::LITTLE);
    uint32_t waveTag = reader.readU32(Buffer::BIG);
    uint32_t formatTag = reader.readU32(Buffer::BIG);
    uint32_t formatSize = reader.readU32(Buffer::LITTLE);
    reader.setPosition(36);
    uint32_t dataTag = reader.readU32(Buffer::BIG);

    bool tagsMatch = riffTag == RIFF_TAG && waveTag == WAVE_TAG && formatTag == FORMAT_TAG && dataTag == DATA_TAG;
    if(tagsMatch && formatSize == FORMAT_CHUNK_SIZE && riffSize <= reader.totalSize() - 8)
        return true;
    if(settings.outputLevel >= 1) {
        if(formatSize == FORMAT_CHUNK_SIZE)
            *settings.output << "This is not a wav file.\n";
        else
            *settings.output << "This pariticalar wav file's format is not supported.\n";
    }
    return false;
}

// offset | size | meaning
//     20 |    2 | audio format (1 is PCM)
//     22 |    2 | channel count
//     24 |    4 | sample rate
//     28 |    4 | byte rate: must equal sample rate * block align
//     32 |    2 | block align: must equal channel count * bits per sample / 8
//     34 |    2 | bits per sample
//     40 |    4 | data chunk size: at most the bytes after the header
// The settings are kept even when the checks fail.
bool WAVResource::parseFormatChunk(Buffer::Reader &reader, const ParseSettings &settings) {
    reader.setPosition(20);
    audioFormat = reader.readU16(Buffer::LITTLE);
    channelCount = reader.readU16(Buffer::LITTLE);
    sampleRate = reader.readU32(Buffer::LITTLE);
    uint32_t fileByteRate = reader.readU32(Buffer::LITTLE);
    uint32_t fileBlockAlign = reader.readU16(Buffer::LITTLE);
    bitsPerSample = reader.readU16(Buffer::LITTLE);
    reader.setPosition(40);
    dataSize = reader.readU32(Buffer::LITTLE);

    blockAlign = channelCount * bitsPerSample / 8;
    byteRate = sampleRate * blockAlign;
    if(dataSize <= reader.totalSize() - HEADER_SIZE && byteRate == fileByteRate && blockAlign == fileBlockAlign)
        return true;
    if(settings.outputLevel >= 1)
        *settings.output << "Potential buffer overflow attempt detected. Please at least scan it for viruses if you got this one "
                            "from the internet!\n";
    return false;
}

bool WAVResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    // A header alone carries no sound: at least one sample byte is needed.
    if(data == nullptr || data->getByteAmount() < HEADER_SIZE + 1)
        return false;
    Buffer::Reader reader = data->getReader();
    if(!parseRiffHeader(reader, settings) || !parseFormatChunk(reader, settings))
        return false;

    // Everything after the header is kept, chunks after "data" included, so
    // that the export carries them on.
    samples.clear();
    reader.setPosition(HEADER_SIZE);
    addAudioStream(reader);
    if(settings.outputLevel >= 3)
        *settings.output << "This is a wav file.\n";
    return true;
}

Resource *WAVResource::duplicate() const {
    WAVResource *copy = new WAVResource(*this);
    copy->blockAlign = channelCount * bitsPerSample / 8;
    copy->byteRate = sampleRate * copy->blockAlign;
    return copy;
}

void WAVResource::addAudioStream(Buffer::Reader &reader) {
    size_t count = reader.totalSize() - reader.getPosition();
    // Grow geometrically, so that the music's many small blocks append in linear time.
    if(samples.capacity() - samples.size() < count)
        samples.reserve(std::max(samples.size() + count, samples.capacity() * 2));
    const size_t start = samples.size();
    samples.resize(start + count);
    reader.readBytes(samples.data() + start, count);
}

void WAVResource::setPCM(uint32_t channels, uint32_t rate, uint32_t bytesPerSecond, uint32_t frameSize, uint32_t bits) {
    channelCount = channels;
    sampleRate = rate;
    byteRate = bytesPerSecond;
    blockAlign = frameSize;
    bitsPerSample = bits;
}

Buffer WAVResource::makeHeader() const {
    // An odd run of samples gets a zero pad byte: RIFF keeps every chunk at
    // an even length, and the pad byte counts towards the RIFF size.
    uint32_t padding = samples.size() % 2;
    Buffer header;
    header.reserve(HEADER_SIZE);
    header.addU32(RIFF_TAG, Buffer::BIG);
    header.addU32(static_cast<uint32_t>(samples.size()) + padding + RIFF_SIZE_BEYOND_SAMPLES, Buffer::LITTLE);
    header.addU32(WAVE_TAG, Buffer::BIG);
    header.addU32(FORMAT_TAG, Buffer::BIG);
    header.addU32(FORMAT_CHUNK_SIZE, Buffer::LITTLE);
    header.addU16(static_cast<uint16_t>(audioFormat), Buffer::LITTLE);
    header.addU16(static_cast<uint16_t>(channelCount), Buffer::LITTLE);
    header.addU32(sampleRate, Buffer::LITTLE);
    header.addU32(byteRate, Buffer::LITTLE);
    header.addU16(static_cast<uint16_t>(blockAlign), Buffer::LITTLE);
    header.addU16(static_cast<uint16_t>(bitsPerSample), Buffer::LITTLE);
    header.addU32(DATA_TAG, Buffer::BIG);
    header.addU32(dataSize, Buffer::LITTLE);
    return header;
}

int WAVResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return 0;
    Buffer file = makeHeader();
    file.reserve(file.getByteAmount() + samples.size() + 1);
    file.add(samples.data(), samples.size());
    if(samples.size() % 2 != 0) {
        const uint8_t pad = 0;
        file.add(&pad, 1);
    }
    return file.write(std::string(path) + "." + getFileExtension()) ? 1 : 0;
}

std::vector<std::string> WAVResource::getExportSwitches() const {
    return {DRY_SWITCH};
}

std::vector<WAVResource *> WAVResource::getVector(IFF &container) {
    std::vector<WAVResource *> list;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        list.push_back(dynamic_cast<WAVResource *>(resource));
    return list;
}

}
