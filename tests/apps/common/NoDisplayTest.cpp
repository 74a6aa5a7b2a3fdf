// Both viewers started where there is no display and no video driver was
// chosen: SDL would fall back to its offscreen driver, and the viewer would
// run on in a window no one can see. They end at once instead, as when no
// window can be made, before any key question.
#include "tests/support/process/ChildProcess.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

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
