#include "TilResource.h"

#include "BMPResource.h"
#include "IFF.h"
#include "TagID.h"
#include "Til/Mesh.h"

#include "utilities/ImageFormat/ImageFile.h"
#include "utilities/ModelBuilder.h"
#include "utilities/PixelFormatColor_R8G8B8.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace Data::Mission {

const std::string TilResource::FILE_EXTENSION = "til";

namespace {

using Utilities::Buffer;
using Utilities::ModelBuilder;

constexpr uint32_t SECT_TAG = tagID("Sect");
constexpr uint32_t TILE_COUNT_MASK = 0x3F;
constexpr uint32_t TILE_START_SHIFT = 6;
constexpr uint32_t MAX_TILE_VERTICES = 6;

// Vertex components of a section model, in this order.
enum SectionComponent : uint32_t {
    POSITION,
    NORMAL,
    COLOR,
    TEX_COORD,
    TILE_TYPE
};

// glTF readers refuse a normal that is not a unit vector, so a degenerate
// triangle gets the up vector instead of a division by zero.
glm::vec3 triangleNormal(const glm::vec3 &p0, const glm::vec3 &p1, const glm::vec3 &p2) {
    const glm::vec3 cross = glm::cross(p1 - p0, p2 - p0);
    const float length = glm::length(cross);
    if(!(length > 0.0f) || !std::isfinite(length))
        return glm::vec3(0.0f, 1.0f, 0.0f);
    return cross / length;
}

std::unique_ptr<ModelBuilder> makeSectionBuilder() {
    auto model = std::make_unique<ModelBuilder>();
    using namespace Utilities::DataTypes;
    model->addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    model->addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
    model->addVertexComponent(ModelBuilder::COLORS_0_COMPONENT_NAME, FLOAT, VEC3, false);
    model->addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true);
    model->addVertexComponent("_TileType", UNSIGNED_INT, SCALAR, false);
    model->setupVertexComponents(0);
    return model;
}

// Words of one section vertex: 3 + 3 + 3 floats, the texture coordinate's
// two bytes in one word and the tile type in another.
constexpr size_t SECTION_VERTEX_WORDS = 11;

void storeFloats(uint32_t *words, const glm::vec3 &value) {
    std::memcpy(words, &value.x, sizeof(float));
    std::memcpy(words + 1, &value.y, sizeof(float));
    std::memcpy(words + 2, &value.z, sizeof(float));
}

// The vertex is assembled as words, each value stored as its component type
// stores it (floats as they are, the two texture coordinate bytes least
// significant first), and handed over whole: the builder checks its layout
// once per vertex instead of once per value.
void addVertex(ModelBuilder &model, const glm::vec3 &position, const glm::vec3 &normal, const glm::vec3 &color,
    const TilResource::TextureCoordinate &coord, uint32_t meshType) {
    const std::vector<ModelBuilder::VertexComponent> &components = model.getVertexComponents();
    assert(model.getWordsPerVertex() == SECTION_VERTEX_WORDS);
    uint32_t words[SECTION_VERTEX_WORDS] = {};
    storeFloats(words + components[POSITION].wordOffset, position);
    storeFloats(words + components[NORMAL].wordOffset, normal);
    storeFloats(words + components[COLOR].wordOffset, color);
    words[components[TEX_COORD].wordOffset] = static_cast<uint32_t>(coord.u) | static_cast<uint32_t>(coord.v) << 8;
    words[components[TILE_TYPE].wordOffset] = meshType;
    model.addVertexWords(words);
}

// The triangles of one cell, bucketed by the cells their outline touches, so
// a vertical ray only tests the triangles that can lie under it.
class TriangleBuckets {
public:
    explicit TriangleBuckets(const std::vector<Utilities::Collision::Triangle> &triangles) {
        for(size_t index = 0; index < triangles.size(); index++)
            addTriangle(triangles[index], index);
    }

