#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_WORLD_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_WORLD_H

#include "graphics/sdl2/gles2/Internal/Mesh.h"
#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Shader.h"

#include <glm/vec2.hpp>

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Data::Mission {
class PTCResource;
class TilResource;
}

namespace Graphics {
class Camera;
}

namespace Graphics::SDL2::GLES2::Internal {

class Texture2D;

// The terrain of a whole map: one mesh per terrain section, drawn once for
// every grid cell that places it, 16 units apart. One section at a time can
// blink, shown and hidden for a period each.
class World {
public:
    // Grid cells are 16 units apart.
    static constexpr int CELL_SIZE = 16;

    // One terrain section with the grid positions (a, b) it is drawn at,
    // translated by (16 a, 0, 16 b).
    struct MeshDraw {
        // Null for a section without tiles, or a list entry without a section.
        std::unique_ptr<Mesh> mesh;
        const Data::Mission::TilResource *section = nullptr;
        // Seconds; at or below 0 the section does not blink.
        float blinkPeriod = -1.0f;
        // Runs from -period to period; the section is hidden while it is negative.
        float blinkTimer = 0.0f;
        std::vector<glm::i32vec2> positions;

        bool isShown() const { return blinkTimer >= 0.0f; }
    };

    World() = default;
    World(const World &) = delete;
    World &operator=(const World &) = delete;
    virtual ~World() = default;

    // Compiles and links the world's shaders and looks up its uniforms.
    void setupProgram();

    // One mesh draw per entry of sections, in list order (the sections' order
    // within their tag), each with a mesh of the section's model when it has
    // one. Returns the number of meshes made.
    int setSections(const std::vector<Data::Mission::TilResource *> &sections, const std::map<uint32_t, Texture2D *> &textures);

    // Lists every grid cell that selects a section with the mesh draw of that
    // section's index within its tag. The grid's x axis runs backwards: the
    // copies are listed column by column from the grid's last column on, as
    // (y − height / 2, a − width / 2) for the a-th column so visited. Throws
    // std::out_of_range for a section whose index is not below the mesh draws.
    void placeSections(const Data::Mission::PTCResource &grid);

    // Makes that section blink with the period in seconds (at or below 0:
    // not at all) and restarts its timer. False for an index past the list.
    bool setBlinkPeriod(std::size_t index, float seconds);

    // Advances the timers of the blinking sections.
    void advanceTime(float seconds);

    // Draws every listed copy of every section with a mesh that is not blinked out.
    void draw(const Graphics::Camera &camera) const;

    const std::vector<MeshDraw> &getMeshDraws() const { return meshDraws; }
    const Program &getProgram() const { return program; }

    // One blink timer step: dt added, and past the period moved back by two periods.
    static float advanceBlinkTimer(float timer, float period, float seconds);

private:
    // Visits every grid cell that selects a section, in placement order,
    // with the mesh draw it belongs to and the position of the copy.
    template <typename Visit>
    void forEachPlacement(const Data::Mission::PTCResource &grid, Visit visit);

    Program program;
    Shader vertexShader;
    Shader fragmentShader;
    GLint textureUniform = -1;
    GLint transformUniform = -1;
    std::vector<MeshDraw> meshDraws;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_WORLD_H
