// ZKMapViewer: shows the terrain of a whole mission map, found through the
// mission catalogue below "Data/Platform/" or given by path, with a camera
// flown over it, a blinking highlight stepped from one terrain section to
// the next, and screenshots.
#include "apps/common/GraphicsSession.h"
#include "apps/common/KeyPrompts.h"
#include "apps/common/MissionLoader.h"
#include "apps/common/OverlayFonts.h"
#include "apps/common/ViewerControls.h"
#include "apps/common/ViewerMain.h"
#include "apps/map_viewer/FrameLoop.h"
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
#include <memory>
#include <string>
#include <vector>

namespace {

using Apps::Common::KeyPrompts;
using Apps::Common::MissionLoader;
using Apps::Common::ViewerMain;
using Apps::MapViewer::FrameLoop;
using Apps::MapViewer::Options;

const std::string WINDOW_TITLE = "Zarnock Map Viewer";
const Apps::Common::StopMessages STOP_MESSAGES = {
    "ZKMapViewer", Apps::Common::StopMessages::Text::FIRST_LINE, "ZKMapViewer: stopped by an unexpected error"};

// The far plane of the camera's 3D view.
constexpr float FAR_PLANE = 200.0f;

// Everything the viewer holds, released in the reverse order: the input
// system, then the overlay text (its GL buffers need the context), then the
// environment with its window and camera, then SDL, and the catalogue with
// its containers last.
struct Session {
    MissionLoader missions;
    Apps::Common::GraphicsSession graphics;
    std::unique_ptr<Graphics::Text2DBuffer> overlay;
    std::unique_ptr<Controls::System> controls;
    // Owned by the window.
    Graphics::Camera *camera = nullptr;
};

// The window is open, empty, while the mission files load. Returns attach's result.
int openWindow(Session &session, const Options &options) {
    session.graphics.startVideo();
    const int attached = session.graphics.openWindow(WINDOW_TITLE, options.width, options.height);
    if(attached != Graphics::Window::DONE)
        return attached;
    const int centred = session.graphics.window().center();
    if(centred != Graphics::Window::DONE)
        std::cout << "The window had failed to center! " << centred << std::endl;
    return attached;
}

// MissionLoader::LOADED, or the viewer's exit status.
int loadMissions(Session &session, const Options &options) {
    const int loaded = session.missions.load(options.missionChoice());
    if(loaded == MissionLoader::TOO_FEW_FILES)
        std::cout << "The number IFF " << session.missions.loadedCount() << " is not enough." << std::endl;
    return loaded;
}

// The terrain world of the mission's first map tile grid. A mission without
// one (a missing or unreadable file among them) shows an empty world.
void loadTerrain(Session &session) {
    Data::Mission::IFF &mission = session.missions.mission();
    const std::vector<Data::Mission::PTCResource *> grids = Data::Mission::PTCResource::getVector(mission);
    if(grids.empty() || grids.front() == nullptr)
        return;
    session.graphics.environment().setMap(*grids.front(), Data::Mission::TilResource::getVector(mission));
}

void setupScene(Session &session) {
    Graphics::Environment &environment = session.graphics.environment();
    // Only the mission's own textures: terrain and models refer to them by id.
    environment.setupTextures(Data::Mission::BMPResource::getVector(session.missions.mission()));
    Apps::Common::OverlayFonts::load(
        environment, session.missions.mission(), session.missions.global(), Apps::Common::FontChoice::forMapViewer());
    loadTerrain(session);
}

// One camera over the whole window; the first frame sets its view.
void setupCamera(Session &session) {
    session.overlay.reset(Graphics::Text2DBuffer::alloc(session.graphics.environment()));
    session.camera = &session.graphics.addCamera(*session.overlay, FAR_PLANE);
}

// The input system with the keyboard set and the cursor set, its keys read
// from the key-binding file or asked for. False when there is no input
// system or the window was closed while the keys were asked for.
bool setupControls(Session &session) {
    session.controls = Apps::Common::ViewerControls::start(Apps::Common::ViewerControls::Cursor::MOUSE);
    if(session.controls == nullptr)
        return false;
    return KeyPrompts::setUpKeyBindings(*session.controls, session.graphics.environment(), *session.overlay,
               Apps::Common::KeyPromptOptions::forMapViewer()) != KeyPrompts::WINDOW_CLOSED;
}

int run(const Options &options) {
    Session session;
    if(openWindow(session, options) != Graphics::Window::DONE)
        return ViewerMain::NO_WINDOW;
    const int loaded = loadMissions(session, options);
    if(loaded != MissionLoader::LOADED)
        return loaded;
    setupScene(session);
    setupCamera(session);
    const FrameLoop::Clock::time_point lastFrame = FrameLoop::Clock::now();

    if(setupControls(session))
        FrameLoop(session.graphics.environment(), *session.camera, *session.overlay, *session.controls).run(lastFrame);
    return ViewerMain::DONE;
}

}

int main(int argc, char **argv) {
    Options options;
    return ViewerMain::run(argc, argv, options, STOP_MESSAGES, [&options] { return run(options); });
}