    const std::vector<size_t> *at(float x, float z) const {
        const int row = bucketOf(x), column = bucketOf(z);
        if(row < 0 || column < 0)
            return nullptr;
        return &buckets[row][column];
    }

private:
    static constexpr float MARGIN = 0.001f;
    static constexpr int SIDE = TilResource::AMOUNT_OF_TILES;

    // Rays outside -8 to 8 fall into no bucket; they meet no triangle either,
    // as every triangle lies inside the section.
    static int bucketOf(float value) {
        const float shifted = std::floor(value + SIDE / 2);
        if(!(shifted >= 0.0f) || shifted >= SIDE)
            return -1;
        return static_cast<int>(shifted);
    }

    static int clampBucket(float value) {
        const float shifted = std::floor(value + SIDE / 2);
        if(!(shifted >= 0.0f))
            return 0;
        return shifted >= SIDE ? SIDE - 1 : static_cast<int>(shifted);
    }

    void addTriangle(const Utilities::Collision::Triangle &triangle, size_t index) {
        float minimum[2] = {triangle.getPoint(0).x, triangle.getPoint(0).z}, maximum[2] = {minimum[0], minimum[1]};
        for(unsigned corner = 1; corner < 3; corner++) {
            const float values[2] = {triangle.getPoint(corner).x, triangle.getPoint(corner).z};
            for(int axis = 0; axis < 2; axis++) {
                minimum[axis] = std::min(minimum[axis], values[axis]);
                maximum[axis] = std::max(maximum[axis], values[axis]);
            }
        }
        for(int row = clampBucket(minimum[0] - MARGIN); row <= clampBucket(maximum[0] + MARGIN); row++) {
            for(int column = clampBucket(minimum[1] - MARGIN); column <= clampBucket(maximum[1] + MARGIN); column++)
                buckets[row][column].push_back(index);
        }
    }

    std::vector<size_t> buckets[SIDE][SIDE];
};

}

TilResource::TilResource() : heightGrid(0, 0), headerValues{}, cells{}, meshLibrarySize(0) {}

TilResource::TilResource(const TilResource &other)
    : ModelResource(other), heightGrid(other.heightGrid), headerValues{}, cells{}, meshLibrarySize(0) {}

TilResource::~TilResource() = default;

std::string TilResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t TilResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

Resource *TilResource::duplicate() const {
    return new TilResource(*this);
}

void TilResource::setTextureName(uint32_t slot, const std::string &name) {
    if(slot < TEXTURE_SLOTS)
        textureNames[slot] = name;
}

void TilResource::linkTextures(const std::vector<BMPResource *> &textures) {
    for(const BMPResource *texture : textures) {
        if(texture == nullptr || texture->getImageFormat() == nullptr)
            continue;
        for(uint32_t slot = 0; slot < TEXTURE_SLOTS; slot++) {
            if(BMPResource::textureID(slot) == texture->getResourceID())
                setTextureName(slot, texture->getImageFileName());
        }
    }
}

std::vector<TilResource *> TilResource::getVector(IFF &container) {
    std::vector<TilResource *> sections;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        sections.push_back(dynamic_cast<TilResource *>(resource));
    return sections;
}

// The payload opens with one chunk:
//   0  4  tag "Sect" (anything else: the section stays empty)
//   4  4  size, counting these 8 bytes
//   8  .. the section; bytes after the chunk are not read
bool TilResource::parse(const ParseSettings &settings) {
    if(getData() == nullptr) {
        noteDamage("it has no data, so no section was decoded");
        return false;
    }
    Buffer::Reader reader = getData()->getReader();
    const Buffer::Reader::ChunkHeader chunk = reader.readChunkHeader(settings.endian);
    if(chunk.tag != SECT_TAG) {
        // Passed over, a size below 8 as an empty chunk; it must still fit.
        reader.skipChunkPayload(chunk);
        noteDamage("its first chunk is not Sect, so no section was decoded");
        return true;
    }
    // A "Sect" chunk whose size is below 8 does not fit.
    Buffer::Reader section = reader.readChunkPayload(chunk, Buffer::Reader::ShortChunk::REFUSED);
    parseSection(section, settings);
    noteTileDamage();
    return true;
}

