#ifndef DATA_MISSION_TIL_RESOURCE_H
#define DATA_MISSION_TIL_RESOURCE_H

#include "ModelResource.h"
#include "TagID.h"

#include "utilities/Collision/Triangle.h"
#include "utilities/GridBase2D.h"
#include "utilities/Image2D.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

class BMPResource;
class IFF;

namespace Til::Mesh {
struct Input;
}

// One terrain section ("Ctil"): 16 × 16 tiles over a 17 × 17 grid of height
// points, with the tile library, texture coordinates, colours and graphics
// words that draw them, and the collision triangles cut from those tiles.
class TilResource : public ModelResource {
public:
    static const std::string FILE_EXTENSION;
    // Export switches: also write the height points, or the heights, as images.
    static constexpr const char *POINT_CLOUD_MAP_SWITCH = "--TIL_EXPORT_POINT_CLOUD_MAP";
    static constexpr const char *HEIGHT_MAP_SWITCH = "--TIL_EXPORT_HEIGHT_MAP";
    static constexpr uint32_t IDENTIFIER_TAG = tagID("Ctil");
    static constexpr unsigned AMOUNT_OF_TILES = 16;
    static constexpr unsigned POINTS_PER_SIDE = AMOUNT_OF_TILES + 1;
    static constexpr unsigned TEXTURE_SLOTS = 8;

    // Three height layers of one point; a step is 3/64 of a unit.
    struct HeightmapPixel {
        int8_t channel[3];
    };

    // A texture coordinate as stored: two bytes.
    struct TextureCoordinate {
        uint8_t u;
        uint8_t v;
    };

    // One tile word of the mesh library.
    struct Tile {
        uint32_t word;

        uint32_t textureCoordIndex() const { return (word >> 1) & 0x3FF; }
        uint32_t meshType() const { return (word >> 15) & 0x7F; }
        uint32_t graphicsIndex() const { return word >> 22; }
    };

    // One graphics word: shading and texture slot.
    struct TileGraphics {
        uint16_t word;

        uint32_t shading() const { return word & 0xFF; }
        uint32_t textureSlot() const { return (word >> 8) & 0x7; }
        uint32_t type() const { return (word >> 14) & 0x3; }
    };

    using HeightGrid = Utilities::GridBase2D<HeightmapPixel, Utilities::Grid2DPlacementNormal>;

    TilResource();
    TilResource(const TilResource &other);
    ~TilResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False without a data buffer; true, with nothing decoded, when the first
    // chunk is not "Sect". Throws BufferOutOfBounds on a truncated chunk.
    // Notes as damage a missing "Sect" chunk and tiles that name entries
    // past the tables they index.
    bool parse(const ParseSettings &settings) override;
    // A new section with this one's buffers, numbers and height grid.
    Resource *duplicate() const override;
    // The section as glTF, plus the point and height images on their
    // switches; 1 when the ".gltf" file was written, else 0.
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH, POINT_CLOUD_MAP_SWITCH and HEIGHT_MAP_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True when a tile gives the model a triangle, so that write makes its glTF.
    bool hasExportFiles() const override;

    using ModelResource::createModel;
    // The eight texture slots merged into one model, or null without tiles.
    Utilities::ModelBuilder *createModel(const std::vector<std::string> *arguments) const override;
    // How grey shades above 128, which brighten beyond full, reach the model:
    // as they are (for drawing) or clamped to 1 (for files, whose readers
    // take colours from 0 to 1 only).
    enum class ShadeRange {
        AS_STORED,
        CLAMPED
    };

    // The tiles of one texture slot (8: every tile) placed at the given
    // offsets, or null for a slot above 9 or fewer than 3 vertices.
    Utilities::ModelBuilder *createPartial(
        uint32_t textureSlot, float rowOffset, float columnOffset, ShadeRange range = ShadeRange::AS_STORED) const;

    // Appends the collision triangles of one cell; nothing outside 0 to 15.
    void createPhysicsCell(uint32_t row, uint32_t column);
    // The height points as a 17 × 17 R8G8B8 image, one layer per channel.
    Utilities::Image2D getImage() const;
    // A 16·n square R8G8B8 image of the terrain height by vertical rays.
    Utilities::Image2D getHeightMap(uint32_t pixelsPerUnit) const;

    const HeightGrid &getHeightGrid() const { return heightGrid; }
    const std::array<uint16_t, 22> &getHeaderValues() const { return headerValues; }
    // The cell word at (column, row); 0 outside the 16 × 16 cells.
    uint16_t getCell(uint32_t row, uint32_t column) const {
        return row < AMOUNT_OF_TILES && column < AMOUNT_OF_TILES ? cells[row][column] : 0;
    }
    uint16_t getMeshLibrarySize() const { return meshLibrarySize; }
    const std::vector<Tile> &getMeshLibrary() const { return meshLibrary; }
    const std::vector<TextureCoordinate> &getTextureCoordinates() const { return textureCoordinates; }
    const std::vector<uint16_t> &getColors() const { return colors; }
    const std::vector<TileGraphics> &getGraphics() const { return graphics; }
    const std::vector<Utilities::Collision::Triangle> &getCollisionTriangles() const { return collisionTriangles; }

    const std::string &getTextureName(uint32_t slot) const { return textureNames.at(slot); }
    // Names the image file of a texture slot; slots past 7 are ignored.
    void setTextureName(uint32_t slot, const std::string &name);
    // Names each texture slot after the image file of the last of textures
    // with the id the slot names; a slot none names keeps its name. The
    // container calls it once the file is loaded.
    void linkTextures(const std::vector<BMPResource *> &textures);

    // The resources filed under "Ctil", each null when not a section; not owning.
    static std::vector<TilResource *> getVector(IFF &container);

private:
    void parseSection(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    void parseHeightPoints(Utilities::Buffer::Reader &reader);
    void parseHeaderValues(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    void parseMeshLibrary(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    void skipPadding(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    void parseTables(
        Utilities::Buffer::Reader &reader, uint16_t colorCount, uint16_t textureCoordCount, const ParseSettings &settings);
    // How the cells' tiles fare against the tables they index.
    struct TileCensus;
    TileCensus takeCensus() const;
    void noteTileDamage();

    // The corner points and texture coordinates of one cell's tiles.
    Til::Mesh::Input cellInput(uint32_t row, uint32_t column) const;
    // The tile word at library index, or false when it is past the library.
    bool findTile(size_t index, Tile &tile) const;
    uint32_t textureSlotsInUse() const;
    glm::vec3 shadingColor(const TileGraphics &graphicsWord) const;
    void addPartialCell(Utilities::ModelBuilder &model, uint32_t textureSlot, uint32_t row, uint32_t column, float rowOffset,
        float columnOffset, ShadeRange range) const;
    Utilities::ModelBuilder *mergeSlots(ShadeRange range) const;

    HeightGrid heightGrid;
    std::array<uint16_t, 22> headerValues;
    uint16_t cells[AMOUNT_OF_TILES][AMOUNT_OF_TILES];
    uint16_t meshLibrarySize;
    std::vector<Tile> meshLibrary;
    std::vector<TextureCoordinate> textureCoordinates;
    std::vector<uint16_t> colors;
    std::vector<TileGraphics> graphics;
    std::array<std::string, TEXTURE_SLOTS> textureNames;
    std::vector<Utilities::Collision::Triangle> collisionTriangles;
};

}

#endif // DATA_MISSION_TIL_RESOURCE_H
