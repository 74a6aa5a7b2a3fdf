// What another process does between the judgement of a target and the
// moment the file is put in place, through the writer's step points: what
// took the name meanwhile is never lost, and a failed group puts back
// exactly what was there.
#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/WriteStep.h"

#include "tests/support/files/CaughtWrite.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/StepHookInUse.h"
#include "tests/support/files/Targets.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/process/Restrictions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Utilities::Writing::FileWriter;
using Utilities::Writing::WriteStep;

namespace {

// What another process puts at the target's name once the file is whole
// beside it: a FIFO, a device, a folder or a regular file, made under
// another name first and renamed over the target.
struct SwappedInCase {
    const char *name;
    std::vector<std::string> made;
    // A row for makeTarget, naming "in".
    const char *swappedIn;
    // 0 when the write is done.
    int reason;
    std::vector<std::string> after;
};

void PrintTo(const SwappedInCase &row, std::ostream *out) {
    *out << row.name;
}

class PendingFileSwappedInTest : public testing::TestWithParam<SwappedInCase> {
protected:
    Support::ScratchFolder scratch;
};

// A device, a FIFO or a folder that takes the target's name meanwhile is
// neither replaced nor removed: it is swapped back, and the write refused.
// A regular file that came there is replaced, as the earlier file would be.
TEST_P(PendingFileSwappedInTest, WhatTookTheNameMeanwhileIsNotLost) {
    const SwappedInCase &row = GetParam();
    for(const std::string &what : row.made)
        ASSERT_TRUE(Support::makeTarget(scratch, what)) << what;
    bool swapped = false;
    int made = 0;
    const Support::StepHookInUse hook([&](WriteStep::Point point, const std::string &) {
        if(point != WriteStep::FILLED || swapped)
            return;
        swapped = true;
        if(!Support::makeTarget(scratch, row.swappedIn)) {
            made = errno;
            return;
        }
        std::filesystem::remove(scratch.file("f"));
        std::filesystem::rename(scratch.file("in"), scratch.file("f"));
    });
    const Support::CaughtWrite written = Support::writeCaught(scratch.file("f"), "new");
    if(made == EPERM)
        GTEST_SKIP() << "a device can be made only by root, in a folder that allows devices";
    ASSERT_EQ(made, 0) << std::strerror(made);
    EXPECT_EQ(written.result, row.reason == 0);
    EXPECT_EQ(written.errors, row.reason == 0 ? "" : Support::failureLine(scratch.file("f"), row.reason));
    EXPECT_EQ(Support::describeTree(scratch), row.after);
}

INSTANTIATE_TEST_SUITE_P(SwappedIn, PendingFileSwappedInTest,
    testing::Values(
        SwappedInCase{"FifoOverAnEarlierFile", {"file f earlier"}, "fifo in", FileWriter::CHANGED_MEANWHILE, {"f: fifo"}},
        SwappedInCase{
            "DeviceOverAnEarlierFile", {"file f earlier"}, "device in 1 3", FileWriter::CHANGED_MEANWHILE, {"f: device"}},
        SwappedInCase{"FolderForAnEarlierFile", {"file f earlier"}, "folder in", FileWriter::CHANGED_MEANWHILE, {"f: folder"}},
        SwappedInCase{"FileOverAnEarlierFile", {"file f earlier"}, "file in theirs", 0, {"f: file new"}},
        SwappedInCase{"FifoAtANewTarget", {}, "fifo in", FileWriter::CHANGED_MEANWHILE, {"f: fifo"}},
        SwappedInCase{"DeviceAtANewTarget", {}, "device in 1 3", FileWriter::CHANGED_MEANWHILE, {"f: device"}},
        SwappedInCase{"FolderAtANewTarget", {}, "folder in", FileWriter::CHANGED_MEANWHILE, {"f: folder"}},
        SwappedInCase{"FileAtANewTarget", {}, "file in theirs", 0, {"f: file new"}}),
    [](const testing::TestParamInfo<SwappedInCase> &info) { return std::string(info.param.name); });

class PendingFileTest : public testing::Test {
protected:
    Support::ScratchFolder scratch;
};

// A file mounted over the target's name meanwhile (in a mount namespace of
// the child's own) is not the file judged: neither it nor the file under
// it is written.
TEST_F(PendingFileTest, FileMountedOverTheTargetMeanwhileIsNotWritten) {
    ASSERT_TRUE(scratch.writeText("f", "earlier"));
    ASSERT_TRUE(scratch.writeText("mounted", "other"));
    const Support::RestrictedRun written = Support::runRestricted({}, [&] {
        if(::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot: ") + std::strerror(errno);
        std::string mounted = "not mounted";
        Utilities::Writing::WriteStep::setHook([&](WriteStep::Point point, const std::string &) {
            if(point == WriteStep::FILLED && mounted == "not mounted")
                mounted = ::mount(scratch.file("mounted").c_str(), scratch.file("f").c_str(), nullptr, MS_BIND, nullptr) == 0
                    ? "mounted"
                    : std::string("cannot: ") + std::strerror(errno);
        });
        const std::string text = "new";
        const bool result = FileWriter::write(scratch.file("f"), text);
        return mounted.compare(0, 8, "cannot: ") == 0 ? mounted : mounted + ", " + (result ? "written" : "not written");
    });
    ASSERT_TRUE(written.ran) << written.errors;
    if(written.result.compare(0, 8, "cannot: ") == 0)
        GTEST_SKIP() << "this machine mounts no file here: " << written.result.substr(8);
    EXPECT_EQ(written.result, "mounted, not written");
    EXPECT_EQ(written.errors, Support::failureLine(scratch.file("f"), FileWriter::CHANGED_MEANWHILE));
    EXPECT_EQ(Support::describeTree(scratch), (std::vector<std::string>{"f: file earlier", "mounted: file other"}));
}

// What happens where the first file of a pair, a.bin, lands, once both
// files are whole beside their targets.
enum class Meanwhile {
    // Another process writes a file there, where there was none.
    MADE,
    // The earlier file there is removed.
    REMOVED,
    // The earlier file there is replaced by another process's file.
    REPLACED
};

struct GroupFaultCase {
    const char *name;
    std::vector<std::string> made;
    Meanwhile meanwhile;
    // Where a.bin lands, and the other process's file.
    const char *at;
    const char *theirs;
    std::vector<std::string> after;
};

void PrintTo(const GroupFaultCase &row, std::ostream *out) {
    *out << row.name;
}

class PendingFileGroupFaultTest : public testing::TestWithParam<GroupFaultCase> {
protected:
    Support::ScratchFolder scratch;
};

// A pair whose second file fails once the first is in place (a FIFO takes
// the second's name, judged free) puts back what stood at the first name
// when it was put in place, not what was judged: the other process's file,
// or nothing. A file that came at the end of a link, empty as a file just
// made is, is not taken for one of the write's own.
TEST_P(PendingFileGroupFaultTest, FailedGroupPutsBackWhatWasThere) {
    const GroupFaultCase &row = GetParam();
    for(const std::string &what : row.made)
        ASSERT_TRUE(Support::makeTarget(scratch, what)) << what;
    const std::string first = scratch.file("a.bin"), second = scratch.file("b.gltf");
    const Support::StepHookInUse hook([&](WriteStep::Point point, const std::string &path) {
        if(point == WriteStep::FILLED && path == second) {
            if(row.meanwhile == Meanwhile::REMOVED)
                std::remove(scratch.file(row.at).c_str());
            else if(Support::makeTarget(scratch, std::string("file theirs ") + row.theirs))
                std::rename(scratch.file("theirs").c_str(), scratch.file(row.at).c_str());
        }
        if(point == WriteStep::PLACED && path == first)
            Support::makeTarget(scratch, "fifo b.gltf");
    });
    const std::string bytes = "new";
    const Support::CaughtWrite written =
        Support::writeTogetherCaught({{first, bytes.data(), bytes.size()}, {second, bytes.data(), bytes.size()}});
    EXPECT_FALSE(written.result);
    EXPECT_EQ(written.errors, Support::failureLine(second, FileWriter::CHANGED_MEANWHILE));
    EXPECT_EQ(Support::describeTree(scratch), row.after);
}

INSTANTIATE_TEST_SUITE_P(Faults, PendingFileGroupFaultTest,
    testing::Values(GroupFaultCase{"FileMadeAtATargetJudgedFree", {}, Meanwhile::MADE, "a.bin", "theirs",
                        {"a.bin: file theirs", "b.gltf: fifo"}},
        GroupFaultCase{"EmptyFileMadeAtTheEndOfALink", {"link a.bin end"}, Meanwhile::MADE, "end", "",
            {"a.bin: link to end", "b.gltf: fifo", "end: file "}},
        GroupFaultCase{"EarlierFileRemoved", {"file a.bin earlier"}, Meanwhile::REMOVED, "a.bin", "", {"b.gltf: fifo"}},
        GroupFaultCase{"EarlierFileReplaced", {"file a.bin earlier"}, Meanwhile::REPLACED, "a.bin", "theirs",
            {"a.bin: file theirs", "b.gltf: fifo"}}),
    [](const testing::TestParamInfo<GroupFaultCase> &info) { return std::string(info.param.name); });

// The descriptor of this process that is open on the file at path; -1 when none is.
int descriptorOn(const std::string &path) {
    struct stat file;
    if(::stat(path.c_str(), &file) != 0)
        return -1;
    for(const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename().string());
        struct stat open;
        if(::fstat(descriptor, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
            return descriptor;
    }
    return -1;
}

// Makes the writer's descriptor of the temporary file beside name one that
// can do nothing but name the file (O_PATH): giving its owner or its mode
// then fails with EBADF, as for a reason other than a refusal. False when
// it could not.
bool spoilDescriptorBeside(const Support::ScratchFolder &scratch, const std::string &name) {
    for(const std::string &other : scratch.listFiles()) {
        if(other == name)
            continue;
        const int descriptor = descriptorOn(scratch.file(other));
        const int pathOnly = ::open(scratch.file(other).c_str(), O_PATH | O_CLOEXEC);
        const bool spoilt = descriptor >= 0 && pathOnly >= 0 && ::dup3(pathOnly, descriptor, O_CLOEXEC) == descriptor;
        if(pathOnly >= 0)
            ::close(pathOnly);
        return spoilt;
    }
    return false;
}

// Giving the earlier file's owner or mode can fail otherwise than by a
// refusal (EPERM): the write then fails, the earlier file stays, and no
// temporary file is left. Here the owner is another user's, so root gives
// it; the mode differs from the temporary file's 0600 either way.
TEST_F(PendingFileTest, OwnerOrModeThatCannotBeGivenFailsTheWrite) {
    const std::optional<Support::UserIdentity> other = Support::unprivilegedIdentity();
    for(const bool otherOwner : {false, true}) {
        SCOPED_TRACE(otherOwner ? "owner to give" : "mode to give");
        if(otherOwner && !other)
            GTEST_SKIP() << "needs root and the user \"nobody\"";
        ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
        ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), 0644), 0);
        if(otherOwner)
            ASSERT_EQ(::chown(scratch.file("f.bin").c_str(), other->user, other->group), 0);
        bool spoilt = false;
        const Support::StepHookInUse hook([&](WriteStep::Point point, const std::string &) {
            if(point == WriteStep::WRITTEN)
                spoilt = spoilDescriptorBeside(scratch, "f.bin");
        });
        const Support::CaughtWrite written = Support::writeCaught(scratch.file("f.bin"), "new");
        ASSERT_TRUE(spoilt);
        EXPECT_FALSE(written.result);
        EXPECT_EQ(written.errors, Support::failureLine(scratch.file("f.bin"), EBADF));
        EXPECT_EQ(Support::describeTree(scratch), std::vector<std::string>{"f.bin: file earlier"});
    }
}

}
