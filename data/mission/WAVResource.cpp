#include "WAVResource.h"

#include "IFF.h"

#include <algorithm>
#include <string>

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

// A count of bytes as a damage note says it: "1 byte", "3 bytes".
std::string byteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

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
WAVResource::RiffHeader WAVResource::readRiffHeader(Buffer::Reader &reader) {
    RiffHeader header;
    header.riffTag = reader.readU32(Buffer::BIG);
    header.riffSize = reader.readU32(Buffer::LITTLE);
    header.waveTag = reader.readU32(Buffer::BIG);
    header.formatTag = reader.readU32(Buffer::BIG);
    header.formatSize = reader.readU32(Buffer::LITTLE);
    reader.setPosition(36);
    header.dataTag = reader.readU32(Buffer::BIG);
    return header;
}

// What keeps the header from being read, in the words of a damage note; empty when it can be.
std::string WAVResource::riffDamage(const RiffHeader &header, size_t payloadSize) {
    struct Expected {
        uint32_t found;
        uint32_t tag;
        const char *offsetAndName;
    };
    const Expected tags[] = {{header.riffTag, RIFF_TAG, "0 is not \"RIFF\""}, {header.waveTag, WAVE_TAG, "8 is not \"WAVE\""},
        {header.formatTag, FORMAT_TAG, "12 is not \"fmt \""}, {header.dataTag, DATA_TAG, "36 is not \"data\""}};
    for(const Expected &tag : tags) {
        if(tag.found != tag.tag)
            return std::string("its tag at offset ") + tag.offsetAndName + ", so no sound was decoded";
    }
    if(header.formatSize != FORMAT_CHUNK_SIZE)
        return "its format chunk holds " + std::to_string(header.formatSize) + " bytes, not 16, so no sound was decoded";
    if(header.riffSize > payloadSize - 8)
        return "its RIFF size " + std::to_string(header.riffSize) + " runs " + byteCount(header.riffSize - (payloadSize - 8)) +
            " past the data, so no sound was decoded";
    return std::string();
}

bool WAVResource::parseRiffHeader(Buffer::Reader &reader, const ParseSettings &settings) {
    const RiffHeader header = readRiffHeader(reader);
    const std::string damage = riffDamage(header, reader.totalSize());
    if(damage.empty())
        return true;
    if(settings.outputLevel >= 1) {
        if(header.formatSize == FORMAT_CHUNK_SIZE)
            *settings.output << "This is not a wav file.\n";
        else
            *settings.output << "This pariticalar wav file's format is not supported.\n";
    }
    noteDamage(damage);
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
WAVResource::FormatChunk WAVResource::readFormatChunk(Buffer::Reader &reader) {
    FormatChunk format;
    reader.setPosition(20);
    format.audioFormat = reader.readU16(Buffer::LITTLE);
    format.channelCount = reader.readU16(Buffer::LITTLE);
    format.sampleRate = reader.readU32(Buffer::LITTLE);
    format.byteRate = reader.readU32(Buffer::LITTLE);
    format.blockAlign = reader.readU16(Buffer::LITTLE);
    format.bitsPerSample = reader.readU16(Buffer::LITTLE);
    reader.setPosition(40);
    format.dataSize = reader.readU32(Buffer::LITTLE);
    return format;
}

// What keeps the samples from being read, in the words of a damage note; empty when they can be.
std::string WAVResource::formatDamage(const FormatChunk &format, size_t payloadSize) {
    const uint32_t blockAlign = format.channelCount * format.bitsPerSample / 8;
    const uint32_t byteRate = format.sampleRate * blockAlign;
    if(format.dataSize > payloadSize - HEADER_SIZE)
        return "its data chunk size " + std::to_string(format.dataSize) + " runs " +
            byteCount(format.dataSize - (payloadSize - HEADER_SIZE)) + " past the data, so no sound was decoded";
    if(byteRate != format.byteRate)
        return "its byte rate " + std::to_string(format.byteRate) + " is not " + std::to_string(byteRate) +
            ", its sample rate times its block align, so no sound was decoded";
    if(blockAlign != format.blockAlign)
        return "its block align " + std::to_string(format.blockAlign) + " is not " + std::to_string(blockAlign) +
            ", its channels times its bits per sample / 8, so no sound was decoded";
    return std::string();
}

// The settings are kept even when the checks fail.
bool WAVResource::parseFormatChunk(Buffer::Reader &reader, const ParseSettings &settings) {
    const FormatChunk format = readFormatChunk(reader);
    audioFormat = format.audioFormat;
    channelCount = format.channelCount;
    sampleRate = format.sampleRate;
    bitsPerSample = format.bitsPerSample;
    dataSize = format.dataSize;
    blockAlign = channelCount * bitsPerSample / 8;
    byteRate = sampleRate * blockAlign;
    const std::string damage = formatDamage(format, reader.totalSize());
    if(damage.empty())
        return true;
    if(settings.outputLevel >= 1)
        *settings.output << "Potential buffer overflow attempt detected. Please at least scan it for viruses if you got this one "
                            "from the internet!\n";
    noteDamage(damage);
    return false;
}

// A payload too short to carry a sample. A whole header that announces no
// samples is a sound without any, which the export's header-only file
// holds; anything else is damage.
void WAVResource::noteShortPayload(const Buffer &data) {
    if(data.getByteAmount() < HEADER_SIZE) {
        noteDamage(
            "its data holds " + byteCount(data.getByteAmount()) + ", fewer than the 44 of a RIFF WAVE header, so no sound was decoded");
        return;
    }
    Buffer::Reader reader = data.getReader();
    std::string damage = riffDamage(readRiffHeader(reader), reader.totalSize());
    if(damage.empty())
        damage = formatDamage(readFormatChunk(reader), reader.totalSize());
    if(!damage.empty())
        noteDamage(damage);
}

bool WAVResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    // A header alone carries no sound: at least one sample byte is needed.
    if(data->getByteAmount() < HEADER_SIZE + 1) {
        noteShortPayload(*data);
        return false;
    }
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

bool WAVResource::hasExportFiles() const {
    return true;
}

std::vector<WAVResource *> WAVResource::getVector(IFF &container) {
    std::vector<WAVResource *> list;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        list.push_back(dynamic_cast<WAVResource *>(resource));
    return list;
}

}
