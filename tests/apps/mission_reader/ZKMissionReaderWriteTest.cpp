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
#include "tests/support/files/Targets.h"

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

// A name as long as the folder takes: 255 bytes.
const std::string LONGEST_NAME_TEXT(255, 'r');
const char *const LONGEST_NAME = LONGEST_NAME_TEXT.c_str();

std::string failureLine(const std::string &path, const std::string &reason) {
    return "Cannot write \"" + path + "\": " + reason + "\n";
}

std::string failureLine(const std::string &path, int reason) {
    return failureLine(path, std::strerror(reason));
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

// Where a folder that another user must reach is made: the system's
// temporary folder when every user may pass through it, else /tmp, else
// the system's temporary folder all the same (a test that needs another
// user then skips, as anyUserReaches is empty).
std::string reachableParent() {
    const std::string reached = Support::ScratchFolder::anyUserReaches();
    return reached.empty() ? std::filesystem::temp_directory_path().string() : reached;
}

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

    // Runs ZKMissionReader in the working folder (work, or folder); its
    // standard output and error go to files outside it, so that they are
    // not among its files.
    Outcome run(const std::vector<std::string> &arguments, const Start &start = {}, const Support::ScratchFolder *folder = nullptr) {
        const std::string out = streams.file("out"), err = streams.file("err");
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Support::ChildProcess::Launch launch;
        launch.command = {start.identity ? readerCopy() : ZK_MISSION_READER};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        launch.environment = Support::currentEnvironment();
        launch.workingDirectory = folder != nullptr ? folder->path() : work.path();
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
        const Outcome outcome{status, streams.readText("out"), streams.readText("err")};
        // Every run: standard error is empty exactly when the status is 0.
        EXPECT_EQ(outcome.status == 0, outcome.err.empty())
            << "status " << outcome.status << ", standard error:\n"
            << outcome.err;
        return outcome;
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
    Support::ScratchFolder programs{reachableParent()};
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
        if(Support::ScratchFolder::anyUserReaches().empty())
            GTEST_SKIP() << "no temporary folder that \"nobody\" may reach (TMPDIR is its owner's alone, and so is /tmp)";
    }
    // Where the user that runs the reader can reach it, whatever TMPDIR is.
    const Support::ScratchFolder shared(reachableParent());
    ASSERT_TRUE(shared.letOthersIn()) << std::strerror(errno);
    ASSERT_TRUE(shared.write("a.mis", work.read("a.mis")));
    ASSERT_TRUE(std::filesystem::create_directory(shared.file("locked")));
    ASSERT_TRUE(shared.writeText("locked/shd_0.shd", "earlier"));
    ASSERT_EQ(::chmod(shared.file("locked").c_str(), 0555), 0);
    const auto before = tree(shared);
    const Outcome outcome = run({"-i", "a.mis", "-o", "locked", "-r"}, start, &shared);
    ::chmod(shared.file("locked").c_str(), 0755);
    EXPECT_EQ(outcome.out, valid("a.mis"));
    EXPECT_EQ(outcome.err, failureLine("locked/shd_0.shd", EACCES) + failureLine("locked/tos_0.tos", EACCES));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(tree(shared), before);
}

struct InputCase {
    const char *name;
    // What is made in the working folder first (Support::makeTarget), or
    // "hard NAME" for another name of a.mis.
    std::vector<std::string> made;
    std::vector<std::string> arguments;
    // The path the refusal names.
    const char *refused;
    // The files the run writes all the same, below the working folder.
    std::vector<std::string> written;
};

void PrintTo(const InputCase &row, std::ostream *out) {
    *out << row.name;
}

class ZKMissionReaderInputTest : public ZKMissionReaderWriteTest, public testing::WithParamInterface<InputCase> {};

