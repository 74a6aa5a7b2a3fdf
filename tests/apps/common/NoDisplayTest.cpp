// Both viewers started where there is no display and no video driver was
// chosen: SDL would fall back to a driver that shows nothing (offscreen, on
// this machine), and the viewer would run on in a window no one can see.
// They end at once instead, as when no window can be made, before any key
// question. Which drivers count is judged by name, for every driver SDL has.
#include "apps/common/GraphicsSession.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Apps::Common::GraphicsSession;

namespace {

// A video driver SDL started, by the name SDL_GetCurrentVideoDriver gives,
// with SDL_VIDEODRIVER's value (null when it is unset).
struct DriverCase {
    const char *name;
    const char *driver;
    const char *chosen;
    bool refused;
};

void PrintTo(const DriverCase &row, std::ostream *out) {
    *out << row.name;
}

class NoDisplayDriver : public testing::TestWithParam<DriverCase> {};

TEST_P(NoDisplayDriver, IsRefusedOnlyWhenSdlFellBackToADriverThatShowsNothing) {
    const DriverCase &row = GetParam();
    EXPECT_EQ(GraphicsSession::isInvisibleFallback(row.driver, row.chosen), row.refused);
}

// The drivers of SDL 2 that may be built in on Linux, with and without a choice.
INSTANTIATE_TEST_SUITE_P(Drivers, NoDisplayDriver,
    testing::Values(DriverCase{"OffscreenFallenBackTo", "offscreen", nullptr, true},
        DriverCase{"DummyFallenBackTo", "dummy", nullptr, true}, DriverCase{"EvdevFallenBackTo", "evdev", nullptr, true},
        DriverCase{"OffscreenWithAnEmptyChoice", "offscreen", "", true},
        DriverCase{"OffscreenChosen", "offscreen", "offscreen", false}, DriverCase{"DummyChosen", "dummy", "dummy", false},
        DriverCase{"OffscreenInAChoiceOfSeveral", "offscreen", "x11,offscreen", false}, DriverCase{"X11", "x11", nullptr, false},
        DriverCase{"Wayland", "wayland", nullptr, false}, DriverCase{"KmsDrm", "KMSDRM", nullptr, false},
        DriverCase{"NoVideo", nullptr, nullptr, false}),
    [](const testing::TestParamInfo<DriverCase> &info) { return std::string(info.param.name); });

// This process's environment without any way to a display or a chosen
// driver; leak checks off, as for every GL program under the sanitizers.
std::vector<std::string> environmentWithoutDisplay() {
    std::vector<std::string> variables;
    for(const std::string &text : Support::currentEnvironment()) {
        const std::string name = text.substr(0, text.find('='));
        if(name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" && name != "ASAN_OPTIONS")
            variables.push_back(text);
    }
    variables.push_back("ASAN_OPTIONS=detect_leaks=0");
    return variables;
}

TEST(NoDisplayTest, ViewerEndsAsWithoutAWindowAndWritesNoKeyBindings) {
    for(const char *viewer : {ZK_MAP_VIEWER, ZK_MODEL_VIEWER}) {
        SCOPED_TRACE(viewer);
        Support::ScratchFolder work;
        ASSERT_NE(Support::SampleData::write(work.path(), Utilities::Buffer::LITTLE), Support::SampleData::WRITE_FAILED);
        const int errors = ::open(work.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(errors, 0);
        ASSERT_GE(output, 0);
        Support::ChildProcess process;
        const bool started = process.start({{viewer}, environmentWithoutDisplay(), work.path(), {{1, output}, {2, errors}}, {}});
        ::close(errors);
        ::close(output);
        ASSERT_TRUE(started);
        // A viewer that opened its invisible window would run until killed.
        ASSERT_TRUE(process.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30))) << "still running";
        ASSERT_TRUE(WIFEXITED(process.getWaitStatus()));
        EXPECT_EQ(WEXITSTATUS(process.getWaitStatus()), 216);
        EXPECT_NE(work.readText("stderr.txt")
                      .find("No display: SDL offers only its offscreen video driver, which shows no window; "
                            "set DISPLAY, or choose a driver with SDL_VIDEODRIVER\n"),
            std::string::npos)
            << work.readText("stderr.txt");
        EXPECT_FALSE(work.exists("controls.json"));
    }
}

}
