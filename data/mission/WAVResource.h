#ifndef DATA_MISSION_WAV_RESOURCE_H
#define DATA_MISSION_WAV_RESOURCE_H

#include "Resource.h"
#include "TagID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;

// A sound stored as a complete RIFF WAVE file; also the audio holder that the
// music and sound effect resources fill and export through.
class WAVResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    static constexpr uint32_t IDENTIFIER_TAG = tagID("Cwav");

    // An empty 8-bit mono PCM sound at 44100 Hz.
    WAVResource();
    WAVResource(const WAVResource &other);
    ~WAVResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False for a payload under 45 bytes, a header that is no canonical PCM
    // WAVE header, or sizes and rates that do not agree with the payload.
    bool parse(const ParseSettings &settings) override;
    // A copy with the same settings and samples, owned by the caller.
    Resource *duplicate() const override;
    // Writes path + ".wav": 1 when written; 0 for "--dry" or when the file
    // could not be written whole (named on standard error, nothing left of it).
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True: write always makes its file, a header without samples at least.
    bool hasExportFiles() const override;

    // Appends every byte from the reader's position to its end to the
    // samples; the data size is left alone.
    void addAudioStream(Utilities::Buffer::Reader &reader);
    // Sets the PCM layout of the samples; byte rate and block align are taken as given.
    void setPCM(uint32_t channelCount, uint32_t sampleRate, uint32_t byteRate, uint32_t blockAlign, uint32_t bitsPerSample);
    // The size announced for the "data" chunk.
    void setDataSize(uint32_t size) { dataSize = size; }

    uint32_t getAudioFormat() const { return audioFormat; }
    uint32_t getChannelCount() const { return channelCount; }
    uint32_t getSampleRate() const { return sampleRate; }
    uint32_t getByteRate() const { return byteRate; }
    uint32_t getBlockAlign() const { return blockAlign; }
    uint32_t getBitsPerSample() const { return bitsPerSample; }
    uint32_t getDataSize() const { return dataSize; }
    const std::vector<uint8_t> &getSamples() const { return samples; }

    // The resources filed under "Cwav" (not owning; null for one kept raw).
    static std::vector<WAVResource *> getVector(IFF &container);

private:
    // The header fields that say whether the payload is a canonical PCM file.
    struct RiffHeader {
        uint32_t riffTag, riffSize, waveTag, formatTag, formatSize, dataTag;
    };
    // The format chunk's fields and the data chunk size, as stored.
    struct FormatChunk {
        uint32_t audioFormat, channelCount, sampleRate, byteRate, blockAlign, bitsPerSample, dataSize;
    };

    static RiffHeader readRiffHeader(Utilities::Buffer::Reader &reader);
    static std::string riffDamage(const RiffHeader &header, size_t payloadSize);
    static FormatChunk readFormatChunk(Utilities::Buffer::Reader &reader);
    static std::string formatDamage(const FormatChunk &format, size_t payloadSize);
    bool parseRiffHeader(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    bool parseFormatChunk(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    void noteShortPayload(const Utilities::Buffer &data);
    Utilities::Buffer makeHeader() const;

    uint32_t audioFormat;
    uint32_t channelCount;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint32_t blockAlign;
    uint32_t bitsPerSample;
    std::vector<uint8_t> samples;
    uint32_t dataSize;
};

}

#endif // DATA_MISSION_WAV_RESOURCE_H
