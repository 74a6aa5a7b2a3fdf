// The sample tools as a user runs them: their command lines, and where the
// file cannot be written: a full disk (a small file size limit, with SIGXFSZ
// at its default action as a shell leaves it), a full device, a folder that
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
#include <tuple>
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

// The sample tools' command lines, run in an empty folder: what each prints
// where, its status, and the files it leaves there (with their first four
// bytes, "CTRL" for a big-endian mission file, "LRTC" for a little one).
struct CommandCase {
    const char *name;
    const char *tool;
    std::vector<std::string> arguments;
    int status;
    // Whether the usage goes to standard output or standard error, or nowhere.
    enum {
        NO_USAGE,
        USAGE_OUT,
        USAGE_ERR
    } usage;
    // The line before the usage on standard error, if any.
    std::string before;
    std::vector<std::pair<std::string, std::string>> after;
};

void PrintTo(const CommandCase &row, std::ostream *out) {
    *out << row.name;
}

class SampleToolsCommandTest : public testing::TestWithParam<CommandCase> {
protected:
    Support::ScratchFolder work;
    Support::ScratchFolder streams;

    // The tool's status, standard output and standard error.
    std::tuple<int, std::string, std::string> run(const CommandCase &row) {
        const int out = ::open(streams.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(streams.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Support::ChildProcess::Launch launch;
        launch.command = {row.tool};
        launch.command.insert(launch.command.end(), row.arguments.begin(), row.arguments.end());
        launch.environment = Support::currentEnvironment();
        launch.workingDirectory = work.path();
        launch.descriptors = {{1, out}, {2, err}};
        Support::ChildProcess tool;
        const bool started = tool.start(launch);
        ::close(out);
        ::close(err);
        EXPECT_TRUE(started) << row.tool << " did not start";
        const bool ended = started && tool.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60));
        EXPECT_TRUE(ended || !started) << row.tool << " did not end";
        const int status = ended && WIFEXITED(tool.getWaitStatus()) ? WEXITSTATUS(tool.getWaitStatus()) : -1;
        return {status, streams.readText("out"), streams.readText("err")};
    }

    // The files and folders left in the working folder, regular files with their first four bytes.
    std::vector<std::pair<std::string, std::string>> left() const {
        std::vector<std::pair<std::string, std::string>> files;
        for(const auto &entry : std::filesystem::directory_iterator(work.path())) {
            const std::string name = entry.path().filename().string();
            files.emplace_back(name, entry.is_regular_file() ? work.readText(name).substr(0, 4) : "folder");
        }
        std::sort(files.begin(), files.end());
        return files;
    }
};

std::string usageOf(const char *tool) {
    if(std::string(tool) == ZK_MAKE_SAMPLE_MISSION)
        return std::string("Usage: ") + tool + " output_path [--big]\n" +
            "Writes the built-in sample mission file, little-endian, or big-endian with --big.\n";
    return std::string("Usage: ") + tool + " folder [--big]\n" +
        "Writes a data folder for the viewers into folder, little-endian, or big-endian with --big.\n";
}

std::string unknownOption(const char *tool, const std::string &option) {
    return std::string(tool) + ": unknown option \"" + option + "\"\n";
}

// A request for help is answered on standard output; any other argument that
// begins with "-" is no name: it is named, the usage goes to standard error,
// and nothing is written.
TEST_P(SampleToolsCommandTest, ArgumentsAreOptionsOrTheOnePath) {
    const CommandCase &row = GetParam();
    const auto [status, out, err] = run(row);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(out, row.usage == CommandCase::USAGE_OUT ? usageOf(row.tool) : "");
    EXPECT_EQ(err, row.before + (row.usage == CommandCase::USAGE_ERR ? usageOf(row.tool) : ""));
    EXPECT_EQ(left(), row.after);
}

const char *const MISSION = ZK_MAKE_SAMPLE_MISSION;
const char *const DATA = ZK_MAKE_SAMPLE_DATA;

INSTANTIATE_TEST_SUITE_P(CommandLines, SampleToolsCommandTest,
    testing::Values(CommandCase{"MissionShortHelp", MISSION, {"-h"}, 0, CommandCase::USAGE_OUT, "", {}},
        CommandCase{"MissionHelp", MISSION, {"--help"}, 0, CommandCase::USAGE_OUT, "", {}},
        CommandCase{"DataShortHelp", DATA, {"-h"}, 0, CommandCase::USAGE_OUT, "", {}},
        CommandCase{"DataHelp", DATA, {"--help"}, 0, CommandCase::USAGE_OUT, "", {}},
        CommandCase{"HelpAfterAPath", MISSION, {"s.mis", "--big", "-h"}, 0, CommandCase::USAGE_OUT, "", {}},
        CommandCase{
            "MissionUnknownOption", MISSION, {"--bigger"}, 2, CommandCase::USAGE_ERR, unknownOption(MISSION, "--bigger"), {}},
        CommandCase{
            "UnknownOptionAfterAPath", MISSION, {"s.mis", "-x"}, 2, CommandCase::USAGE_ERR, unknownOption(MISSION, "-x"), {}},
        CommandCase{
            "DataUnknownOption", DATA, {"data", "--little"}, 2, CommandCase::USAGE_ERR, unknownOption(DATA, "--little"), {}},
        CommandCase{"NoPath", MISSION, {}, 2, CommandCase::USAGE_ERR, "", {}},
        CommandCase{"TwoPaths", DATA, {"one", "two"}, 2, CommandCase::USAGE_ERR, "", {}},
        CommandCase{"Little", MISSION, {"s.mis"}, 0, CommandCase::NO_USAGE, "", {{"s.mis", "LRTC"}}},
        CommandCase{"BigBeforeThePath", MISSION, {"--big", "s.mis"}, 0, CommandCase::NO_USAGE, "", {{"s.mis", "CTRL"}}},
        // After "--" a name may begin with "-".
        CommandCase{"NameAfterTheEndOfOptions", MISSION, {"--", "-h"}, 0, CommandCase::NO_USAGE, "", {{"-h", "LRTC"}}},
        CommandCase{"DataFolder", DATA, {"d"}, 0, CommandCase::NO_USAGE, "", {{"d", "folder"}}}),
    [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

}
