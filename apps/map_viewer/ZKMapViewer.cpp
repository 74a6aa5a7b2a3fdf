// ZKMapViewer: shows the terrain of a whole mission map, found through the
// mission catalogue below "Data/Platform/" or given by path, with a camera
// flown over it, a blinking highlight stepped from one terrain section to
// the next, and screenshots.
#include "apps/common/FrameTimer.h"
#include "apps/common/ViewerMain.h"
#include "apps/map_viewer/FrameLoop.h"
#include "apps/map_viewer/Options.h"
#include "apps/map_viewer/Session.h"
#include "utilities/Writing/FileSizeSignal.h"

namespace {

using Apps::Common::FrameTimer;
using Apps::Common::ViewerMain;
using Apps::MapViewer::FrameLoop;
using Apps::MapViewer::Options;
using Apps::MapViewer::Session;

const Apps::Common::StopMessages STOP_MESSAGES = {
    "ZKMapViewer", Apps::Common::StopMessages::Text::FIRST_LINE, "ZKMapViewer: stopped by an unexpected error"};

int run(const Options &options) {
    const FrameTimer clock = FrameTimer::system();
    Session session;
    const int started = session.start(options, clock);
    if(started != Session::READY)
        return started;
    FrameLoop(session, session.overlay()).run(clock, session.lastFrame());
    return ViewerMain::DONE;
}

}

int main(int argc, char **argv) {
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::Writing::FileSizeSignal::ignore();
    Options options;
    return ViewerMain::run(argc, argv, options, STOP_MESSAGES, [&options] { return run(options); });
}
