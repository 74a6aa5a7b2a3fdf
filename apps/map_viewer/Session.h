#ifndef APPS_MAP_VIEWER_SESSION_H
#define APPS_MAP_VIEWER_SESSION_H

#include "apps/common/FrameTimer.h"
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

// Everything the map viewer holds, and its start-up: the window, the
// mission files, the scene, the camera, the time stamp and the controls,
// in that order. Released in the reverse order: the input system, then the
// overlay text (its GL buffers need the context), then the environment with
// its window and camera, then SDL, and the catalogue with its containers
// last.
class Session {
public:
    // Result of start when the frame loop is to run.
    static constexpr int READY = 1;

    // The catalogue looks for its files below dataFolder.
    explicit Session(const std::string &dataFolder = Common::MissionLoader::DATA_FOLDER);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Takes the start-up steps for options, reading the time stamp from
    // clock and pausing the key prompts through it. READY, or the viewer's
    // exit status: ViewerMain::DONE when there is no input system or the
    // window was closed during the key prompts, ViewerMain::NO_WINDOW, or
    // the MissionLoader's failure.
    int start(const Options &options, const Common::FrameTimer &clock);

    Graphics::Environment &environment() const { return graphics.environment(); }
    // Only after start returned READY.
    Graphics::Camera &camera() const { return *camera3D; }
    Graphics::Text2DBuffer &overlay() const { return *overlayText; }
    Controls::System &controls() const { return *inputs; }
    // The time stamp the first frame's time runs from, taken before the
    // controls are set up, so that the key prompts count too.
    Common::FrameTimer::Clock::time_point lastFrame() const { return stamp; }

private:
    // Starts SDL video and opens the centred window, empty while the
    // mission files load. Returns the window's attach result.
    int openWindow(const Options &options);
    // MissionLoader::LOADED, or the viewer's exit status.
    int loadMissions(const Options &options);
    // The mission's textures, the overlay fonts and the terrain world.
    void setupScene();
    // The terrain world of the mission's first map tile grid.
    void loadTerrain();
    // The overlay text and one camera over the whole window.
    void setupCamera();
    // The input system with the keyboard and the cursor sets, its keys read
    // from the key-binding file or asked for. False when there is no input
    // system.
    bool setupControls(const Common::FrameTimer &clock);

    Common::MissionLoader missions;
    Common::GraphicsSession graphics;
    std::unique_ptr<Graphics::Text2DBuffer> overlayText;
    std::unique_ptr<Controls::System> inputs;
    // Owned by the window.
    Graphics::Camera *camera3D = nullptr;
    Common::FrameTimer::Clock::time_point stamp;
};

}

#endif // APPS_MAP_VIEWER_SESSION_H
