#ifndef GRAPHICS_ENVIRONMENT_H
#define GRAPHICS_ENVIRONMENT_H

#include "utilities/Image2D.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Data::Mission {
class BMPResource;
class ObjResource;
class PTCResource;
class TilResource;
}

namespace Graphics {

class Camera;
class EnvironmentInternalData;
class ModelInstance;
class Text2DBuffer;
class Window;

namespace SDL2::GLES2 {
class Window;
namespace Internal {
class FontSystem;
}
}

// The rendering environment: one back end ("OpenGL ES 2", an SDL2 window
// with an OpenGL context driven only through the OpenGL ES 2.0 call set).
// It owns the window it draws into, the GPU textures of the mission keyed by
// resource id, the shine texture of shiny model faces, the overlay fonts, the
// terrain world and the static, morph and skeletal model renderers.
class Environment {
public:
    // The one back-end identifier.
    static constexpr const char *IDENTIFIER = "OpenGL ES 2";

    // Results of setTilBlink.
    static constexpr int BLINK_SET = 1;
    static constexpr int BLINK_INDEX_OUT_OF_RANGE = 0;
    static constexpr int BLINK_NO_WORLD = -1;
    // Result of attachInstanceObj for a model type past the renderer's table.
    static constexpr int ATTACH_TYPE_OUT_OF_RANGE = -1;

    // Starts SDL's video subsystem; SDL_InitSubSystem's result.
    static int initSystem();
    // Exactly one entry, "OpenGL ES 2".
    static std::vector<std::string> getAvailableIdentifiers();
    // A new environment (owned by the caller) for "OpenGL ES 2", null for any other text.
    static Environment *alloc(const std::string &identifier);

    // An environment without window, textures, fonts, models or world.
    Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    // Releases the fonts, the textures, the world and the renderers while the
    // window's GL context still lives, then deletes the window.
    virtual ~Environment();

    // "OpenGL ES 2".
    std::string getEnvironmentIdentifier() const;

    // Uploads every texture resource that has a colour image as an RGBA
    // texture filed under its resource id, and cuts the shine texture out of
    // the last one with id 10 (else the last one). Null entries are skipped.
    // A texture of an id already filed, in this list or an earlier one,
    // replaces the image of that id's texture, so meshes set up before show
    // it too. Returns the number of textures uploaded.
    int setupTextures(const std::vector<Data::Mission::BMPResource *> &textures);

    // Builds a mesh for every model in the renderer that suits it (static,
    // morph or skeletal), indexed by its position in the list (the model type).
    // Returns the number of meshes made.
    int setModelTypes(const std::vector<Data::Mission::ObjResource *> &models);

    // Builds the terrain world: one mesh per terrain section, placed at every
    // grid cell that refers to it. Returns the number of sections with a mesh.
    int setMap(const Data::Mission::PTCResource &grid, const std::vector<Data::Mission::TilResource *> &sections);

    // The number of terrain sections of the world, 0 without one.
    std::size_t getTilAmount() const;
    // Makes section index blink with that period in seconds (-1 turns it
    // off): BLINK_SET, BLINK_INDEX_OUT_OF_RANGE or BLINK_NO_WORLD.
    int setTilBlink(int index, float seconds);

    // Clears once, then draws the world, the models and the overlay text of
    // every camera of the window, swapping after each camera. Nothing without a window.
    void drawFrame() const;
    // As drawFrame, and returns the frame as shown: each camera's viewport as
    // read back just before its swap, in R8G8B8, top row first, of the
    // window's size (0 × 0 without a window).
    Utilities::Image2D drawAndReadFrame() const;

    // Advances the morph and skeletal animation clocks (ten frames a second)
    // and the terrain blink timers.
    void advanceTime(float seconds);

    // Registers a placed model instance of a model type with the renderer that
    // holds its mesh: 1, or ATTACH_TYPE_OUT_OF_RANGE leaving it unregistered.
    int attachInstanceObj(int modelType, ModelInstance &instance);

    // The bound window, or null before a window attached.
    Window *getWindow() const { return window; }
    // The back end's objects, for the back end's own classes.
    EnvironmentInternalData &getInternalData() const { return *internalData; }
    SDL2::GLES2::Internal::FontSystem *getFontSystem() const { return fontSystem; }

private:
    // Attaching is the only way a window gets here; loading fonts the only
    // way a font system does.
    friend class SDL2::GLES2::Window;
    friend class Text2DBuffer;

    // One camera's pass: viewport, state, world, models, text.
    void drawCamera(const Camera &camera) const;
    // The frame loop of drawFrame; capture, when not null, receives each
    // camera's viewport before its swap.
    void drawCameras(Utilities::Image2D *capture) const;

    EnvironmentInternalData *internalData;
    Window *window = nullptr;
    SDL2::GLES2::Internal::FontSystem *fontSystem = nullptr;
};

}

#endif // GRAPHICS_ENVIRONMENT_H
