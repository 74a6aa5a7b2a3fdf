// Both viewers given a value option as their last argument, so with no
// value after it: the option is named on standard error, the usage text
// follows and the status is 1, before any mission file or window is
// opened. The viewers run where there is no display and no video driver
// was chosen, so that one that went on to its window would end with 216
// and its own line instead, and in an empty folder, so that one that went
// on to its missions would name each file it cannot open.
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/viewer/ViewerTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ValueOptionCase {
    const char *name;
    const char *program;
    // The viewer's name for itself in its lines.
    const char *viewer;
    std::vector<std::string> arguments;
};

void PrintTo(const ValueOptionCase &row, std::ostream *out) {
    *out << row.name;
}

std::string usageText() {
    std::string text;
    for(const std::string &line : Support::VIEWER_USAGE)
        text += line + "\n";
    return text;
}

// This process's environment without a display or a chosen driver; leak
// checks off, as for every GL program under the sanitizers.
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

class ViewerValueOption : public testing::TestWithParam<ValueOptionCase> {};

TEST_P(ViewerValueOption, WithoutItsValueIsNamedBeforeAnythingOpens) {
    const ValueOptionCase &row = GetParam();
    Support::ScratchFolder work, streams;
    const int output = ::open(streams.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errors = ::open(streams.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    ASSERT_GE(errors, 0);
    std::vector<std::string> command{row.program};
    command.insert(command.end(), row.arguments.begin(), row.arguments.end());
    Support::ChildProcess process;
    const bool started = process.start({command, environmentWithoutDisplay(), work.path(), {{1, output}, {2, errors}}, {}});
    ::close(output);
    ::close(errors);
    ASSERT_TRUE(started);
    ASSERT_TRUE(process.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30))) << "still running";
    ASSERT_TRUE(WIFEXITED(process.getWaitStatus()));
    EXPECT_EQ(WEXITSTATUS(process.getWaitStatus()), 1);
    EXPECT_EQ(streams.readText("err"), std::string(row.viewer) + ": \"" + row.arguments.back() + "\" needs a value after it\n");
    EXPECT_EQ(streams.readText("out"), usageText());
    EXPECT_TRUE(work.listFiles().empty());
}

// Every value option of each viewer, last; one as its prefix matches it, one
// after a value that an option took.
INSTANTIATE_TEST_SUITE_P(Options, ViewerValueOption,
    testing::Values(ValueOptionCase{"MapId", ZK_MAP_VIEWER, "ZKMapViewer", {"--id"}},
        ValueOptionCase{"MapGlobal", ZK_MAP_VIEWER, "ZKMapViewer", {"-p", "--global"}},
        ValueOptionCase{"MapPath", ZK_MAP_VIEWER, "ZKMapViewer", {"--path"}},
        ValueOptionCase{"MapWidth", ZK_MAP_VIEWER, "ZKMapViewer", {"--width"}},
        ValueOptionCase{"MapHeight", ZK_MAP_VIEWER, "ZKMapViewer", {"--width", "800", "--height"}},
        ValueOptionCase{"MapWidthByPrefix", ZK_MAP_VIEWER, "ZKMapViewer", {"--widths"}},
        ValueOptionCase{"ModelId", ZK_MODEL_VIEWER, "ZKModelViewer", {"--id"}},
        ValueOptionCase{"ModelGlobal", ZK_MODEL_VIEWER, "ZKModelViewer", {"--global"}},
        ValueOptionCase{"ModelPath", ZK_MODEL_VIEWER, "ZKModelViewer", {"-m", "--path"}},
        ValueOptionCase{"ModelType", ZK_MODEL_VIEWER, "ZKModelViewer", {"--type"}},
        ValueOptionCase{"ModelStart", ZK_MODEL_VIEWER, "ZKModelViewer", {"--start"}},
        ValueOptionCase{"ModelExportFolder", ZK_MODEL_VIEWER, "ZKModelViewer", {"--model-path"}},
        ValueOptionCase{"ModelWidth", ZK_MODEL_VIEWER, "ZKModelViewer", {"--width"}},
        ValueOptionCase{"ModelHeight", ZK_MODEL_VIEWER, "ZKModelViewer", {"--id", "global", "--height"}}),
    [](const testing::TestParamInfo<ValueOptionCase> &info) { return std::string(info.param.name); });

}
