// ZKModelViewer: shows the 3D models of one mission file one at a time,
// turning and animated. Releasing any key steps to the next model; releasing
// the "ACTION" key exports the model on screen and, the first time, every
// texture of the mission.
#include "apps/common/MissionLoader.h"
#include "apps/common/ViewerMain.h"
#include "apps/model_viewer/FrameLoop.h"
#include "apps/model_viewer/Options.h"
#include "apps/model_viewer/Session.h"

#include "controls/System.h"
#include "graphics/Window.h"

namespace {

using Apps::Common::MissionLoader;
using Apps::Common::ViewerMain;
using Apps::ModelViewer::FrameLoop;
using Apps::ModelViewer::Options;
using Apps::ModelViewer::Session;

const Apps::Common::StopMessages STOP_MESSAGES = {
    "ZKModelViewer", Apps::Common::StopMessages::Text::WHOLE, "ZKModelViewer: stopped by an error of an unknown kind"};

// The frame loop, which holds the model instance, goes before the session.
int run(const Options &options) {
    Session session;
    const int loaded = session.loadMissions(options);
    if(loaded != MissionLoader::LOADED)
        return loaded;
    if(session.openWindow(options) != Graphics::Window::DONE)
        return ViewerMain::NO_WINDOW;
    session.setupScene();
    session.setupCamera(options);
    const FrameLoop::Clock::time_point lastFrame = FrameLoop::Clock::now();

    if(!session.startControls())
        return ViewerMain::DONE;
    if(!session.hasModels())
        session.showNotice();
    session.setupControls();
    FrameLoop loop(session.environment(), session.overlay(), session.controls(), session.mission(), options.exportFolder);
    loop.placeFirstModel(options.firstModel);
    if(session.hasModels() && !session.controls().isQuit())
        loop.run(lastFrame);
    return ViewerMain::DONE;
}

}

int main(int argc, char **argv) {
    Options options;
    return ViewerMain::run(argc, argv, options, STOP_MESSAGES, [&options] { return run(options); });
}
