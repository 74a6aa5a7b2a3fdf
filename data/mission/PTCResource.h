#ifndef DATA_MISSION_PTC_RESOURCE_H
#define DATA_MISSION_PTC_RESOURCE_H

#include "Resource.h"
#include "TagID.h"

#include "utilities/GridBase2D.h"
#include "utilities/Image2D.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;
class TilResource;

// The map tile grid ("Cptc"): one 32-bit cell per 16-unit square of the map,
// each naming the terrain section that covers it, or none. After loading the
// container hands the first grid of a file its sections and a map image.
class PTCResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    // Export switches: the whole map as one model, and the whole map's heights as an image.
    static constexpr const char *ENTIRE_MAP_SWITCH = "--PTC_ENTIRE_MAP";
    static constexpr const char *ENTIRE_HEIGHT_MAP_SWITCH = "--PTC_ENTIRE_HEIGHT_MAP";
    static constexpr uint32_t IDENTIFIER_TAG = tagID("Cptc");

    using Grid = Utilities::GridBase2D<unsigned int, Utilities::Grid2DPlacementNormal>;

    PTCResource();
    PTCResource(const PTCResource &other);
    ~PTCResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False without a data buffer, else true; data without a GRDB chunk is
    // noted as damage. Throws BufferOutOfBounds for a chunk that leaves the
    // data or a GRDB chunk too short for its cells.
    bool parse(const ParseSettings &settings) override;
    // A new grid with the same cells, the same (not owned) sections and a copy of the map image.
    Resource *duplicate() const override;
    // The map image, the whole-map height image or the whole-map model, by
    // switch; 0 on "--dry", 1 after the images, and for the model 1 when its
    // glTF was written, 0 when it could not be (named on standard error) and
    // -1 when there is no model to write.
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH, ENTIRE_MAP_SWITCH and ENTIRE_HEIGHT_MAP_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True when the grid holds a map image with pixels: only the first grid
    // of a file with terrain sections gets one, and a write without
    // switches writes nothing else.
    bool hasExportFiles() const override;

    unsigned short getWidth() const { return grid.getWidth(); }
    unsigned short getHeight() const { return grid.getHeight(); }
    // The cell at (x, y); the first cell outside the grid.
    unsigned int getCell(unsigned short x, unsigned short y) const { return grid.getValue(x, y); }
    const Grid &getGrid() const { return grid; }

    // The section a cell value selects from the section list, or null.
    TilResource *selectSection(unsigned int cell) const;
    // The section placed at (x, y), or null.
    TilResource *getSection(unsigned short x, unsigned short y) const { return selectSection(getCell(x, y)); }

    // Takes the terrain sections the cells select from (not owned) and makes
    // the map image of their point images, one 17 × 17 block per cell that
    // places a section; the container calls it once the file is loaded.
    void linkSections(const std::vector<TilResource *> &list);

    const std::vector<TilResource *> &getSections() const { return sections; }
    // The sections the cells select from; not owned.
    void setSections(const std::vector<TilResource *> &list) { sections = list; }
    // Null until the container sets it.
    const Utilities::Image2D *getMapImage() const { return mapImage.get(); }
    Utilities::Image2D *getMapImage() { return mapImage.get(); }
    // Replaces the map image; the grid owns the new one.
    void setMapImage(std::unique_ptr<Utilities::Image2D> image) { mapImage = std::move(image); }

    // The resources filed under "Cptc", each null when not a grid; not owning.
    static std::vector<PTCResource *> getVector(IFF &container);

private:
    void parseGrid(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    void writeHeightImage(const std::string &path) const;
    int writeModel(const std::string &path) const;

    Grid grid;
    std::unique_ptr<Utilities::Image2D> mapImage;
    std::vector<TilResource *> sections;
};

}

#endif // DATA_MISSION_PTC_RESOURCE_H