// The "Sect" chunk after its header, in order: colour count (u16), texture
// coordinate count (u16), height points, header values, cells, mesh library,
// zero padding, texture coordinates, colours, graphics words.
void TilResource::parseSection(Buffer::Reader &reader, const ParseSettings &settings) {
    meshLibrary.clear();
    textureCoordinates.clear();
    colors.clear();
    graphics.clear();
    collisionTriangles.clear();

    const uint16_t colorCount = reader.readU16(settings.endian);
    const uint16_t textureCoordCount = reader.readU16(settings.endian);
    if(settings.outputLevel >= 3) {
        *settings.output << "Mission::TilResource::load() id = " << std::dec << getResourceID() << "\n"
                         << "Mission::TilResource::load() loc = 0x" << std::hex << getOffset() << std::dec << "\n"
                         << "Color amount = " << colorCount << "\n"
                         << "texture_cordinates_amount = " << textureCoordCount << "\n";
    }
    parseHeightPoints(reader);
    parseHeaderValues(reader, settings);
    parseMeshLibrary(reader, settings);
    skipPadding(reader, settings);
    parseTables(reader, colorCount, textureCoordCount, settings);

    for(uint32_t row = 0; row < AMOUNT_OF_TILES; row++) {
        for(uint32_t column = 0; column < AMOUNT_OF_TILES; column++)
            createPhysicsCell(row, column);
    }
}

// 17 rows (y) of 17 points (x), each three signed bytes: layers 0, 1, 2.
void TilResource::parseHeightPoints(Buffer::Reader &reader) {
    heightGrid = HeightGrid(POINTS_PER_SIDE, POINTS_PER_SIDE);
    for(unsigned short y = 0; y < POINTS_PER_SIDE; y++) {
        for(unsigned short x = 0; x < POINTS_PER_SIDE; x++) {
            HeightmapPixel pixel;
            for(int8_t &channel : pixel.channel)
                channel = reader.readI8();
            heightGrid.setValue(x, y, pixel);
        }
    }
}

//   0   4  unknown, read raw and dropped
//   4   1  unknown, dropped
//   5  84  21 × (u16 value, 2 raw bytes dropped): V0, H1..H4, A1[4]..A4[4]
//  89   2  check value: its low byte is expected to be 0
//  91   2  V21
// The values are kept grouped as V0; H1, A1[4]; ...; H4, A4[4]; V21.
void TilResource::parseHeaderValues(Buffer::Reader &reader, const ParseSettings &settings) {
    reader.readU32(Buffer::NO_SWAP);
    reader.readU8();
    auto readValue = [&](size_t slot) {
        headerValues[slot] = reader.readU16(settings.endian);
        reader.readU16(Buffer::NO_SWAP);
    };
    readValue(0);
    for(size_t group = 0; group < 4; group++)
        readValue(1 + group * 5);
    for(size_t group = 0; group < 4; group++) {
        for(size_t item = 0; item < 4; item++)
            readValue(2 + group * 5 + item);
    }
    const uint16_t check = reader.readU16(settings.endian);
    if((check & 0xFF) != 0 && settings.outputLevel >= 1)
        *settings.output << "Error expected zero in the Til resource.\n";
    headerValues[21] = reader.readU16(settings.endian);
}

//   0  512  cells, 16 rows of 16 u16: bits 0-5 tile count, 6-15 first tile
// 512    2  mesh library size; the library holds size >> 6 words
// 514    2  unknown, dropped
// 516   ..  tile words, u32 each
void TilResource::parseMeshLibrary(Buffer::Reader &reader, const ParseSettings &settings) {
    for(auto &row : cells) {
        for(uint16_t &cell : row)
            cell = reader.readU16(settings.endian);
    }
    meshLibrarySize = reader.readU16(settings.endian);
    reader.readU16(settings.endian);
    const uint32_t tileCount = meshLibrarySize >> 6;
    for(uint32_t index = 0; index < tileCount; index++)
        meshLibrary.push_back({reader.readU32(settings.endian)});
}

