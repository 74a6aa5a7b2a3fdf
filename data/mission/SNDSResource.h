#ifndef DATA_MISSION_SNDS_RESOURCE_H
#define DATA_MISSION_SNDS_RESOURCE_H

#include "Resource.h"
#include "TagID.h"
#include "WAVResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;

// A sound effect: raw 8-bit mono samples at 22050 Hz after a 4-byte prefix;
// exported as a RIFF WAVE file.
class SNDSResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    static constexpr uint32_t IDENTIFIER_TAG = tagID("snds");

    SNDSResource();
    SNDSResource(const SNDSResource &other);
    ~SNDSResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False without a data buffer; throws BufferOutOfBounds for a payload under 4 bytes.
    bool parse(const ParseSettings &settings) override;
    // A copy with the same audio, owned by the caller.
    Resource *duplicate() const override;
    // Writes path + ".wav" through the audio: 1 when written; 0 for "--dry"
    // or when the file could not be written whole (named on standard error).
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: the audio's.
    std::vector<std::string> getExportSwitches() const override;
    // True: the audio's write always makes its file.
    bool hasExportFiles() const override;

    const WAVResource &getAudio() const { return audio; }

    // The resources filed under "snds" (not owning; null for one kept raw).
    static std::vector<SNDSResource *> getVector(IFF &container);

private:
    WAVResource audio;
};

}

#endif // DATA_MISSION_SNDS_RESOURCE_H
