#ifndef APPS_MODEL_VIEWER_SESSION_H
#define APPS_MODEL_VIEWER_SESSION_H

#include "apps/common/GraphicsSession.h"
#include "apps/common/MissionLoader.h"

#include <memory>
#include <string>

namespace Controls {
class System;
}

namespace Graphics {
class Text2DBuffer;
}

namespace Apps::ModelViewer {

class Options;

// Everything the model viewer holds, with the steps of its start-up in the
// order the viewer takes them: the mission files, the window, the scene,
// the camera and the controls. Released in the reverse order: the overlay
// text (its GL buffers need the context), then the input system, then the
// environment with its window and camera, then SDL, once it was started,
// and the catalogue with its containers last.
class Session {
public:
    // The catalogue looks for its files below dataFolder.
    explicit Session(const std::string &dataFolder = Common::MissionLoader::DATA_FOLDER);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // MissionLoader::LOADED, or the viewer's exit status.
    int loadMissions(const Options &options);
    // Starts SDL video and opens the window; the mission files are loaded
    // before. Returns the window's attach result.
    int openWindow(const Options &options);
    // The mission's textures, a mesh for every model and the overlay fonts.
    void setupScene();
    // The overlay text and one camera that looks down on the origin.
    void setupCamera(const Options &options);
    // The input system with the keyboard set. False when SDL's
    // game-controller subsystem does not start: there is then no input.
    bool startControls();
    // Shows the notice of a mission without models until the window is closed.
    void showNotice();
    // Reads the key bindings, or asks for them and writes them; a mission
    // without models has nothing to use keys on, so nothing is asked then.
    void setupControls();

    // After setupScene.
    bool hasModels() const { return modelsFound; }
    Data::Mission::IFF &mission() const { return missions.mission(); }
    Graphics::Environment &environment() const { return graphics.environment(); }
    // Only after setupCamera.
    Graphics::Text2DBuffer &overlay() const { return *overlayText; }
    // Only after startControls returned true.
    Controls::System &controls() const { return *inputs; }

private:
    Common::MissionLoader missions;
    Common::GraphicsSession graphics;
    std::unique_ptr<Controls::System> inputs;
    std::unique_ptr<Graphics::Text2DBuffer> overlayText;
    bool modelsFound = false;
    // What the window shows instead when the mission has no models.
    std::string notice;
};

}

#endif // APPS_MODEL_VIEWER_SESSION_H
