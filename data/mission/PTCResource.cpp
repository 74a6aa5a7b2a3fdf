#include "PTCResource.h"

#include "IFF.h"
#include "TilResource.h"

#include "utilities/ImageFormat/ImageFile.h"
#include "utilities/ModelBuilder.h"
#include "utilities/PixelFormatColor_R8G8B8.h"

#include <map>

namespace Data::Mission {

const std::string PTCResource::FILE_EXTENSION = "ptc";

namespace {

using Utilities::Buffer;
using Utilities::ModelBuilder;

constexpr uint32_t GRDB_TAG = tagID("GRDB");
constexpr uint32_t SECTION_SPAN = 16;
// A section's point image in the map image: one point per tile corner.
constexpr uint32_t POINTS_SPAN = TilResource::POINTS_PER_SIDE;

// Merges the models and deletes them; null when none merge.
ModelBuilder *combineAndDelete(std::vector<ModelBuilder *> &models) {
    int status = 0;
    ModelBuilder *merged = ModelBuilder::combine(models, status);
    for(ModelBuilder *model : models)
        delete model;
    models.clear();
    return merged;
}

}

PTCResource::PTCResource() : grid(0, 0) {}

PTCResource::PTCResource(const PTCResource &other) : Resource(other), grid(other.grid), sections(other.sections) {
    if(other.mapImage != nullptr)
        mapImage = std::make_unique<Utilities::Image2D>(*other.mapImage, *other.mapImage->getPixelFormat());
}

PTCResource::~PTCResource() = default;

std::string PTCResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t PTCResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

Resource *PTCResource::duplicate() const {
    return new PTCResource(*this);
}

std::vector<PTCResource *> PTCResource::getVector(IFF &container) {
    std::vector<PTCResource *> grids;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        grids.push_back(dynamic_cast<PTCResource *>(resource));
    return grids;
}

TilResource *PTCResource::selectSection(unsigned int cell) const {
    if(cell == 0 || sections.empty())
        return nullptr;
    // Cell values 1 to 3 wrap to the last index before the modulo.
    const uint32_t index = (cell >> 2) - 1u;
    return sections[static_cast<uint64_t>(index) % sections.size()];
}

void PTCResource::linkSections(const std::vector<TilResource *> &list) {
    const unsigned short width = getWidth(), height = getHeight();
    auto image = std::make_unique<Utilities::Image2D>(static_cast<unsigned short>(POINTS_SPAN * width),
        static_cast<unsigned short>(POINTS_SPAN * height), Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP);
    sections = list;
    // A section placed in many cells has its point image made once.
    std::map<const TilResource *, Utilities::Image2D> pointImages;
    for(unsigned short x = 0; x < width; x++) {
        for(unsigned short y = 0; y < height; y++) {
            const TilResource *section = getSection(x, y);
            if(section == nullptr)
                continue;
            auto found = pointImages.find(section);
            if(found == pointImages.end())
                found = pointImages.emplace(section, section->getImage()).first;
            image->inscribeSubImage(
                static_cast<unsigned short>(POINTS_SPAN * x), static_cast<unsigned short>(POINTS_SPAN * y), found->second);
        }
    }
    mapImage = std::move(image);
}

// A sequence of chunks (tag, size counting the 8 header bytes, payload);
// only "GRDB" is read, and a later one replaces the grid.
bool PTCResource::parse(const ParseSettings &settings) {
    if(getData() == nullptr) {
        noteDamage("it has no data, so no grid was decoded");
        return false;
    }
    Buffer::Reader reader = getData()->getReader();
    bool gridFound = false;
    while(!reader.ended()) {
        const Buffer::Reader::ChunkHeader chunk = reader.readChunkHeader(settings.endian);
        if(chunk.tag == GRDB_TAG) {
            // A grid chunk whose size is below 8 does not fit.
            Buffer::Reader payload = reader.readChunkPayload(chunk, Buffer::Reader::ShortChunk::REFUSED);
            parseGrid(payload, settings);
            gridFound = true;
            continue;
        }
        // A size below 8 counts as an empty chunk.
        reader.skipChunkPayload(chunk);
    }
    // The grid then stays 0 by 0, and the map image made from it empty.
    if(!gridFound)
        noteDamage("its GRDB chunk is missing, so no grid was decoded");
    return true;
}

// GRDB payload (offsets after the chunk header):
//   0   4  not read
//   4   4  read and dropped
//   8   4  width, of which the low 16 bits are kept
//  12   4  height, likewise
//  16  20  not read
//  36  ..  width × height u32 cells, row by row, x fastest
void PTCResource::parseGrid(Buffer::Reader &reader, const ParseSettings &settings) {
    reader.setPosition(4);
    reader.readU32(settings.endian);
    const uint16_t width = static_cast<uint16_t>(reader.readU32(settings.endian));
    const uint16_t height = static_cast<uint16_t>(reader.readU32(settings.endian));
    reader.setPosition(36);
    // The cells must all be there before the grid is sized for them.
    Buffer::Reader cells = reader.getReader(static_cast<size_t>(width) * height * 4);
    grid = Grid(width, height);
    for(unsigned short y = 0; y < height; y++) {
        for(unsigned short x = 0; x < width; x++)
            grid.setValue(x, y, cells.readU32(settings.endian));
    }
}

int PTCResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return 0;
    if(hasSwitch(arguments, ENTIRE_MAP_SWITCH))
        return writeModel(path);
    if(mapImage != nullptr)
        Utilities::ImageFormat::ImageFile(*mapImage).write(path);
    if(hasSwitch(arguments, ENTIRE_HEIGHT_MAP_SWITCH))
        writeHeightImage(std::string(path) + "_height");
    return 1;
}

