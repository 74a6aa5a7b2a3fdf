/*
 * Builds and draws the terrain of a map. setupProgram compiles the world shaders, and setSections
 * makes one MeshDraw per listed section, its slot being the section's place in the list.
 * placeSections fills each MeshDraw with the grid cells that select it, advanceTime steps the
 * blink timers, and draw renders every placed copy shifted by CELL_SIZE per cell. placeSections
 * indexes meshDraws by each section's index within its tag, so setSections must run first; draw
 * reads the uniform locations that setupProgram looks up.
 */
#include "graphics/sdl2/gles2/Internal/World.h"

#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "utilities/ModelBuilder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <string>

namespace Graphics::SDL2::GLES2::Internal {

namespace {

// CurrentGlow and WhichTile would light up the tiles of one mesh type; they
// are never set, so _flashing stays 0.
const char *const WORLD_VERTEX_TEXT = "attribute vec4 POSITION;\n"
                                      "attribute vec2 TEXCOORD_0;\n"
                                      "attribute vec3 COLOR_0;\n"
                                      "attribute float _TileType;\n"
                                      "uniform mat4 Transform;\n"
                                      "uniform float CurrentGlow;\n"
                                      "uniform float WhichTile;\n"
                                      "varying vec3 vertex_colors;\n"
                                      "varying vec2 texture_coord_1;\n"
                                      "varying float _flashing;\n"
                                      "void main() {\n"
                                      "    vertex_colors = COLOR_0;\n"
                                      "    texture_coord_1 = TEXCOORD_0;\n"
                                      "    float state = 0.0;\n"
                                      "    if (WhichTile > _TileType - 0.5 && WhichTile < _TileType + 0.5)\n"
                                      "        state = 1.0;\n"
                                      "    _flashing = CurrentGlow * state;\n"
                                      "    gl_Position = Transform * vec4(POSITION.xyz, 1.0);\n"
                                      "}\n";

// Near-black texels are holes; the texture is shaded by the vertex colour.
const char *const WORLD_FRAGMENT_TEXT = "uniform sampler2D Texture;\n"
                                        "varying vec3 vertex_colors;\n"
                                        "varying vec2 texture_coord_1;\n"
                                        "varying float _flashing;\n"
                                        "void main() {\n"
                                        "    const float CUTOFF = 0.015625;\n"
                                        "    const vec4 INVERTED = vec4(1.0, 1.0, 1.0, 0.0);\n"
                                        "    vec4 color = texture2D(Texture, texture_coord_1);\n"
                                        "    if (color.r < CUTOFF && color.g < CUTOFF && color.b < CUTOFF)\n"
                                        "        discard;\n"
                                        "    if (color.a > 0.0125)\n"
                                        "        color.a = 0.5;\n"
                                        "    else\n"
                                        "        color.a = 1.0;\n"
                                        "    color = color * vec4(vertex_colors.xyz, 1.0);\n"
                                        "    gl_FragColor = (1.0 - _flashing) * color + _flashing * (INVERTED - color);\n"
                                        "}\n";

// The terrain model without export switches.
const std::vector<std::string> *const NO_ARGUMENTS = nullptr;

}

void World::setupProgram() {
    vertexShader.setShader(GL_VERTEX_SHADER, WORLD_VERTEX_TEXT);
    fragmentShader.setShader(GL_FRAGMENT_SHADER, WORLD_FRAGMENT_TEXT);
    // When either shader does not report the stage it was given, linking and the uniform lookups
    // are skipped, and both locations stay -1.
    if(vertexShader.getType() != GL_VERTEX_SHADER || fragmentShader.getType() != GL_FRAGMENT_SHADER)
        return;
    program.link(vertexShader, fragmentShader);
    // Looked up only after linking; a name the program lacks gives -1, which glUniform calls
    // ignore.
    textureUniform = glGetUniformLocation(program.getID(), "Texture");
    transformUniform = glGetUniformLocation(program.getID(), "Transform");
}

int World::setSections(
    const std::vector<Data::Mission::TilResource *> &sections, const std::map<uint32_t, Texture2D *> &textures) {
    meshDraws.clear();
    // Clearing and then resizing rebuilds every entry from defaults: no mesh, no positions, blink
    // period -1 and timer 0.
    meshDraws.resize(sections.size());
    int made = 0;
    for(std::size_t index = 0; index < sections.size(); index++) {
        MeshDraw &meshDraw = meshDraws[index];
        meshDraw.section = sections[index];
        if(meshDraw.section == nullptr)
            continue;
        // A section without tiles has no model: its mesh draw stays, without
        // a mesh, so that the indexes of the others hold.
        const std::unique_ptr<Utilities::ModelBuilder> builder(meshDraw.section->createModel(NO_ARGUMENTS));
        // A null builder or one with no vertices leaves the slot without a mesh.
        if(builder == nullptr || builder->getCurrentVertex() == 0)
            continue;
        // Each mesh is made for this world's program.
        meshDraw.mesh = std::make_unique<Mesh>(program);
        meshDraw.mesh->setup(*builder, textures);
        // Only built meshes count: for example, five sections with one null and one without tiles
        // give 3.
        made++;
    }
    return made;
}

template <typename Visit>
void World::forEachPlacement(const Data::Mission::PTCResource &grid, Visit visit) {
    // The grid is read column by column from its last column backwards. For width 4 and height 2,
    // the pass with a = 0 reads column 3 and gives the positions (-1, -2) and (0, -2).
    const int width = grid.getWidth();
    const int height = grid.getHeight();
    for(int a = 0; a < width; a++) {
        for(int y = 0; y < height; y++) {
            const Data::Mission::TilResource *section =
                grid.getSection(static_cast<unsigned short>(width - 1 - a), static_cast<unsigned short>(y));
            if(section == nullptr)
                continue;
            // A negative index turns into a huge one, which at() refuses too.
            MeshDraw &meshDraw = meshDraws.at(static_cast<std::size_t>(section->getIndexWithinTag()));
            // Integer halves centre the grid: width 5 gives a − 2 from -2 to 2, and width 4 gives
            // -2 to 1.
            visit(meshDraw, glm::i32vec2(y - height / 2, a - width / 2));
        }
    }
}

void World::placeSections(const Data::Mission::PTCResource &grid) {
    for(MeshDraw &meshDraw : meshDraws)
        meshDraw.positions.clear();
    // Counted first, so that each list is allocated once.
    std::vector<std::size_t> counts(meshDraws.size(), 0);
    // forEachPlacement hands out references into meshDraws, so the pointer difference is the
    // entry's index.
    forEachPlacement(grid, [&](MeshDraw &meshDraw, const glm::i32vec2 &) { counts[&meshDraw - meshDraws.data()]++; });
    for(std::size_t index = 0; index < meshDraws.size(); index++)
        meshDraws[index].positions.reserve(counts[index]);
    // The second pass visits the cells in the same order as the first, so each list fills exactly
    // the room reserved for it.
    forEachPlacement(grid, [](MeshDraw &meshDraw, const glm::i32vec2 &position) { meshDraw.positions.push_back(position); });
}

bool World::setBlinkPeriod(std::size_t index, float seconds) {
    if(index >= meshDraws.size())
        return false;
    meshDraws[index].blinkPeriod = seconds;
    // A timer of 0 counts as shown, so the section appears at once and first hides after one
    // period.
    meshDraws[index].blinkTimer = 0.0f;
    return true;
}

float World::advanceBlinkTimer(float timer, float period, float seconds) {
    // The negated test also catches a NaN period. Such a timer never moves, so a section that does
    // not blink stays shown.
    if(!(period > 0.0f))
        return timer;
    timer += seconds;
    // Worked in double. With period 1, timer 0.9 and step 0.2, the timer reaches 1.1 and drops to
    // -0.9. The section stays hidden until the timer climbs back to 0, about 0.9 seconds later.
    if(timer > period)
        timer = static_cast<float>(static_cast<double>(timer) - 2.0 * static_cast<double>(period));
    return timer;
}

void World::advanceTime(float seconds) {
    for(MeshDraw &meshDraw : meshDraws)
        meshDraw.blinkTimer = advanceBlinkTimer(meshDraw.blinkTimer, meshDraw.blinkPeriod, seconds);
}

void World::draw(const Graphics::Camera &camera) const {
    // The program is bound once for every copy that follows.
    glUseProgram(program.getID());
    const glm::mat4 &projectionView = camera.getProjectionView3D();
    for(const MeshDraw &meshDraw : meshDraws) {
        // Entries without a mesh, and sections in the hidden half of their blink, are skipped.
        if(meshDraw.mesh == nullptr || !meshDraw.isShown())
            continue;
        for(const glm::i32vec2 &position : meshDraw.positions) {
            // For example, position (-1, 2) gives the offset (-16, 0, 32).
            const glm::vec3 offset(static_cast<float>(CELL_SIZE * position.x), 0.0f, static_cast<float>(CELL_SIZE * position.y));
            // The translation is multiplied on the right of projectionView, so the copy moves in
            // world space before projection.
            const glm::mat4 transform = glm::translate(projectionView, offset);
            glUniformMatrix4fv(transformUniform, 1, GL_FALSE, glm::value_ptr(transform));
            // Each copy binds, draws and unbinds the mesh's arrays, right after its own transform
            // is set.
            meshDraw.mesh->bindArray();
            meshDraw.mesh->noPreBindDraw(textureUniform);
            meshDraw.mesh->unbindArray();
        }
    }
}

}