// Zero words may pad the library; the first non-zero word starts the texture coordinates.
void TilResource::skipPadding(Buffer::Reader &reader, const ParseSettings &settings) {
    uint32_t skipped = 0;
    while(reader.readU32(settings.endian) == 0)
        skipped++;
    reader.setPosition(reader.getPosition() - 4);
    if(skipped != 0 && settings.outputLevel >= 3) {
        *settings.output << "\n"
                         << "The resource number " << getIndexWithinTag() << " has "
                         << "1"
                         << " skipped.\n"
                         << "mesh_library_size is 0x" << std::hex << meshLibrarySize << " or 0x" << (meshLibrarySize >> 4)
                         << std::dec << " or " << (meshLibrarySize >> 6) << "\n";
    }
}

// Texture coordinates (u8 u, u8 v each), colours (u16 each, 5-5-5), then
// graphics words (u16 each) up to the end of the chunk; an odd last byte is left.
void TilResource::parseTables(
    Buffer::Reader &reader, uint16_t colorCount, uint16_t textureCoordCount, const ParseSettings &settings) {
    for(uint32_t index = 0; index < textureCoordCount; index++) {
        const uint8_t u = reader.readU8();
        textureCoordinates.push_back({u, reader.readU8()});
    }
    for(uint32_t index = 0; index < colorCount; index++)
        colors.push_back(reader.readU16(settings.endian));
    while(reader.totalSize() - reader.getPosition() >= 2)
        graphics.push_back({reader.readU16(settings.endian)});
}

struct TilResource::TileCensus {
    size_t pastLibrary = 0;
    size_t pastGraphics = 0;
    // Tiles whose graphics word takes a colour from an empty colour table.
    size_t uncoloured = 0;
    // Tiles that give the model a triangle.
    size_t drawn = 0;
};

// Every tile that a cell names, in cell order, against the library, the
// graphics words and the colours.
TilResource::TileCensus TilResource::takeCensus() const {
    TileCensus census;
    for(const auto &row : cells) {
        for(const uint16_t cell : row) {
            for(uint32_t t = 0; t < (cell & TILE_COUNT_MASK); t++) {
                Tile tile;
                if(!findTile((cell >> TILE_START_SHIFT) + t, tile))
                    census.pastLibrary++;
                else if(tile.graphicsIndex() >= graphics.size())
                    census.pastGraphics++;
                else {
                    census.uncoloured += graphics[tile.graphicsIndex()].type() == 2 && colors.empty() ? 1 : 0;
                    census.drawn += Til::Mesh::vertexCount(tile.meshType()) != 0 ? 1 : 0;
                }
            }
        }
    }
    return census;
}

// A tile past the library is left out of the model and the collision
// triangles, one past the graphics words out of the model; the others are
// drawn without the colours or texture coordinates their tables lack.
void TilResource::noteTileDamage() {
    const TileCensus census = takeCensus();
    if(census.pastLibrary != 0)
        noteDamage(std::to_string(census.pastLibrary) + " of its tiles lie past its tile library, so they were left out");
    if(census.pastGraphics != 0)
        noteDamage(
            std::to_string(census.pastGraphics) + " of its tiles name a graphics word past its table, so they were left out");
    if(census.uncoloured != 0)
        noteDamage(std::to_string(census.uncoloured) +
            " of its tiles take a colour from an empty colour table, so they were not coloured");
    if(census.drawn != 0 && textureCoordinates.empty())
        noteDamage("its texture coordinate table is empty, so its tiles got no texture coordinates");
}

bool TilResource::findTile(size_t index, Tile &tile) const {
    // Cells are not checked when read, so a cell may name tiles past the library.
    if(index >= meshLibrary.size())
        return false;
    tile = meshLibrary[index];
    return true;
}

