#ifndef TESTS_APPS_MODEL_VIEWER_MODEL_VIEWER_FIXTURE_H
#define TESTS_APPS_MODEL_VIEWER_MODEL_VIEWER_FIXTURE_H

#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDeadline.h"
#include "tests/support/ViewerDriver.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ModelViewerTest {

using namespace std::chrono_literals;

const std::string TITLE = "Zarnock Individual Model Viewer";
// Where the catalogue looks for the default mission on Windows.
const std::string DEFAULT_MISSION_FILE = "Data/Platform/Windows/missions/ConFt";
// The key-binding file with the two keys the tests press: "a" for ACTION
// (the export) and "j" for JUMP (a plain step).
const std::string BINDINGS = R"({"ZarnockControl":{"subsystem":{"name":"Simple Direct Media Layer 2","major":1,"minor":0},)"
                             R"("InputSets":{"Player 1":{"ACTION":{"key":"A"},"JUMP":{"key":"J"}}}}})";

// For a failure message: what ended a wait early, when the test's
// deadline did; empty before it.
inline std::string deadlineNote() {
    return Support::TestDeadline::passed() ? "; " + Support::TestDeadline::note() : "";
}

inline std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for(const std::string &line : lines)
        text += line + "\n";
    return text;
}

[[nodiscard]] inline bool writeText(const std::string &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// Each test runs the viewer in a fresh working folder holding the generated
// data folder, the key bindings above and an empty export folder "out/", on
// one virtual display for the whole suite.
class ModelViewerFixture : public testing::Test {
protected:
    static std::unique_ptr<Support::VirtualDisplay> display;
    static int displayStarted;

    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is checked in SetUp, where it fails each test.
    static void SetUpTestSuite() {
        display = std::make_unique<Support::VirtualDisplay>();
        displayStarted = display->start();
    }
    static void TearDownTestSuite() { display.reset(); }

    Support::ScratchFolder work;

    // The deadline starts first, so that the data folder's making counts too.
    void SetUp() override {
        Support::TestDeadline::start(Support::TestDeadline::VIEWER_TEST);
        ASSERT_EQ(displayStarted, Support::VirtualDisplay::STARTED) << "the suite's Xvfb did not start";
        ASSERT_TRUE(display->isRunning()) << "the suite's Xvfb has ended";
        ASSERT_EQ(std::system((ZK_MAKE_SAMPLE_DATA " " + work.path() + " > /dev/null").c_str()), 0);
        ASSERT_TRUE(writeText(work.file("controls.json"), BINDINGS));
        ASSERT_EQ(std::system(("mkdir " + work.file("out")).c_str()), 0);
    }
    // Nothing after the test, such as ending the suite's display, is held to it.
    void TearDown() override { Support::TestDeadline::clear(); }

    // The viewer, started in the working folder; not yet waited for. The
    // timeout only guards against a hang, so it leaves room for a loaded machine.
    std::unique_ptr<Support::ViewerDriver> launch(const std::vector<std::string> &arguments,
        std::vector<std::pair<std::string, std::string>> environment = {}, std::chrono::milliseconds timeout = 120s) {
        Support::ViewerDriver::Options options(ZK_MODEL_VIEWER, arguments, work.path());
        options.environment = std::move(environment);
        options.timeout = timeout;
        auto viewer = std::make_unique<Support::ViewerDriver>(*display, options);
        EXPECT_TRUE(viewer->start());
        return viewer;
    }

    // The viewer with its window shown.
    std::unique_ptr<Support::ViewerDriver> show(const std::vector<std::string> &arguments) {
        auto viewer = launch(arguments);
        EXPECT_TRUE(viewer->waitForWindow(TITLE, 30s))
            << joined(viewer->outputLines()) << joined(viewer->errorLines()) << deadlineNote();
        return viewer;
    }

    // Closes the window and expects a clean end with status 0.
    static void closeAndExpectCleanEnd(Support::ViewerDriver &viewer) {
        EXPECT_TRUE(viewer.closeWindow());
        const Support::ViewerDriver::Exit exit = viewer.wait();
        EXPECT_TRUE(exit.exitedWith(0)) << exit.describe() << deadlineNote() << "\n" << joined(viewer.errorLines());
    }
};

inline std::unique_ptr<Support::VirtualDisplay> ModelViewerFixture::display;
inline int ModelViewerFixture::displayStarted = 0;

}

#endif // TESTS_APPS_MODEL_VIEWER_MODEL_VIEWER_FIXTURE_H
