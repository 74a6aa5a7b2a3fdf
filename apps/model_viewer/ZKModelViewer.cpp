// ZKModelViewer: shows the 3D models of one mission file one at a time,
// turning and animated. Releasing any key steps to the next model; releasing
// the "ACTION" key exports the model on screen and, the first time, every
// texture of the mission.
#include "apps/common/FrameTimer.h"
#include "apps/common/ViewerMain.h"
#include "apps/model_viewer/FrameLoop.h"
#include "apps/model_viewer/Options.h"
#include "apps/model_viewer/Session.h"
#include "utilities/Writing/FileSizeSignal.h"

namespace {

using Apps::Common::FrameTimer;
using Apps::Common::ViewerMain;
using Apps::ModelViewer::FrameLoop;
using Apps::ModelViewer::Options;
using Apps::ModelViewer::Session;

const Apps::Common::StopMessages STOP_MESSAGES = {
    "ZKModelViewer", Apps::Common::StopMessages::Text::WHOLE, "ZKModelViewer: stopped by an error of an unknown kind"};

int run(const Options &options) {
    const FrameTimer clock = FrameTimer::system();
    Session session;
    const int started = session.start(options, clock);
    if(started != Session::READY)
        return started;
    // The frame loop, which holds the model instance, goes before the session.
    FrameLoop(session, session.overlay(), options.exportFolder).run(clock, session.lastFrame());
    return ViewerMain::DONE;
}

}

int main(int argc, char **argv) {
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::Writing::FileSizeSignal::ignore();
    Options options;
    return ViewerMain::run(argc, argv, options, STOP_MESSAGES, [&options] { return run(options); });
}