glm::vec3 TilResource::shadingColor(const TileGraphics &graphicsWord) const {
    switch(graphicsWord.type()) {
    case 0:
    case 1: {
        // 128 is full brightness; larger shades brighten beyond it.
        const float shade = graphicsWord.shading() / 128.0f;
        return glm::vec3(shade, shade, shade);
    }
    case 2: {
        // A colour tile of a section without colours is drawn unshaded.
        if(colors.empty())
            return glm::vec3(1.0f, 1.0f, 1.0f);
        const uint16_t color = colors[graphicsWord.shading() % colors.size()];
        return glm::vec3(((color >> 10) & 0x1F) / 31.0f, ((color >> 5) & 0x1F) / 31.0f, (color & 0x1F) / 31.0f);
    }
    default:
        return glm::vec3(1.0f, 1.0f, 1.0f);
    }
}

Til::Mesh::Input TilResource::cellInput(uint32_t row, uint32_t column) const {
    Til::Mesh::Input input = {};
    const unsigned short x = static_cast<unsigned short>(column), y = static_cast<unsigned short>(row);
    input.pixels[0] = heightGrid.getRef(x, y);
    input.pixels[1] = heightGrid.getRef(x, y + 1);
    input.pixels[2] = heightGrid.getRef(x + 1, y);
    input.pixels[3] = heightGrid.getRef(x + 1, y + 1);
    input.coordCount = static_cast<uint32_t>(textureCoordinates.size());
    input.coords = textureCoordinates.data();
    return input;
}

void TilResource::createPhysicsCell(uint32_t row, uint32_t column) {
    if(row >= AMOUNT_OF_TILES || column >= AMOUNT_OF_TILES)
        return;
    Til::Mesh::Input input = cellInput(row, column);

    const uint16_t cell = cells[row][column];
    for(uint32_t t = 0; t < (cell & TILE_COUNT_MASK); t++) {
        Tile tile;
        if(!findTile((cell >> TILE_START_SHIFT) + t, tile))
            continue;
        input.coordIndex = tile.textureCoordIndex();
        glm::vec3 positions[MAX_TILE_VERTICES], colorsOut[MAX_TILE_VERTICES];
        TextureCoordinate coords[MAX_TILE_VERTICES];
        Til::Mesh::VertexData data = {positions, coords, colorsOut, 0, MAX_TILE_VERTICES};
        const uint32_t count = Til::Mesh::createTile(input, data, tile.meshType());
        // The collision frame: height point (x, y) lands at X = y - 8, Z = x - 8,
        // so rows run along +X, columns along +Z, and the section spans -8 to 8
        // in both. It is not the model frame (addPartialCell) on purpose: the
        // triangles serve the height image, whose rays find their cell at row
        // floor(X + 8), column floor(Z + 8) and whose pixels keep the height
        // grid's orientation, column across and row down.
        for(uint32_t v = 0; v < count; v++) {
            positions[v].x = static_cast<float>(-((8.0 - row - 0.5) + positions[v].x));
            positions[v].z = static_cast<float>(-((8.0 - column - 0.5) + positions[v].z));
        }
        for(uint32_t v = 0; v + 2 < count; v += 3)
            collisionTriangles.emplace_back(positions[v], positions[v + 1], positions[v + 2]);
    }
}

Utilities::Image2D TilResource::getImage() const {
    Utilities::Image2D image(
        heightGrid.getWidth(), heightGrid.getHeight(), Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP);
    for(unsigned short y = 0; y < heightGrid.getHeight(); y++) {
        for(unsigned short x = 0; x < heightGrid.getWidth(); x++) {
            const HeightmapPixel pixel = heightGrid.getValue(x, y);
            image.writePixel(x, y,
                {(pixel.channel[0] + 128) / 256.0f, (pixel.channel[1] + 128) / 256.0f, (pixel.channel[2] + 128) / 256.0f, 1.0f});
        }
    }
    return image;
}