std::vector<std::string> PTCResource::getExportSwitches() const {
    return {DRY_SWITCH, ENTIRE_MAP_SWITCH, ENTIRE_HEIGHT_MAP_SWITCH};
}

bool PTCResource::hasExportFiles() const {
    return mapImage != nullptr && mapImage->getWidth() > 0 && mapImage->getHeight() > 0;
}

// Each placed section's 16 × 16 height image at 16 pixels per cell.
void PTCResource::writeHeightImage(const std::string &path) const {
    const unsigned short imageWidth = static_cast<unsigned short>(SECTION_SPAN * (getWidth() % 4096));
    const unsigned short imageHeight = static_cast<unsigned short>(SECTION_SPAN * (getHeight() % 4096));
    Utilities::Image2D image(imageWidth, imageHeight, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP);
    for(unsigned short x = 0; x < getWidth(); x++) {
        for(unsigned short y = 0; y < getHeight(); y++) {
            const TilResource *section = getSection(x, y);
            if(section == nullptr)
                continue;
            const Utilities::Image2D part = section->getHeightMap(1);
            if(part.getWidth() == 0 || part.getHeight() == 0 ||
                static_cast<uint16_t>(part.getWidth() + SECTION_SPAN * x) > imageWidth ||
                static_cast<uint16_t>(part.getHeight() + SECTION_SPAN * y) > imageHeight)
                continue;
            for(unsigned short a = 0; a < part.getWidth(); a++) {
                for(unsigned short b = 0; b < part.getHeight(); b++)
                    image.writePixel(SECTION_SPAN * x + a, SECTION_SPAN * y + b, part.readPixel(a, b));
            }
        }
    }
    Utilities::ImageFormat::ImageFile(image).write(path);
}

// The whole map as one model: per texture slot the partial models of every
// placed section, centred on the map, then the slots merged.
int PTCResource::writeModel(const std::string &path) const {
    std::vector<ModelBuilder *> slots;
    for(uint32_t slot = 0; slot < TilResource::TEXTURE_SLOTS; slot++) {
        std::vector<ModelBuilder *> parts;
        for(unsigned short x = 0; x < getWidth(); x++) {
            for(unsigned short y = 0; y < getHeight(); y++) {
                const TilResource *section = getSection(x, y);
                if(section == nullptr)
                    continue;
                const float rowOffset = (static_cast<float>(y) + static_cast<float>(getHeight()) * -0.5f) * -16.0f;
                const float columnOffset = (static_cast<float>(x) + static_cast<float>(getWidth()) * -0.5f) * -16.0f;
                if(ModelBuilder *part = section->createPartial(slot, rowOffset, columnOffset, TilResource::ShadeRange::CLAMPED))
                    parts.push_back(part);
            }
        }
        if(ModelBuilder *merged = combineAndDelete(parts))
            slots.push_back(merged);
    }
    std::unique_ptr<ModelBuilder> model(combineAndDelete(slots));
    if(model == nullptr)
        return -1;
    return model->write(path, "") ? 1 : 0;
}

}
