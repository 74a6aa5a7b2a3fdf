/*
 * Runs the built viewer end to end on one virtual display shared by a suite. The display is
 * started once per suite, and its outcome is checked in each SetUp, which also starts the test's
 * deadline and fills a fresh working folder with the key-binding file. launch builds a
 * ViewerDriver from the program, the arguments and that folder. show and framesPerSecond then wait
 * for the window, and closeAndExpectCleanEnd ends the viewer. framesPerSecond preloads a swap
 * counter and polls its report until enough seconds of frames are counted.
 */
#include "LiveViewerFixture.h"

#include "tests/support/viewer/KeyBindings.h"
#include "tests/support/process/TestDeadline.h"
#include "tests/support/viewer/SwapReport.h"
#include "tests/support/viewer/ViewerWorkFolder.h"

#include <cstdio>
#include <thread>

namespace Support {

namespace {

// The span of counted frames framesPerSecond waits for before closing the window, and the least it
// then expects to have been counted.
constexpr double MEASURED_SECONDS = 2.0;

}

// Shared by every test of a suite; displayStarted keeps start's result for SetUp to compare with
// STARTED.
std::unique_ptr<VirtualDisplay> LiveViewerFixture::display;
int LiveViewerFixture::displayStarted = 0;

LiveViewerFixture::LiveViewerFixture(std::string program, std::string title)
    : program(std::move(program)), title(std::move(title)) {}

void LiveViewerFixture::SetUpTestSuite() {
    display = std::make_unique<VirtualDisplay>();
    displayStarted = display->start();
}

void LiveViewerFixture::TearDownTestSuite() {
    display.reset();
}

void LiveViewerFixture::SetUp() {
    TestDeadline::start(TestDeadline::VIEWER_TEST);
    // ASSERT ends SetUp at the first failure, so no test body runs without a live display.
    ASSERT_EQ(displayStarted, VirtualDisplay::STARTED) << "the suite's Xvfb did not start";
    ASSERT_TRUE(display->isRunning()) << "the suite's Xvfb has ended";
    ASSERT_EQ(ViewerWorkFolder::fill(work, KeyBindings::fileText()), "");
}

void LiveViewerFixture::TearDown() {
    TestDeadline::clear();
}

std::unique_ptr<ViewerDriver> LiveViewerFixture::launch(
    std::vector<std::string> arguments, Environment environment, std::chrono::milliseconds timeout) const {
    ViewerDriver::Options options(program, std::move(arguments), work.path());
    options.environment = std::move(environment);
    options.timeout = timeout;
    auto viewer = std::make_unique<ViewerDriver>(*display, options);
    // The driver is returned even when start fails, so the caller's own expectations still run and
    // report.
    EXPECT_TRUE(viewer->start()) << program;
    return viewer;
}

std::unique_ptr<ViewerDriver> LiveViewerFixture::launchCountingSwaps(
    std::vector<std::string> arguments, const std::string &report) const {
    // An old report is removed first so that it cannot be read as this run's count; its result is
    // not checked, since there may be no old report.
    std::remove(report.c_str());
    // The counter comes before a sanitizer build's runtime, which then has to be told that is fine.
    return launch(std::move(arguments),
        {{"LD_PRELOAD", ZK_SWAP_COUNTER}, {"ZK_SWAP_REPORT", report},
            {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}});
}

bool LiveViewerFixture::windowShown(ViewerDriver &viewer) const {
    return viewer.waitForWindow(title, std::chrono::seconds(30));
}

std::unique_ptr<ViewerDriver> LiveViewerFixture::show(std::vector<std::string> arguments) const {
    auto viewer = launch(std::move(arguments));
    EXPECT_TRUE(windowShown(*viewer)) << viewer->poll().describe() << "; " << TestDeadline::note() << "\n"
                                      << joined(viewer->outputLines()) << joined(viewer->errorLines());
    return viewer;
}

void LiveViewerFixture::closeAndExpectCleanEnd(ViewerDriver &viewer) {
    EXPECT_TRUE(viewer.closeWindow());
    const ViewerDriver::Exit exit = viewer.wait();
    EXPECT_TRUE(exit.exitedWith(0)) << exit.describe() << "; " << TestDeadline::note() << "\n" << joined(viewer.errorLines());
}

void LiveViewerFixture::expectEndsAtOnce(const CommandLine &commandLine) const {
    SCOPED_TRACE(commandLine.name);
    // Checked before launching, so a test whose deadline has already passed is reported as not run
    // rather than as the viewer's failure.
    ASSERT_FALSE(TestDeadline::passed()) << "not run: " << TestDeadline::note();
    auto viewer = launch(commandLine.arguments, commandLine.environment, std::chrono::seconds(30));
    const ViewerDriver::Exit exit = viewer->wait();
    EXPECT_TRUE(exit.exitedWith(commandLine.status)) << exit.describe();
    EXPECT_THAT(viewer->outputLines(), commandLine.output);
    EXPECT_THAT(viewer->errorLines(), commandLine.errors);
}

double LiveViewerFixture::framesPerSecond(std::vector<std::string> arguments) const {
    const std::string report = work.file("swaps.txt");
    auto viewer = launchCountingSwaps(std::move(arguments), report);
    EXPECT_TRUE(windowShown(*viewer)) << viewer->poll().describe() << "; " << TestDeadline::note();
    const auto giveUp = std::chrono::steady_clock::now() + TestDeadline::within(std::chrono::seconds(60));
    // Polls every 50 ms and stops at the first of three: the report counting two seconds, the
    // give-up time, or the viewer no longer running. A missing or unreadable report reads as an
    // empty SwapReport, so its seconds count as short.
    while(readSwapReport(report).value_or(SwapReport()).seconds < MEASURED_SECONDS && std::chrono::steady_clock::now() < giveUp &&
        viewer->poll().ending == ViewerDriver::Ending::RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    closeAndExpectCleanEnd(*viewer);
    // Read again after the close, so frames drawn while waiting and closing count too.
    const SwapReport counted = readSwapReport(report).value_or(SwapReport());
    EXPECT_GE(counted.seconds, MEASURED_SECONDS) << counted.frames << " frames";
    return counted.pacedRate();
}

}
