#ifndef TESTS_SUPPORT_LIVE_VIEWER_FIXTURE_H
#define TESTS_SUPPORT_LIVE_VIEWER_FIXTURE_H

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/viewer/ViewerDriver.h"
#include "tests/support/viewer/ViewerWorkFolder.h"
#include "tests/support/viewer/VirtualDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Support {

// The fixture of both viewers' end-to-end suites. Each test runs the built
// viewer in a fresh working folder filled by ViewerWorkFolder::fill, with the
// key-binding file of KeyBindings, on one virtual display for the whole
// suite, and has the viewer tests' deadline (TestDeadline) for all it
// waits for.
//
//   class ZKMapViewerTest : public Support::LiveViewerFixture {
//   protected:
//       ZKMapViewerTest() : LiveViewerFixture(ZK_MAP_VIEWER, Support::MAP_VIEWER_TITLE) {}
//   };
//   TEST_F(ZKMapViewerTest, ...) {
//       auto viewer = show({"--width", "800"});
//       ...
//       closeAndExpectCleanEnd(*viewer);
//   }
class LiveViewerFixture : public testing::Test {
public:
    using Lines = std::vector<std::string>;
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // A command line that ends the viewer before there is a window to
    // drive, and what the viewer then gives: its status, standard output and
    // standard error.
    struct CommandLine {
        const char *name;
        std::vector<std::string> arguments;
        // On top of the driver's, such as SDL_VIDEODRIVER=dummy, with which
        // no window can be made.
        Environment environment;
        int status;
        testing::Matcher<const Lines &> output;
        testing::Matcher<const Lines &> errors;
    };

protected:
    // Below the working folder.
    static constexpr const char *BINDING_FILE = ViewerWorkFolder::BINDING_FILE;
    static constexpr const char *EXPORT_FOLDER = ViewerWorkFolder::EXPORT_FOLDER;
    // Where the catalogue finds the default mission on Windows.
    static constexpr const char *DEFAULT_MISSION_FILE = "Data/Platform/Windows/missions/ConFt";

    // The viewer's program and the title of its window.
    LiveViewerFixture(std::string program, std::string title);

    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is checked in SetUp, where it fails each test.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // The deadline starts first, so that writing the data folder counts too.
    void SetUp() override;
    // Nothing after the test, such as ending the suite's display, is held to it.
    void TearDown() override;

    ScratchFolder work;

    // The viewer started in the working folder, not waited for. The timeout
    // only guards against a hang, so it leaves room for a loaded machine.
    std::unique_ptr<ViewerDriver> launch(std::vector<std::string> arguments, Environment environment = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(120)) const;
    // The viewer launched with the swap counter preloaded, which writes its
    // SwapReport to report (replaced).
    std::unique_ptr<ViewerDriver> launchCountingSwaps(std::vector<std::string> arguments, const std::string &report) const;
    // Waits until the viewer's window is shown; false when it is not within
    // 30 seconds, or the viewer ends first.
    [[nodiscard]] bool windowShown(ViewerDriver &viewer) const;
    // The viewer with its window shown.
    std::unique_ptr<ViewerDriver> show(std::vector<std::string> arguments = {}) const;
    // Closes the window and expects a clean end with status 0.
    static void closeAndExpectCleanEnd(ViewerDriver &viewer);
    // Runs the viewer on the command line to its end and judges what it gave.
    void expectEndsAtOnce(const CommandLine &commandLine) const;

    // The frames a second the viewer draws with the arguments, over at least
    // two seconds of frames after its window was shown, as the swap counter
    // preloaded into it counts them; then the window is closed, which is to
    // end the viewer cleanly. 0 when it drew no two frames that far apart.
    double framesPerSecond(std::vector<std::string> arguments) const;

private:
    static std::unique_ptr<VirtualDisplay> display;
    static int displayStarted;
    std::string program;
    std::string title;
};

// Lines whose last ones are these.
MATCHER_P(EndsWithLines, last, "ends with the lines " + testing::PrintToString(last)) {
    return arg.size() >= last.size() && std::equal(last.begin(), last.end(), arg.end() - last.size());
}

// Lines whose last one the matcher matches.
MATCHER_P(LastLine, matcher, "whose last line " + testing::DescribeMatcher<std::string>(matcher)) {
    return !arg.empty() && testing::Matches(matcher)(arg.back());
}

}

#endif // TESTS_SUPPORT_LIVE_VIEWER_FIXTURE_H
