// The sample tools as a user runs them, where the file cannot be written:
// a full disk (a small file size limit, with SIGXFSZ at its default action
// as a shell leaves it), a full device, a folder that
// cannot be made. Nothing is left cut short, an earlier file stays as it
// was, standard error has the file writer's line, and the status is 1.
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct ToolCase {
    const char *name;
    const char *tool;
    // Given to the tool below the scratch folder.
    const char *argument;
    // Made in the scratch folder first: an earlier file "s.mis" holding
    // "earlier", a link "full" to /dev/full, or a file "plain".
    std::vector<std::string> made;
    std::optional<unsigned long> fileSizeLimit;
    // The path the line names, below the scratch folder, and the reason.
    const char *failed;
    int reason;
    // Every file in the scratch folder afterwards, with the text of the
    // regular ones (a link is "-> TARGET").
    std::vector<std::pair<std::string, std::string>> after;
};

void PrintTo(const ToolCase &row, std::ostream *out) {
    *out << row.name;
}

class SampleToolsTest : public testing::TestWithParam<ToolCase> {
protected:
    Support::ScratchFolder scratch;
    Support::ScratchFolder streams;

    void make(const std::string &what) {
        if(what == "full")
            ASSERT_EQ(::symlink("/dev/full", scratch.file("full").c_str()), 0);
        else
            ASSERT_TRUE(scratch.writeText(what, what == "s.mis" ? "earlier" : ""));
    }

    // The tool's status and standard error.
    std::pair<int, std::string> run(const ToolCase &row) {
        const std::string err = streams.file("err");
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Support::ChildProcess::Launch launch;
        launch.command = {row.tool, scratch.file(row.argument)};
        launch.environment = Support::currentEnvironment();
        launch.descriptors = {{2, errFile}};
        launch.restrictions.fileSizeLimit = row.fileSizeLimit;
        Support::ChildProcess tool;
        const bool started = tool.start(launch);
        ::close(errFile);
        EXPECT_TRUE(started) << row.tool << " did not start";
        const bool ended = started && tool.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60));
        EXPECT_TRUE(ended || !started) << row.tool << " did not end";
        const int status = ended && WIFEXITED(tool.getWaitStatus()) ? WEXITSTATUS(tool.getWaitStatus()) : -1;
        return {status, streams.readText("err")};
    }
};

std::vector<std::pair<std::string, std::string>> tree(const Support::ScratchFolder &scratch) {
    std::vector<std::pair<std::string, std::string>> files;
    for(const auto &entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
        const std::string name = entry.path().lexically_relative(scratch.path()).string();
        if(entry.is_symlink())
            files.emplace_back(name, "-> " + std::filesystem::read_symlink(entry.path()).string());
        else if(entry.is_regular_file())
            files.emplace_back(name, scratch.readText(name));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_P(SampleToolsTest, FailedWriteLeavesNoFileCutShort) {
    const ToolCase &row = GetParam();
    for(const std::string &what : row.made)
        make(what);
    const std::pair<int, std::string> outcome = run(row);
    EXPECT_EQ(outcome.first, 1);
    EXPECT_EQ(outcome.second, "Cannot write \"" + scratch.file(row.failed) + "\": " + std::strerror(row.reason) + "\n");
    EXPECT_EQ(tree(scratch), row.after);
}

// The data folder's first file, in the catalogue's order.
constexpr const char *FIRST_DATA_FILE = "data/Data/Platform/Macintosh/missions/ConFt";

INSTANTIATE_TEST_SUITE_P(Failures, SampleToolsTest,
    testing::Values(
        ToolCase{"MissionOnAFullDisk", ZK_MAKE_SAMPLE_MISSION, "s.mis", {"s.mis"}, 16384, "s.mis", EFBIG, {{"s.mis", "earlier"}}},
        ToolCase{"NewMissionOnAFullDisk", ZK_MAKE_SAMPLE_MISSION, "s.mis", {}, 10240, "s.mis", EFBIG, {}},
        ToolCase{"MissionOnAFullDevice", ZK_MAKE_SAMPLE_MISSION, "full", {"full"}, std::nullopt, "full", ENOSPC,
            {{"full", "-> /dev/full"}}},
        ToolCase{"DataOnAFullDisk", ZK_MAKE_SAMPLE_DATA, "data", {}, 16384, FIRST_DATA_FILE, EFBIG, {}},
        ToolCase{"DataBelowAFile", ZK_MAKE_SAMPLE_DATA, "plain", {"plain"}, std::nullopt,
            "plain/Data/Platform/Macintosh/missions", ENOTDIR, {{"plain", ""}}}),
    [](const testing::TestParamInfo<ToolCase> &info) { return std::string(info.param.name); });

}
