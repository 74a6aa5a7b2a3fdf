/*
 * Runs the map viewer's start-up and keeps what it makes for the frame loop. start stops at the
 * first step that fails and returns that step's status. The scene and camera need the loaded
 * mission and the window's environment. The controls come last because the key prompts draw
 * through the overlay text that setupCamera makes.
 */
#include "apps/map_viewer/Session.h"

#include "apps/common/FrameTimer.h"
#include "apps/common/KeyPrompts.h"
#include "apps/common/OverlayFonts.h"
#include "apps/common/ViewerControls.h"
#include "apps/common/ViewerMain.h"
#include "apps/map_viewer/Options.h"

#include "controls/System.h"
#include "data/mission/BMPResource.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"

#include <iostream>
#include <vector>

namespace Apps::MapViewer {

namespace {

const std::string WINDOW_TITLE = "Zarnock Map Viewer";

// The far plane of the camera's 3D view.
constexpr float FAR_PLANE = 200.0f;

}

Session::Session(const std::string &dataFolder) : missions(dataFolder) {}

Session::~Session() = default;

int Session::start(const Options &options, const Common::FrameTimer &clock) {
    // Any attach result other than DONE becomes NO_WINDOW, so the window's own code is not passed
    // on.
    if(openWindow(options) != Graphics::Window::DONE)
        return Common::ViewerMain::NO_WINDOW;
    const int loaded = loadMissions(options);
    // The loader's failure status is returned unchanged as the exit status.
    if(loaded != Common::MissionLoader::LOADED)
        return loaded;
    setupScene();
    setupCamera();
    stamp = clock.now();
    // isQuit is read only when setupControls succeeded, so inputs is not null there.
    if(!setupControls(clock) || inputs->isQuit())
        return Common::ViewerMain::DONE;
    return READY;
}

int Session::openWindow(const Options &options) {
    graphics.startVideo();
    const int attached = graphics.openWindow(WINDOW_TITLE, options.width, options.height);
    if(attached != Graphics::Window::DONE)
        return attached;
    const int centred = graphics.window().center();
    // A window that fails to centre is only reported, and start goes on.
    if(centred != Graphics::Window::DONE)
        std::cout << "The window had failed to center! " << centred << std::endl;
    return attached;
}

int Session::loadMissions(const Options &options) {
    return missions.load(options.missionChoice());
}

void Session::setupScene() {
    Graphics::Environment &environment = graphics.environment();
    // Only the mission's own textures: terrain and models refer to them by id.
    environment.setupTextures(Data::Mission::BMPResource::getVector(missions.mission()));
    Common::OverlayFonts::load(environment, missions.mission(), missions.global(), Common::FontChoice::forMapViewer());
    loadTerrain();
}

// A mission without a map tile grid (a missing or unreadable file among
// them) shows an empty world.
void Session::loadTerrain() {
    Data::Mission::IFF &mission = missions.mission();
    const std::vector<Data::Mission::PTCResource *> grids = Data::Mission::PTCResource::getVector(mission);
    // Only the first grid is used, and a null first entry is treated like having no grid.
    if(grids.empty() || grids.front() == nullptr)
        return;
    graphics.environment().setMap(*grids.front(), Data::Mission::TilResource::getVector(mission));
}

// The first frame sets the camera's view.
void Session::setupCamera() {
    // The overlay text must exist first, because addCamera takes it by reference.
    overlayText.reset(Graphics::Text2DBuffer::alloc(graphics.environment()));
    camera3D = &graphics.addCamera(*overlayText, FAR_PLANE);
}

bool Session::setupControls(const Common::FrameTimer &clock) {
    // The mouse set gives the frame loop its middle-button drag and its wheel zoom.
    inputs = Common::ViewerControls::start(Common::ViewerControls::Cursor::MOUSE);
    if(inputs == nullptr)
        return false;
    // Needs the environment and the overlay text from the earlier steps, since the prompts are
    // shown through them.
    Common::KeyPrompts::setUpKeyBindings(
        *inputs, graphics.environment(), *overlayText, Common::KeyPromptOptions::forMapViewer(), clock);
    return true;
}

}
