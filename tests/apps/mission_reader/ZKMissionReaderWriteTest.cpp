// The reader's exports where a user meets a failed write: the real program
// in a working folder of its own, with real folders, permissions and a full
// disk (a small file size limit). After each failed write no file is left
// cut short, an earlier file of that name is unchanged, standard error names
// what failed, and the status is 1.
#include "data/mission/TagID.h"

#include "tests/support/process/ChildProcess.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Data::Mission::tagID;
using Support::Bytes;
using Support::MissionFileBuilder;

namespace {

std::string failureLine(const std::string &path, int reason) {
    return "Cannot write \"" + path + "\": " + std::strerror(reason) + "\n";
}

std::string valid(const char *name) {
    return std::string("\"") + name + "\" is a valid little endian mission file\n";
}

std::vector<std::string> sortedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for(std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every file below folder, by its path from there, with its bytes.
std::vector<std::pair<std::string, Bytes>> tree(const Support::ScratchFolder &scratch, const std::string &folder = "") {
    std::vector<std::pair<std::string, Bytes>> files;
    for(const auto &entry : std::filesystem::recursive_directory_iterator(scratch.file(folder))) {
        const std::string name = std::filesystem::relative(entry.path(), scratch.path()).string();
        files.emplace_back(name, entry.is_directory() ? Bytes{'/'} : scratch.read(name));
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// How the reader is started beyond its arguments: under a file-size limit,
// as another user.
using Start = Support::Restrictions;

class ZKMissionReaderWriteTest : public testing::Test {
protected:
    Support::ScratchFolder work;

    void SetUp() override {
        MissionFileBuilder small;
        small.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3}).resource(tagID("Ctos"), 2, {4});
        ASSERT_TRUE(small.save(work.file("a.mis")));
        ASSERT_TRUE(MissionFileBuilder().ctrl().save(work.file("empty.mis")));
        ASSERT_TRUE(Support::saveBytes(work.file("s.mis"), Support::makeSampleMission(Utilities::Buffer::LITTLE)));
    }

    // Runs ZKMissionReader in the working folder; its standard output and
    // error go to files outside it, so that they are not among its files.
    Outcome run(const std::vector<std::string> &arguments, const Start &start = {}) {
        const std::string out = streams.file("out"), err = streams.file("err");
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Support::ChildProcess::Launch launch;
        launch.command = {start.identity ? readerCopy() : ZK_MISSION_READER};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        launch.environment = Support::currentEnvironment();
        launch.workingDirectory = work.path();
        launch.descriptors = {{1, outFile}, {2, errFile}};
        launch.restrictions = start;
        Support::ChildProcess reader;
        const bool started = reader.start(launch);
        ::close(outFile);
        ::close(errFile);
        EXPECT_TRUE(started) << "ZKMissionReader did not start";
        const bool ended = started && reader.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60));
        EXPECT_TRUE(ended || !started) << "ZKMissionReader did not end";
        const int status = ended && WIFEXITED(reader.getWaitStatus()) ? WEXITSTATUS(reader.getWaitStatus()) : -1;
        return {status, streams.readText("out"), streams.readText("err")};
    }

private:
    // The reader copied into a folder of its own that every user may enter,
    // for a run as another user: the build folder may lie where only its
    // owner can reach it (a clone in a home folder of mode 0700).
    std::string readerCopy() {
        const std::string copy = programs.file("ZKMissionReader");
        if(!programs.exists("ZKMissionReader")) {
            std::error_code failed;
            std::filesystem::copy_file(ZK_MISSION_READER, copy, failed);
            EXPECT_FALSE(failed) << "cannot copy " << ZK_MISSION_READER << " to " << copy << ": " << failed.message();
            EXPECT_TRUE(programs.letOthersIn()) << programs.path() << ": " << std::strerror(errno);
        }
        return copy;
    }

    Support::ScratchFolder streams;
    Support::ScratchFolder programs;
};

struct FolderCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status;
};

void PrintTo(const FolderCase &row, std::ostream *out) {
    *out << row.name;
}

class ZKMissionReaderFolderTest : public ZKMissionReaderWriteTest, public testing::WithParamInterface<FolderCase> {};