Utilities::Image2D TilResource::getHeightMap(uint32_t pixelsPerUnit) const {
    const uint32_t side = AMOUNT_OF_TILES * pixelsPerUnit;
    const unsigned short imageSide = static_cast<unsigned short>(side & 0xFFF0);
    Utilities::Image2D image(imageSide, imageSide, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP);
    if(pixelsPerUnit == 0)
        return image;
    const float extent = 16.0f - 1.0f / pixelsPerUnit;
    const float step = extent / (side - 1);
    const float half = extent * 0.5f;
    const TriangleBuckets buckets(collisionTriangles);

    for(uint32_t i = 0; i < side; i++) {
        for(uint32_t j = 0; j < side; j++) {
            const float x = step * j - half, z = step * i - half;
            const glm::vec3 start(x, 6.0f, z), end(x, 5.0f, z);
            float best = 1000000.0f;
            if(const std::vector<size_t> *bucket = buckets.at(x, z)) {
                for(size_t index : *bucket)
                    best = collisionTriangles[index].getClosestHit(start, end, best);
            }
            Utilities::PixelFormatColor::GenericColor color = {1.0f, 0.0f, 0.0f, 1.0f};
            if(best > 12.0f && best < 1000000.0f)
                color = {0.0f, 1.0f, 1.0f, 1.0f};
            else if(best <= 12.0f) {
                const float grey = (12.0f - best) * 0.083333336f;
                color = {grey, grey, grey, 1.0f};
            }
            if(i < imageSide && j < imageSide)
                image.writePixel(static_cast<unsigned short>(i), static_cast<unsigned short>(j), color);
        }
    }
    return image;
}

void TilResource::addPartialCell(ModelBuilder &model, uint32_t textureSlot, uint32_t row, uint32_t column, float rowOffset,
    float columnOffset, ShadeRange range) const {
    // The cell's corners are looked up once its first tile of the slot comes.
    Til::Mesh::Input input{};
    bool haveInput = false;
    const uint16_t cell = cells[row][column];
    for(uint32_t t = 0; t < (cell & TILE_COUNT_MASK); t++) {
        Tile tile;
        if(!findTile((cell >> TILE_START_SHIFT) + t, tile) || tile.graphicsIndex() >= graphics.size())
            continue;
        const TileGraphics graphicsWord = graphics[tile.graphicsIndex()];
        if(textureSlot != TEXTURE_SLOTS && graphicsWord.textureSlot() != textureSlot)
            continue;
        if(!haveInput) {
            input = cellInput(row, column);
            haveInput = true;
        }
        input.coordIndex = tile.textureCoordIndex();
        glm::vec3 shade = shadingColor(graphicsWord);
        if(range == ShadeRange::CLAMPED)
            shade = glm::min(shade, glm::vec3(1.0f));
        for(glm::vec3 &color : input.colors)
            color = shade;

        glm::vec3 positions[MAX_TILE_VERTICES], colorsOut[MAX_TILE_VERTICES], normals[MAX_TILE_VERTICES];
        TextureCoordinate coords[MAX_TILE_VERTICES];
        Til::Mesh::VertexData data = {positions, coords, colorsOut, 0, MAX_TILE_VERTICES};
        const uint32_t count = Til::Mesh::createTile(input, data, tile.meshType());
        // The model frame: height point (x, y) lands at X = y - 8.5 - rowOffset,
        // Z = 8.5 + columnOffset - x, so rows run along +X and columns along -Z;
        // at offset zero the section spans X from -8.5 to 7.5 and Z from -7.5 to
        // 8.5. The renderer draws sections and the map export places them in
        // this frame; the collision frame (createPhysicsCell) differs, as the
        // height image needs, and no code relates one frame to the other.
        for(uint32_t v = 0; v < count; v++) {
            positions[v].x = -(rowOffset + 8.0f - row + positions[v].x);
            positions[v].z = (columnOffset + 8.0f - column) + positions[v].z;
        }
        for(uint32_t v = 0; v + 2 < count; v += 3)
            normals[v] = normals[v + 1] = normals[v + 2] = triangleNormal(positions[v], positions[v + 1], positions[v + 2]);
        for(uint32_t v = 0; v < count; v++)
            addVertex(model, positions[v], normals[v], colorsOut[v], coords[v], tile.meshType());
    }
}

