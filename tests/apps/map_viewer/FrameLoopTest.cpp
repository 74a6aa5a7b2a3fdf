// The map viewer's frame loop run inside the test: the viewer's own start-up
// steps over the generated data, input pushed into SDL's queue, and frames of
// lengths the test chooses, so that every result is exact.
#include "apps/map_viewer/FrameLoop.h"

#include "apps/common/MissionLoader.h"
#include "apps/map_viewer/Options.h"
#include "apps/map_viewer/Session.h"
#include "graphics/Window.h"
#include "tests/support/KeyBindings.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RecordingText.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/ViewerWorkFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

using Apps::MapViewer::FrameLoop;
using Apps::MapViewer::Session;
using Support::SdlEvents;

namespace {

std::chrono::nanoseconds lasting(double seconds) {
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

// The viewer as its start-up leaves it, with every input of the keyboard set
// bound to the keys of Support::KeyBindings, and its frame loop.
class MapViewerFrameTest : public testing::Test {
protected:
    Support::ViewerWorkFolder work{Support::KeyBindings::fileText()};
    Apps::MapViewer::Options options;
    std::unique_ptr<Session> session;
    std::unique_ptr<Support::RecordingText> lines;
    std::unique_ptr<FrameLoop> loop;

    void SetUp() override {
        ASSERT_EQ(work.error(), "");
        session = std::make_unique<Session>();
        Support::OutputCapture quiet(std::cout);
        ASSERT_EQ(session->openWindow(options), Graphics::Window::DONE);
        ASSERT_EQ(session->loadMissions(options), Apps::Common::MissionLoader::LOADED);
        session->setupScene();
        session->setupCamera();
        ASSERT_TRUE(session->setupControls());
        lines = std::make_unique<Support::RecordingText>(session->overlay());
        loop = std::make_unique<FrameLoop>(session->environment(), session->camera(), *lines, session->controls());
        SdlEvents::drain();
    }
    void TearDown() override {
        loop.reset();
        lines.reset();
        session.reset();
    }

    void frame(double seconds) { loop->runFrame(lasting(seconds)); }
};

TEST_F(MapViewerFrameTest, UpHeldForOneSecondFliesSixteenUnitsForwards) {
    ASSERT_TRUE(SdlEvents::key("Up", SdlEvents::Press::DOWN));
    frame(1.0);
    EXPECT_EQ(lines->lineStarting("Position"), "Position = (16.000000, 0.000000, 32.000000)");
}

}
