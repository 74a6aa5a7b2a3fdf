#ifndef APPS_MAP_VIEWER_SESSION_H
#define APPS_MAP_VIEWER_SESSION_H

#include "apps/common/GraphicsSession.h"
#include "apps/common/MissionLoader.h"

#include <memory>
#include <string>

namespace Controls {
class System;
}

namespace Graphics {
class Camera;
class Text2DBuffer;
}

namespace Apps::MapViewer {

class Options;

// Everything the map viewer holds, with the steps of its start-up in the
// order the viewer takes them: the window, the mission files, the scene,
// the camera and the controls. Released in the reverse order: the input
// system, then the overlay text (its GL buffers need the context), then the
// environment with its window and camera, then SDL, and the catalogue with
// its containers last.
class Session {
public:
    // The catalogue looks for its files below dataFolder.
    explicit Session(const std::string &dataFolder = Common::MissionLoader::DATA_FOLDER);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts SDL video and opens the centred window, empty while the
    // mission files load. Returns the window's attach result.
    int openWindow(const Options &options);
    // MissionLoader::LOADED, or the viewer's exit status.
    int loadMissions(const Options &options);
    // The mission's textures, the overlay fonts and the terrain world.
    void setupScene();
    // The overlay text and one camera over the whole window.
    void setupCamera();
    // The input system with the keyboard and the cursor sets, its keys read
    // from the key-binding file or asked for. False when there is no input
    // system or the window was closed while the keys were asked for.
    bool setupControls();

    Graphics::Environment &environment() const { return graphics.environment(); }
    // Only after setupCamera.
    Graphics::Camera &camera() const { return *camera3D; }
    Graphics::Text2DBuffer &overlay() const { return *overlayText; }
    // Only after setupControls returned true.
    Controls::System &controls() const { return *inputs; }

private:
    // The terrain world of the mission's first map tile grid.
    void loadTerrain();

    Common::MissionLoader missions;
    Common::GraphicsSession graphics;
    std::unique_ptr<Graphics::Text2DBuffer> overlayText;
    std::unique_ptr<Controls::System> inputs;
    // Owned by the window.
    Graphics::Camera *camera3D = nullptr;
};

}

#endif // APPS_MAP_VIEWER_SESSION_H