// Bit k is set when a tile of some cell draws with texture slot k.
uint32_t TilResource::textureSlotsInUse() const {
    uint32_t slots = 0;
    for(const auto &row : cells) {
        for(const uint16_t cell : row) {
            for(uint32_t t = 0; t < (cell & TILE_COUNT_MASK); t++) {
                Tile tile;
                if(findTile((cell >> TILE_START_SHIFT) + t, tile) && tile.graphicsIndex() < graphics.size())
                    slots |= 1u << graphics[tile.graphicsIndex()].textureSlot();
            }
        }
    }
    return slots;
}

Utilities::ModelBuilder *TilResource::createPartial(
    uint32_t textureSlot, float rowOffset, float columnOffset, ShadeRange range) const {
    if(textureSlot > TEXTURE_SLOTS + 1)
        return nullptr;
    std::unique_ptr<ModelBuilder> model = makeSectionBuilder();
    // The material id is the resource id of the slot's texture (ids 1 to 8).
    // Slot 8 takes every tile and is left untextured; slot 9 matches no tile.
    if(textureSlot < TEXTURE_SLOTS)
        model->setMaterial(textureNames[textureSlot], BMPResource::textureID(textureSlot));
    else
        model->setMaterial("", 0);
    for(uint32_t row = 0; row < AMOUNT_OF_TILES; row++) {
        for(uint32_t column = 0; column < AMOUNT_OF_TILES; column++)
            addPartialCell(*model, textureSlot, row, column, rowOffset, columnOffset, range);
    }
    if(model->getCurrentVertex() < 3)
        return nullptr;
    return model.release();
}

Utilities::ModelBuilder *TilResource::createModel(const std::vector<std::string> *) const {
    return mergeSlots(ShadeRange::AS_STORED);
}

Utilities::ModelBuilder *TilResource::mergeSlots(ShadeRange range) const {
    if(meshLibrary.empty())
        return nullptr;
    std::vector<std::unique_ptr<ModelBuilder>> partials;
    std::vector<ModelBuilder *> parts;
    // A slot no tile uses would give no partial model: it is not built.
    const uint32_t slotsInUse = textureSlotsInUse();
    for(uint32_t slot = 0; slot < TEXTURE_SLOTS; slot++) {
        if((slotsInUse & (1u << slot)) == 0)
            continue;
        if(ModelBuilder *partial = createPartial(slot, 0.0f, 0.0f, range)) {
            partials.emplace_back(partial);
            parts.push_back(partial);
        }
    }
    int status = 0;
    ModelBuilder *model = ModelBuilder::combine(parts, status);
    if(status != 1) {
        std::cout << "Data::Mission::TilResource::createModel has a problem\n"
                  << "  combine has resulted in status " << std::dec << status << "\n";
    }
    return model;
}

int TilResource::write(const char *path, const std::vector<std::string> &arguments) const {
    const bool pointCloud = hasSwitch(arguments, POINT_CLOUD_MAP_SWITCH);
    const bool heightMap = hasSwitch(arguments, HEIGHT_MAP_SWITCH);
    const bool dry = hasSwitch(arguments, DRY_SWITCH);

    if(pointCloud && !dry)
        Utilities::ImageFormat::ImageFile(getImage()).write(path);
    if(heightMap && !dry)
        Utilities::ImageFormat::ImageFile(getHeightMap(8)).write(std::string(path) + "_height");

    std::unique_ptr<ModelBuilder> model(mergeSlots(ShadeRange::CLAMPED));
    if(model == nullptr || dry)
        return 0;
    return model->write(path, "til_" + std::to_string(getResourceID())) ? 1 : 0;
}

std::vector<std::string> TilResource::getExportSwitches() const {
    return {DRY_SWITCH, POINT_CLOUD_MAP_SWITCH, HEIGHT_MAP_SWITCH};
}

bool TilResource::hasExportFiles() const {
    return takeCensus().drawn != 0;
}

}