// A file that the run opened with -i is never written over, be the target
// that very path, a link to it or another name for it (a hard link): the
// report or the export is refused with a line, the status is 1, the input
// stays as it was, and every other file is written.
TEST_P(ZKMissionReaderInputTest, InputIsNotWrittenOver) {
    const InputCase &row = GetParam();
    for(const std::string &what : row.made) {
        if(what.compare(0, 5, "hard ") == 0) {
            ASSERT_EQ(::link(work.file("a.mis").c_str(), work.file(what.substr(5)).c_str()), 0) << std::strerror(errno);
        } else {
            ASSERT_TRUE(Support::makeTarget(work, what)) << what << ": " << std::strerror(errno);
        }
    }
    const Bytes input = work.read("a.mis");
    const Outcome outcome = run(row.arguments);
    EXPECT_EQ(outcome.err, failureLine(row.refused, "it is an input of this run"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(work.read("a.mis"), input);
    for(const std::string &name : row.written)
        EXPECT_TRUE(work.exists(name)) << name;
    std::vector<std::string> names = {"a.mis", "empty.mis", "s.mis"};
    for(const std::string &what : row.made) {
        const std::string name = what.substr(what.find(' ') + 1);
        names.push_back(name.substr(0, name.find_first_of("/ ")));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(work.listFiles(), names) << "a file is left beside the input";
}

INSTANTIATE_TEST_SUITE_P(Inputs, ZKMissionReaderInputTest,
    testing::Values(InputCase{"ReportOverTheInput", {}, {"-i", "a.mis", "-i", "s.mis", "-o", "a.mis", "-c"}, "a.mis", {}},
        InputCase{"ReportOverTheSecondInput", {}, {"-i", "s.mis", "-i", "a.mis", "-o", "./a.mis", "-c"}, "./a.mis", {}},
        InputCase{"ReportThroughALinkToTheInput", {"link l a.mis"}, {"-i", "a.mis", "-i", "s.mis", "-o", "l", "-c"}, "l", {}},
        InputCase{"ReportOverAnotherNameOfTheInput", {"hard h.mis"}, {"-i", "a.mis", "-i", "s.mis", "-o", "h.mis", "-c"}, "h.mis", {}},
        InputCase{"ExportOverAnotherNameOfTheInput", {"folder out", "hard out/shd_0.shd"}, {"-i", "a.mis", "-o", "out/", "-r"},
            "out/shd_0.shd", {"out/tos_0.tos"}},
        InputCase{"ExportThroughALinkToTheInput", {"folder out", "link out/tos_0.tos ../a.mis"}, {"-i", "a.mis", "-o", "out/", "-r"},
            "out/tos_0.tos", {"out/shd_0.shd"}}),
    [](const testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

// The files an export writes together with name, in the order written: a
// decoded model's ".bin" and ".gltf", a decoded font's ".fnt" and ".png";
// name alone otherwise.
std::vector<std::string> writtenWith(const std::string &name, bool decoded) {
    const size_t dot = name.rfind('.');
    const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
    if(decoded && (extension == ".bin" || extension == ".gltf"))
        return {stem + ".bin", stem + ".gltf"};
    if(decoded && (extension == ".fnt" || extension == ".png") && stem.compare(0, 4, "fnt_") == 0)
        return {stem + ".fnt", stem + ".png"};
    return {name};
}

// On a full disk every export is either whole or not there, and an earlier
// file of its name is left as it was. The sample's exports are first made
// on an empty disk, then again over earlier files with a limit that only
// some of them fit under: each one past it is named, and the files written
// together with it (a glTF document and its buffer, a font's text and its
// sheet) stay as they were too.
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
            const std::vector<std::string> group = writtenWith(name, std::string(mode) == "-d");
            const auto tooLarge = std::find_if(
                group.begin(), group.end(), [&](const std::string &member) { return whole.read(member).size() > LIMIT; });
            if(tooLarge == group.end())
                continue;
            kept.push_back(name);
            if(*tooLarge == name)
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
            if(std::find(kept.begin(), kept.end(), name) != kept.end()) {
                EXPECT_EQ(full.read(name), earlier) << name << " is not the earlier file";
            } else {
                EXPECT_EQ(full.read(name), whole.read(name)) << name << " is not the whole export";
                written++;
            }
        }
        EXPECT_GT(written, 0u);
    }
}

struct ReportCase {
    const char *name;
    // What is made in the working folder first (Support::makeTarget).
    std::vector<std::string> made;
    const char *target;
    // 0 when the report is written.
    int reason;
    // The regular file that holds the report afterwards, if any.
    const char *reportAt;
    // What stands at the target afterwards.
    const char *kindAfter;
};

void PrintTo(const ReportCase &row, std::ostream *out) {
    *out << row.name;
}

class ZKMissionReaderReportTest : public ZKMissionReaderWriteTest, public testing::WithParamInterface<ReportCase> {};

// The report goes where -o points, judged at the end of any links: a device
// or a FIFO is written in place and stays what it was, a link to a file
// has that file written and stays a link, and a failure gives the line and
// status 1. The system's own devices are reached through links only.
TEST_P(ZKMissionReaderReportTest, ReportGoesWhereTheTargetPoints) {
    const ReportCase &row = GetParam();
    for(const std::string &what : row.made) {
        if(!Support::makeTarget(work, what))
            GTEST_SKIP() << "this system cannot make " << what << ": " << std::strerror(errno);
    }
    ASSERT_EQ(run({"-i", "a.mis", "-i", "s.mis", "-o", "reference.txt", "-c"}).status, 0);
    const std::string reference = work.readText("reference.txt");
    ASSERT_FALSE(reference.empty());
    const Outcome outcome = run({"-i", "a.mis", "-i", "s.mis", "-o", row.target, "-c"});
    EXPECT_EQ(outcome.out, valid("a.mis") + valid("s.mis"));
    EXPECT_EQ(outcome.err, row.reason == 0 ? "" : failureLine(row.target, row.reason));
    EXPECT_EQ(outcome.status, row.reason == 0 ? 0 : 1);
    EXPECT_EQ(Support::kindAt(work.file(row.target)), row.kindAfter);
    if(row.reportAt != nullptr) {
        EXPECT_EQ(work.readText(row.reportAt), reference);
    }
    for(const std::string &name : work.listFiles())
        EXPECT_NE(name.compare(0, std::strlen(row.target) + 1, row.target + std::string(".")), 0) << name << " is left";
}

INSTANTIATE_TEST_SUITE_P(Targets, ZKMissionReaderReportTest,
    testing::Values(ReportCase{"Device", {"device null 1 3"}, "null", 0, nullptr, "device"},
        ReportCase{"LinkToFullDevice", {"link full /dev/full"}, "full", ENOSPC, nullptr, "link"},
        ReportCase{"FifoThatNobodyReads", {"fifo fifo"}, "fifo", ENXIO, nullptr, "fifo"},
        ReportCase{"LinkToFile", {"file r.txt earlier", "link l r.txt"}, "l", 0, "r.txt", "link"},
        ReportCase{"LinkThatNamesNothingYet", {"link l r.txt"}, "l", 0, "r.txt", "link"},
        ReportCase{"LongestName", {}, LONGEST_NAME, 0, LONGEST_NAME, "file"}),
    [](const testing::TestParamInfo<ReportCase> &info) { return std::string(info.param.name); });

// A FIFO that is read gets the report in place, as `-o /dev/stdout -c | less` does.
TEST_F(ZKMissionReaderWriteTest, FifoWithAReaderGetsTheReport) {
    ASSERT_EQ(run({"-i", "a.mis", "-i", "s.mis", "-o", "reference.txt", "-c"}).status, 0);
    const std::string reference = work.readText("reference.txt");
    ASSERT_EQ(::mkfifo(work.file("fifo").c_str(), 0644), 0);
    const int reader = ::open(work.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const Outcome outcome = run({"-i", "a.mis", "-i", "s.mis", "-o", "fifo", "-c"});
    std::string got(reference.size() + 1, '\0');
    const ssize_t count = ::read(reader, &got[0], got.size());
    ::close(reader);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(got.substr(0, count < 0 ? 0 : static_cast<size_t>(count)), reference);
    EXPECT_EQ(Support::kindAt(work.file("fifo")), "fifo");
}

// A report sent to the reader's own standard output, a pipe here as in
// `-o /dev/stdout -c | less`, comes after the lines printed before it.
TEST_F(ZKMissionReaderWriteTest, ReportOnStandardOutputFollowsTheLinesBeforeIt) {
    ASSERT_EQ(run({"-i", "a.mis", "-i", "s.mis", "-o", "reference.txt", "-c"}).status, 0);
    const std::string reference = work.readText("reference.txt");
    ASSERT_EQ(::symlink("/proc/self/fd/1", work.file("stdout").c_str()), 0);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Support::ChildProcess reader;
    const bool started = reader.start({{ZK_MISSION_READER, "-i", "a.mis", "-i", "s.mis", "-o", "stdout", "-c"},
        Support::currentEnvironment(), work.path(), {{1, ends[1]}}, {}});
    ::close(ends[1]);
    std::string got;
    char piece[4096];
    for(ssize_t count; started && (count = ::read(ends[0], piece, sizeof(piece))) > 0;)
        got.append(piece, static_cast<size_t>(count));
    ::close(ends[0]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(reader.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    EXPECT_EQ(WIFEXITED(reader.getWaitStatus()) ? WEXITSTATUS(reader.getWaitStatus()) : -1, 0);
    EXPECT_EQ(got, valid("a.mis") + valid("s.mis") + reference);
    EXPECT_EQ(Support::kindAt(work.file("stdout")), "link");
}

// Standard output that is a regular file (`-o /dev/stdout -c > file`) gets
// the report in place after the lines before it, as a pipe does, instead of
// being replaced by it.
TEST_F(ZKMissionReaderWriteTest, ReportOnStandardOutputThatIsAFileFollowsTheLinesBeforeIt) {
    ASSERT_EQ(run({"-i", "a.mis", "-i", "s.mis", "-o", "reference.txt", "-c"}).status, 0);
    const std::string reference = work.readText("reference.txt");
    ASSERT_EQ(::symlink("/proc/self/fd/1", work.file("stdout").c_str()), 0);
    const Outcome outcome = run({"-i", "a.mis", "-i", "s.mis", "-o", "stdout", "-c"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, valid("a.mis") + valid("s.mis") + reference);
    EXPECT_EQ(Support::kindAt(work.file("stdout")), "link");
}

// A report written again keeps the permission bits the user gave it.
TEST_F(ZKMissionReaderWriteTest, ReportWrittenAgainKeepsItsMode) {
    ASSERT_EQ(run({"-i", "a.mis", "-i", "s.mis", "-o", "r.txt", "-c"}).status, 0);
    ASSERT_EQ(::chmod(work.file("r.txt").c_str(), 0600), 0);
    ASSERT_EQ(run({"-i", "a.mis", "-i", "s.mis", "-o", "r.txt", "-c"}).status, 0);
    struct stat status = {};
    ASSERT_EQ(::stat(work.file("r.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

struct SizeLimitCase {
    const char *name;
    // The arguments; "OUT/" at the start of one stands for the folder written into.
    std::vector<std::string> arguments;
    bool decoded;
    // In bytes; the sample's report is about 1500.
    unsigned long limit;
};

void PrintTo(const SizeLimitCase &row, std::ostream *out) {
    *out << row.name;
}

class ZKMissionReaderSizeLimitTest : public ZKMissionReaderWriteTest, public testing::WithParamInterface<SizeLimitCase> {
protected:
    static std::vector<std::string> into(const std::vector<std::string> &arguments, const Support::ScratchFolder &folder) {
        std::vector<std::string> given = arguments;
        for(std::string &argument : given) {
            if(argument.compare(0, 4, "OUT/") == 0)
                argument = folder.path() + argument.substr(4);
        }
        return given;
    }
};

// Under a file size limit, with SIGXFSZ at its default action as a shell
// leaves it (`ulimit -f 10`, or 1 for the report), the reader is not ended by the signal: each
// file past the limit is named with `File too large` (a group by the file
// that failed, the group left unwritten), every other file is written
// whole, no temporary file stays, the lines before are printed, and the
// status is 1.
TEST_P(ZKMissionReaderSizeLimitTest, FilePastTheLimitIsNamedAndTheRunGoesOn) {
    const SizeLimitCase &row = GetParam();
    Support::ScratchFolder whole, limited;
    const Outcome unlimited = run(into(row.arguments, whole));
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    std::vector<std::string> failing, written;
    for(const std::string &name : whole.listFiles()) {
        const std::vector<std::string> group = writtenWith(name, row.decoded);
        const auto tooLarge = std::find_if(
            group.begin(), group.end(), [&](const std::string &member) { return whole.read(member).size() > row.limit; });
        if(tooLarge == group.end())
            written.push_back(name);
        else if(*tooLarge == name)
            failing.push_back(failureLine(limited.file(name), EFBIG));
    }
    ASSERT_FALSE(failing.empty()) << "no file of the run is past the limit";
    std::sort(failing.begin(), failing.end());

    const Outcome outcome = run(into(row.arguments, limited), {row.limit, std::nullopt});
    EXPECT_EQ(outcome.status, 1) << "(-1: ended by a signal)";
    EXPECT_EQ(outcome.out, unlimited.out);
    EXPECT_EQ(sortedLines(outcome.err), failing);
    EXPECT_EQ(limited.listFiles(), written) << "a file missing, or a temporary file left";
    for(const std::string &name : written)
        EXPECT_EQ(limited.read(name), whole.read(name)) << name << " is not the whole export";
}

INSTANTIATE_TEST_SUITE_P(SizeLimits, ZKMissionReaderSizeLimitTest,
    testing::Values(SizeLimitCase{"DecodedExport", {"-i", "s.mis", "-o", "OUT/", "-d"}, true, 10 * 1024},
        SizeLimitCase{"Report", {"-i", "s.mis", "-i", "s.mis", "-o", "OUT/report.txt", "-c"}, false, 1024}),
    [](const testing::TestParamInfo<SizeLimitCase> &info) { return std::string(info.param.name); });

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
