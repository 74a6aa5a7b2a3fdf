// ZKMapViewer: shows the terrain of a whole mission map, found through the
// mission catalogue below "Data/Platform/" or given by path, with a camera
// flown over it, a blinking highlight stepped from one terrain section to
// the next, and screenshots.
#include "apps/common/MissionLoader.h"
#include "apps/common/ViewerMain.h"
#include "apps/map_viewer/FrameLoop.h"
#include "apps/map_viewer/Options.h"
#include "apps/map_viewer/Session.h"

#include "graphics/Window.h"

namespace {

using Apps::Common::MissionLoader;
using Apps::Common::ViewerMain;
using Apps::MapViewer::FrameLoop;
using Apps::MapViewer::Options;
using Apps::MapViewer::Session;

const Apps::Common::StopMessages STOP_MESSAGES = {
    "ZKMapViewer", Apps::Common::StopMessages::Text::FIRST_LINE, "ZKMapViewer: stopped by an unexpected error"};

int run(const Options &options) {
    Session session;
    if(session.openWindow(options) != Graphics::Window::DONE)
        return ViewerMain::NO_WINDOW;
    const int loaded = session.loadMissions(options);
    if(loaded != MissionLoader::LOADED)
        return loaded;
    session.setupScene();
    session.setupCamera();
    const FrameLoop::Clock::time_point lastFrame = FrameLoop::Clock::now();

    if(session.setupControls())
        FrameLoop(session.environment(), session.camera(), session.overlay(), session.controls()).run(lastFrame);
    return ViewerMain::DONE;
}

}

int main(int argc, char **argv) {
    Options options;
    return ViewerMain::run(argc, argv, options, STOP_MESSAGES, [&options] { return run(options); });
}
