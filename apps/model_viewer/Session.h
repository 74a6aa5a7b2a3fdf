#ifndef APPS_MODEL_VIEWER_SESSION_H
#define APPS_MODEL_VIEWER_SESSION_H

#include "apps/common/FrameTimer.h"
#include "apps/common/GraphicsSession.h"
#include "apps/common/MissionLoader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls {
class System;
}

namespace Graphics {
class ModelInstance;
class Text2DBuffer;
}

namespace Apps::ModelViewer {

class Options;

// Everything the model viewer holds, and its start-up: the mission files,
// the window, the scene, the camera, the time stamp, the controls (with the
// notice of a mission without models) and the first model, in that order.
// Released in the reverse order: the first model's instance, unless the
// frame loop took it, then the overlay text (its GL buffers need the
// context), then the input system, then the environment with its window
// and camera, then SDL, once it was started, and the catalogue with its
// containers last.
class Session {
public:
    // Result of start when the frame loop is to run.
    static constexpr int READY = 1;

    // The model the start-up placed: its position in the mission's model
    // list, which may name no model, and its instance, registered when it does.
    struct PlacedModel {
        int32_t index = 0;
        std::unique_ptr<Graphics::ModelInstance> instance;
    };

    // The catalogue looks for its files below dataFolder.
    explicit Session(const std::string &dataFolder = Common::MissionLoader::DATA_FOLDER);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Takes the start-up steps for options, reading the time stamp from
    // clock and pausing the notice and the key prompts through it. READY, or
    // the viewer's exit status: ViewerMain::DONE when there is no input
    // system, the mission has no models (the notice was shown until the
    // window was closed) or the window was closed during the key prompts,
    // ViewerMain::NO_WINDOW, or the MissionLoader's failure.
    int start(const Options &options, const Common::FrameTimer &clock);

    Data::Mission::IFF &mission() const { return missions.mission(); }
    Graphics::Environment &environment() const { return graphics.environment(); }
    // Only after start returned READY.
    Graphics::Text2DBuffer &overlay() const { return *overlayText; }
    Controls::System &controls() const { return *inputs; }
    // The time stamp the first frame's time runs from, taken before the
    // controls are set up, so that the key prompts count too.
    Common::FrameTimer::Clock::time_point lastFrame() const { return stamp; }
    // Hands the first model over to the frame loop; its instance is null
    // afterwards, or when the start-up ended before placing it.
    PlacedModel takeFirstModel();

private:
    // MissionLoader::LOADED, or the viewer's exit status.
    int loadMissions(const Options &options);
    // Starts SDL video and opens the window; the mission files are loaded
    // before. Returns the window's attach result.
    int openWindow(const Options &options);
    // The mission's textures, a mesh for every model and the overlay fonts.
    void setupScene();
    // The overlay text and one camera that looks down on the origin.
    void setupCamera(const Options &options);
    // The input system with the keyboard set; for a mission without models,
    // the notice until the window is closed; then the key bindings, read, or
    // asked for and written. False when SDL's game-controller subsystem does
    // not start: there is then no input.
    bool setupControls(const Common::FrameTimer &clock);
    // One pass of the notice: printed, the inputs polled, drawn.
    void showNotice();
    // Places an instance of the model type index.
    void placeFirstModel(int32_t index);

    Common::MissionLoader missions;
    Common::GraphicsSession graphics;
    std::unique_ptr<Controls::System> inputs;
    std::unique_ptr<Graphics::Text2DBuffer> overlayText;
    PlacedModel firstModel;
    bool modelsFound = false;
    // What the window shows instead when the mission has no models.
    std::string notice;
    Common::FrameTimer::Clock::time_point stamp;
};

}

#endif // APPS_MODEL_VIEWER_SESSION_H