// A folder that is missing or is not a folder gets one line for each export
// into it, not one for each of the sample's 21 resources; nothing is
// written and no folder is made. A mission without resources has nothing
// to export, so its folder is not looked at.
TEST_P(ZKMissionReaderFolderTest, OneLineForTheFolderAndNothingWritten) {
    const FolderCase &row = GetParam();
    const auto before = tree(work);
    const Outcome outcome = run(row.arguments);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(tree(work), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, ZKMissionReaderFolderTest,
    testing::Values(
        FolderCase{"DefaultFolderMissing", {"-i", "s.mis", "-d"}, valid("s.mis"), failureLine("./output/", ENOENT), 1},
        FolderCase{"GivenFolderMissing", {"-i", "s.mis", "-o", "nothere/", "-r", "-d"}, valid("s.mis"),
            failureLine("nothere/", ENOENT) + failureLine("nothere/", ENOENT), 1},
        FolderCase{"FolderThatIsAFile", {"-i", "s.mis", "-o", "a.mis", "-r"}, valid("s.mis"), failureLine("a.mis", ENOTDIR), 1},
        FolderCase{
            "FolderBelowAFile", {"-i", "s.mis", "-o", "a.mis/out/", "-d"}, valid("s.mis"), failureLine("a.mis/out/", ENOTDIR), 1},
        FolderCase{"NothingToExport", {"-i", "empty.mis", "-o", "nothere/", "-r", "-d"}, valid("empty.mis"), "", 0}),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// Each file the user may not write is named with the reason; the earlier
// file of that name stays. Root writes anywhere, so the reader then runs as
// an unprivileged user.
TEST_F(ZKMissionReaderWriteTest, FolderTheUserMayNotWriteToNamesEachFile) {
    Start start;
    if(::geteuid() == 0) {
        start.identity = Support::unprivilegedIdentity();
        if(!start.identity)
            GTEST_SKIP() << "running as root, and there is no unprivileged user \"nobody\" to run the reader as";
    }
    ASSERT_TRUE(work.letOthersIn()) << std::strerror(errno);
    ASSERT_TRUE(std::filesystem::create_directory(work.file("locked")));
    ASSERT_TRUE(work.writeText("locked/shd_0.shd", "earlier"));
    ASSERT_EQ(::chmod(work.file("locked").c_str(), 0555), 0);
    const auto before = tree(work);
    const Outcome outcome = run({"-i", "a.mis", "-o", "locked", "-r"}, start);
    ::chmod(work.file("locked").c_str(), 0755);
    EXPECT_EQ(outcome.out, valid("a.mis"));
    EXPECT_EQ(outcome.err, failureLine("locked/shd_0.shd", EACCES) + failureLine("locked/tos_0.tos", EACCES));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(tree(work), before);
}

// On a full disk every export is either whole or not there, and an earlier
// file of its name is left as it was. The sample's exports are first made
// on an empty disk, then again over earlier files with a limit that only
// some of them fit under: each one past it is named, and a glTF document
// whose buffer could not be written is not written either.
TEST_F(ZKMissionReaderWriteTest, FullDiskLeavesEveryFileWholeOrAsItWas) {
    constexpr unsigned long LIMIT = 4096;
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for(const char *mode : {"-r", "-d"}) {
        SCOPED_TRACE(mode);
        Support::ScratchFolder whole, full;
        ASSERT_EQ(run({"-i", "s.mis", "-o", whole.path(), mode}).status, 0);
        std::vector<std::string> failing, kept;
        for(const std::string &name : whole.listFiles()) {
            ASSERT_TRUE(full.write(name, earlier));
            if(whole.read(name).size() > LIMIT)
                failing.push_back(failureLine(full.file(name), EFBIG));
        }
        ASSERT_FALSE(failing.empty());
        std::sort(failing.begin(), failing.end());

        const Outcome outcome = run({"-i", "s.mis", "-o", full.path(), mode}, {LIMIT, std::nullopt});
        EXPECT_EQ(outcome.out, valid("s.mis"));
        EXPECT_EQ(sortedLines(outcome.err), failing);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(full.listFiles(), whole.listFiles()) << "no file more, no temporary file left";
        unsigned written = 0;
        for(const std::string &name : whole.listFiles()) {
            const bool named = outcome.err.find("/" + name + "\"") != std::string::npos;
            const std::string stem = name.substr(0, name.rfind('.'));
            const bool bufferFailed = name.size() > 5 && name.compare(name.size() - 5, 5, ".gltf") == 0 &&
                outcome.err.find("/" + stem + ".bin\"") != std::string::npos;
            if(named || bufferFailed) {
                EXPECT_EQ(full.read(name), earlier) << name << " is not the earlier file";
            } else {
                EXPECT_EQ(full.read(name), whole.read(name)) << name << " is not the whole export";
                written++;
            }
        }
        EXPECT_GT(written, 0u);
    }
}

// An empty folder text is the working folder, not the file system's root.
TEST_F(ZKMissionReaderWriteTest, EmptyFolderTextWritesIntoTheWorkingFolder) {
    const Outcome outcome = run({"-i", "a.mis", "-o", "", "-r"});
    EXPECT_EQ(outcome.out, valid("a.mis"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(work.read("shd_0.shd"), (Bytes{1, 2, 3}));
    EXPECT_EQ(work.read("tos_0.tos"), (Bytes{4}));
    EXPECT_EQ(work.listFiles(), (std::vector<std::string>{"a.mis", "empty.mis", "s.mis", "shd_0.shd", "tos_0.tos"}));
}

}
