#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/WriteStep.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/StepHookInUse.h"
#include "tests/support/files/Targets.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/process/Restrictions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Utilities::Writing::FileWriter;

namespace {

using Bytes = std::vector<unsigned char>;

// The line a failed write gives, for the C library's reason or one of the writer's own.
std::string failureLine(const std::string &path, const std::string &reason) {
    return "Cannot write \"" + path + "\": " + reason + "\n";
}

std::string failureLine(const std::string &path, int reason) {
    return failureLine(path, std::strerror(reason));
}

// A write with its standard error caught and the failures it added counted.
struct Written {
    bool result;
    std::string errors;
    unsigned int failures;
};

Written writeCaught(const std::string &path, const Bytes &bytes) {
    const unsigned int before = FileWriter::getFailureCount();
    Support::OutputCapture errors(std::cerr);
    const bool result = FileWriter::write(path, bytes.data(), bytes.size());
    return {result, errors.text(), FileWriter::getFailureCount() - before};
}

std::string octal(mode_t mode) {
    std::ostringstream text;
    text << std::oct << mode;
    return text.str();
}

// The names in a folder of the scratch folder beside those given: the
// temporary files of a write.
std::vector<std::string> otherNames(const Support::ScratchFolder &scratch, const std::vector<std::string> &known,
    const std::string &below = "") {
    std::vector<std::string> names;
    for(const std::string &name : scratch.listFiles(below)) {
        if(std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    return names;
}

using Support::StepHookInUse;

class FileWriterTest : public testing::Test {
protected:
    Support::ScratchFolder scratch;
};

// Zero bytes and bytes above 127 included; a second write replaces the first.
TEST_F(FileWriterTest, WritesEveryByteAndReplacesAnEarlierFile) {
    const Bytes first = {0, 1, 255, 0, 10, 13}, second = {7};
    const Written written = writeCaught(scratch.file("f.bin"), first);
    EXPECT_TRUE(written.result);
    EXPECT_EQ(written.errors, "");
    EXPECT_EQ(written.failures, 0u);
    EXPECT_EQ(scratch.read("f.bin"), first);
    EXPECT_TRUE(writeCaught(scratch.file("f.bin"), second).result);
    EXPECT_EQ(scratch.read("f.bin"), second);
    EXPECT_TRUE(writeCaught(scratch.file("empty.bin"), {}).result);
    EXPECT_TRUE(scratch.exists("empty.bin"));
    EXPECT_TRUE(scratch.read("empty.bin").empty());
    EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"empty.bin", "f.bin"}));
}

TEST_F(FileWriterTest, TextAndFillWriteWhatTheyAreGiven) {
    EXPECT_TRUE(FileWriter::write(scratch.file("t.txt"), std::string("a\0b\n", 4)));
    EXPECT_EQ(scratch.readText("t.txt"), std::string("a\0b\n", 4));
    EXPECT_TRUE(FileWriter::write(scratch.file("f.txt"), [](std::ostream &out) {
        out << "x=" << 12 << "\n";
        return true;
    }));
    EXPECT_EQ(scratch.readText("f.txt"), "x=12\n");
}

// A fill that gives up writes nothing and leaves the earlier file; saying
// why is its caller's, so the writer says nothing and counts no failure.
TEST_F(FileWriterTest, FillThatGivesUpWritesNothing) {
    ASSERT_TRUE(scratch.writeText("f.txt", "earlier"));
    const unsigned int before = FileWriter::getFailureCount();
    Support::OutputCapture errors(std::cerr);
    EXPECT_FALSE(FileWriter::write(scratch.file("f.txt"), [](std::ostream &out) {
        out << "half";
        return false;
    }));
    EXPECT_EQ(errors.text(), "");
    EXPECT_EQ(FileWriter::getFailureCount(), before);
    EXPECT_EQ(scratch.readText("f.txt"), "earlier");
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"f.txt"});
}

struct PlaceCase {
    const char *name;
    // Made in the scratch folder before the write: a file, or a folder when it ends in '/'.
    std::vector<std::string> made;
    const char *target;
    int reason;
};

void PrintTo(const PlaceCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterPlaceTest : public FileWriterTest, public testing::WithParamInterface<PlaceCase> {};

// Each place that cannot take the file: false, one line naming the path and
// the C library's reason, one failure counted, and nothing left behind.
TEST_P(FileWriterPlaceTest, RefusedPlaceGivesOneLineAndLeavesNothing) {
    const PlaceCase &row = GetParam();
    for(const std::string &made : row.made) {
        if(made.back() == '/')
            ASSERT_TRUE(std::filesystem::create_directory(scratch.file(made)));
        else
            ASSERT_TRUE(scratch.writeText(made, "earlier"));
    }
    const std::vector<std::string> before = scratch.listFiles();
    const std::string path = scratch.file(row.target);
    const Written written = writeCaught(path, {1, 2, 3});
    EXPECT_FALSE(written.result);
    EXPECT_EQ(written.errors, failureLine(path, row.reason));
    EXPECT_EQ(written.failures, 1u);
    EXPECT_EQ(scratch.listFiles(), before);
    for(const std::string &made : row.made) {
        if(made.back() != '/')
            EXPECT_EQ(scratch.readText(made), "earlier") << made;
        else
            EXPECT_TRUE(std::filesystem::is_empty(scratch.file(made))) << made;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, FileWriterPlaceTest,
    testing::Values(PlaceCase{"MissingFolder", {}, "no/f.bin", ENOENT},
        PlaceCase{"FolderThatIsAFile", {"no"}, "no/f.bin", ENOTDIR},
        PlaceCase{"TargetThatIsAFolder", {"f.bin/"}, "f.bin", EISDIR},
        PlaceCase{"TargetThatIsAFolderSpeltWithASlash", {"f.bin/"}, "f.bin/", EISDIR},
        PlaceCase{"MissingFolderSpeltWithASlash", {}, "f.bin/", ENOENT},
        PlaceCase{"FolderBelowAFileSpeltWithASlash", {"no"}, "no/f.bin/", ENOTDIR}),
    [](const testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

// On a full disk the bytes that fit are not left as a file cut short: the
// earlier file of that name stays whole and no temporary file remains.
// Bytes past the limit fail after a first write that took part of them.
// The write runs in a child under the limit; it tells its result and the
// failures it added.
TEST_F(FileWriterTest, FullDiskLeavesTheEarlierFileAndNoTemporaryFile) {
    ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
    const Bytes bytes(10000, 0x5A);
    const Support::RestrictedRun written = Support::runRestricted({4096, std::nullopt, {}}, [&] {
        const unsigned int before = FileWriter::getFailureCount();
        const bool result = FileWriter::write(scratch.file("f.bin"), bytes.data(), bytes.size());
        return std::string(result ? "written" : "not written") + ", failures " +
            std::to_string(FileWriter::getFailureCount() - before);
    });
    ASSERT_TRUE(written.ran) << written.errors;
    EXPECT_EQ(written.result, "not written, failures 1");
    EXPECT_EQ(written.errors, failureLine(scratch.file("f.bin"), EFBIG));
    EXPECT_EQ(scratch.readText("f.bin"), "earlier");
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"f.bin"});
    // With the limit gone the same write goes through.
    EXPECT_TRUE(writeCaught(scratch.file("f.bin"), bytes).result);
    EXPECT_EQ(scratch.read("f.bin"), bytes);
}

// A new file gets the permissions of any new file of the user: 0666 less the umask.
TEST_F(FileWriterTest, NewFilePermissionsFollowTheUmask) {
    const mode_t masks[] = {0, 022, 027, 077};
    std::vector<mode_t> modes;
    const mode_t earlier = ::umask(0);
    for(const mode_t mask : masks) {
        ::umask(mask);
        struct stat status = {};
        std::remove(scratch.file("f.bin").c_str());
        const bool written = FileWriter::write(scratch.file("f.bin"), std::string("x"));
        modes.push_back(written && ::stat(scratch.file("f.bin").c_str(), &status) == 0 ? status.st_mode & 07777 : 01000);
    }
    ::umask(earlier);
    for(size_t i = 0; i < modes.size(); i++)
        EXPECT_EQ(modes[i], 0666 & ~masks[i]) << "umask " << std::oct << masks[i];
}

struct ModeCase {
    const char *name;
    mode_t earlier;
    mode_t umask;
};

void PrintTo(const ModeCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterModeTest : public FileWriterTest, public testing::WithParamInterface<ModeCase> {};

// A file written again keeps the permission bits it had, also those the
// umask would take away, and the set-user-ID bit of a file of the writer's own.
TEST_P(FileWriterModeTest, EarlierFileKeepsItsMode) {
    const ModeCase &row = GetParam();
    ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
    ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), row.earlier), 0);
    const mode_t earlier = ::umask(row.umask);
    const Written written = writeCaught(scratch.file("f.bin"), {1, 2});
    ::umask(earlier);
    struct stat status = {};
    ASSERT_EQ(::stat(scratch.file("f.bin").c_str(), &status), 0);
    EXPECT_TRUE(written.result);
    EXPECT_EQ(written.errors, "");
    EXPECT_EQ(status.st_mode & 07777, row.earlier) << std::oct << (status.st_mode & 07777);
    // Readable again for the check, also by a writer that is not root.
    ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), 0600), 0);
    EXPECT_EQ(scratch.read("f.bin"), (Bytes{1, 2}));
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"f.bin"});
}

INSTANTIATE_TEST_SUITE_P(Modes, FileWriterModeTest,
    testing::Values(ModeCase{"OwnerOnly", 0600, 022}, ModeCase{"EveryoneMayWrite", 0666, 022},
        ModeCase{"ExecutableUnderAStrictUmask", 0755, 077}, ModeCase{"NoPermissionAtAll", 0, 022},
        ModeCase{"SetUserIdAndSticky", 05750, 022}),
    [](const testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

struct NameCase {
    const char *name;
    size_t length;
    // The character the name repeats: "r", "\xC3\xA9" (é in UTF-8),
    // "\xE2\x82\xAC" (€) or "\xB0" (° in Latin-1, which is no UTF-8).
    const char *character;
    int reason;
    // How long the temporary name is: its stem cut short only as far as the
    // folder's longest name needs, between UTF-8 characters; 0 for none.
    size_t temporaryLength;
};

void PrintTo(const NameCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterNameTest : public FileWriterTest, public testing::WithParamInterface<NameCase> {};

// Any name the folder takes can be written, new or over an earlier file,
// though a temporary name of the same length would be too long for it.
TEST_P(FileWriterNameTest, EveryNameTheFolderTakesIsWritten) {
    const NameCase &row = GetParam();
    std::string name;
    while(name.size() + std::strlen(row.character) <= row.length)
        name += row.character;
    name.append(row.length - name.size(), 'r');
    std::vector<size_t> temporaryLengths;
    const StepHookInUse hook([&](Utilities::Writing::WriteStep::Point point, const std::string &) {
        if(point == Utilities::Writing::WriteStep::MADE)
            temporaryLengths.push_back(otherNames(scratch, {name}).at(0).size());
    });
    for(const char *round : {"new", "over the earlier file"}) {
        SCOPED_TRACE(round);
        const Written written = writeCaught(scratch.file(name), {9, 8, 7});
        EXPECT_EQ(written.result, row.reason == 0);
        EXPECT_EQ(written.errors, row.reason == 0 ? "" : failureLine(scratch.file(name), row.reason));
        EXPECT_EQ(scratch.listFiles(), row.reason == 0 ? std::vector<std::string>{name} : std::vector<std::string>{});
    }
    if(row.reason == 0) {
        EXPECT_EQ(scratch.read(name), (Bytes{9, 8, 7}));
        EXPECT_EQ(temporaryLengths, (std::vector<size_t>{row.temporaryLength, row.temporaryLength}));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileWriterNameTest,
    testing::Values(NameCase{"RoomForTheTemporaryEnding", 248, "r", 0, 255}, NameCase{"NoRoomForTheTemporaryEnding", 249, "r", 0, 255},
        NameCase{"LongestName", 255, "r", 0, 255}, NameCase{"LongestNameOfTwoByteCharacters", 254, "\xC3\xA9", 0, 255},
        NameCase{"LongestNameOfThreeByteCharacters", 255, "\xE2\x82\xAC", 0, 253},
        NameCase{"LongestNameInLatin1", 255, "\xB0", 0, 255}, NameCase{"NameTooLong", 256, "r", ENAMETOOLONG, 0}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

struct TargetCase {
    const char *name;
    std::vector<std::string> made;
    // A name in the scratch folder. The system's own devices are reached
    // through links only, so that a writer that replaced its target would
    // replace the link, not /dev/null.
    const char *target;
    // 0 when the write is done.
    int reason;
    // describeTree after the write: nothing replaced, no temporary file left.
    std::vector<std::string> after;
};

void PrintTo(const TargetCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterTargetTest : public FileWriterTest, public testing::WithParamInterface<TargetCase> {};

// Each kind of target, judged at the end of its links: a device, a FIFO or
// a socket is written in place and stays what it was; a link to a file
// has that file written and stays a link; each failure gives the line.
TEST_P(FileWriterTargetTest, TargetIsJudgedAtTheEndOfItsLinks) {
    const TargetCase &row = GetParam();
    for(const std::string &what : row.made) {
        const bool made = Support::makeTarget(scratch, what);
        if(!made && errno == EPERM && what.compare(0, 6, "device") == 0)
            GTEST_SKIP() << "a device can be made only by root, in a folder that allows devices";
        ASSERT_TRUE(made) << what << ": " << std::strerror(errno);
    }
    const std::string path = scratch.file(row.target);
    const std::string text = "new";
    const Written written = writeCaught(path, Bytes(text.begin(), text.end()));
    EXPECT_EQ(written.result, row.reason == 0);
    EXPECT_EQ(written.errors, row.reason == 0 ? "" : failureLine(path, row.reason));
    EXPECT_EQ(written.failures, row.reason == 0 ? 0u : 1u);
    std::vector<std::string> after = row.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Support::describeTree(scratch), after);
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterTargetTest,
    testing::Values(TargetCase{"Device", {"device null 1 3"}, "null", 0, {"null: device"}},
        TargetCase{"FullDevice", {"device full 1 7"}, "full", ENOSPC, {"full: device"}},
        TargetCase{"LinkToDevice", {"link null /dev/null"}, "null", 0, {"null: link to /dev/null"}},
        TargetCase{"LinkToFullDevice", {"link full /dev/full"}, "full", ENOSPC, {"full: link to /dev/full"}},
        TargetCase{"FifoThatNobodyReads", {"fifo f"}, "f", ENXIO, {"f: fifo"}},
        TargetCase{"LinkToFifoThatNobodyReads", {"fifo f", "link l f"}, "l", ENXIO, {"f: fifo", "l: link to f"}},
        TargetCase{"Socket", {"socket s"}, "s", ENXIO, {"s: socket"}},
        TargetCase{"LinkToFile", {"folder e", "file e/f earlier", "link l e/f"}, "l", 0,
            {"e: folder", "e/f: file new", "l: link to e/f"}},
        TargetCase{"ChainOfLinks", {"folder e", "file e/f earlier", "link m e/f", "link l m"}, "l", 0,
            {"e: folder", "e/f: file new", "l: link to m", "m: link to e/f"}},
        TargetCase{
            "LinkThatNamesNothingYet", {"folder e", "link l e/f"}, "l", 0, {"e: folder", "e/f: file new", "l: link to e/f"}},
        TargetCase{"ChainThatNamesNothingYet", {"folder e", "link m e/f", "link l m"}, "l", 0,
            {"e: folder", "e/f: file new", "l: link to m", "m: link to e/f"}},
        TargetCase{"LinkIntoAMissingFolder", {"link l e/f"}, "l", ENOENT, {"l: link to e/f"}},
        TargetCase{"LinkToFolder", {"folder e", "link l e"}, "l", EISDIR, {"e: folder", "l: link to e"}},
        TargetCase{"LinkLoop", {"link a b", "link b a"}, "a", ELOOP, {"a: link to b", "b: link to a"}}),
    [](const testing::TestParamInfo<TargetCase> &info) { return std::string(info.param.name); });

// A FIFO with a reader gets the bytes, directly or through a link, and stays a FIFO.
TEST_F(FileWriterTest, FifoWithAReaderGetsTheBytesInPlace) {
    ASSERT_EQ(::mkfifo(scratch.file("f").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("f", scratch.file("l").c_str()), 0);
    for(const char *target : {"f", "l"}) {
        SCOPED_TRACE(target);
        const int reader = ::open(scratch.file("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        const Written written = writeCaught(scratch.file(target), {1, 0, 2});
        unsigned char got[8];
        const ssize_t count = ::read(reader, got, sizeof(got));
        ::close(reader);
        EXPECT_TRUE(written.result);
        EXPECT_EQ(written.errors, "");
        ASSERT_EQ(count, 3);
        EXPECT_EQ(Bytes(got, got + 3), (Bytes{1, 0, 2}));
        EXPECT_EQ(Support::describeTree(scratch), (std::vector<std::string>{"f: fifo", "l: link to f"}));
    }
}

// A reader that goes before the bytes are all taken gives the line, not the
// end of the program by SIGPIPE.
TEST_F(FileWriterTest, FifoWhoseReaderGoesGivesTheLine) {
    ASSERT_EQ(::mkfifo(scratch.file("f").c_str(), 0644), 0);
    const int reader = ::open(scratch.file("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    std::thread closer([reader] {
        unsigned char some[16];
        while(::read(reader, some, sizeof(some)) <= 0)
            std::this_thread::yield();
        ::close(reader);
    });
    // More than a pipe holds, so that the writer waits for the reader.
    const Written written = writeCaught(scratch.file("f"), Bytes(1 << 20, 7));
    closer.join();
    EXPECT_FALSE(written.result);
    EXPECT_EQ(written.errors, failureLine(scratch.file("f"), EPIPE));
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

struct PairCase {
    const char *name;
    // The half that cannot be written, 0 or 1, and what stands in its place.
    size_t failing;
    const char *blocker;
    int reason;
    // Whether the other half has an earlier file.
    bool earlier;
};

void PrintTo(const PairCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterPairTest : public FileWriterTest, public testing::WithParamInterface<PairCase> {};

// Files written together: when either cannot be written, the other is not
// either; its earlier file stays as it was (or none is made), and the line
// names the half that failed. A folder fails before any byte is written, a
// full device only once both temporary files are whole.
TEST_P(FileWriterPairTest, EitherHalfFailingLeavesBoth) {
    const PairCase &row = GetParam();
    const std::string names[2] = {"a.gltf", "a.bin"};
    const std::string &other = names[1 - row.failing];
    ASSERT_TRUE(Support::makeTarget(scratch, std::string(row.blocker) + " " + names[row.failing] + " /dev/full"));
    if(row.earlier) {
        ASSERT_TRUE(scratch.writeText(other, "earlier"));
    }
    const std::vector<std::string> before = Support::describeTree(scratch);
    const std::string first = "first", second = "second";
    const unsigned int failures = FileWriter::getFailureCount();
    Support::OutputCapture errors(std::cerr);
    EXPECT_FALSE(FileWriter::writeTogether(
        {{scratch.file(names[0]), first.data(), first.size()}, {scratch.file(names[1]), second.data(), second.size()}}));
    EXPECT_EQ(errors.text(), failureLine(scratch.file(names[row.failing]), row.reason));
    EXPECT_EQ(FileWriter::getFailureCount(), failures + 1);
    EXPECT_EQ(Support::describeTree(scratch), before);
}

INSTANTIATE_TEST_SUITE_P(Pairs, FileWriterPairTest,
    testing::Values(PairCase{"FirstIsAFolder", 0, "folder", EISDIR, true}, PairCase{"SecondIsAFolder", 1, "folder", EISDIR, true},
        PairCase{"FirstIsAFolderAndNoEarlierFile", 0, "folder", EISDIR, false},
        PairCase{"SecondIsAFolderAndNoEarlierFile", 1, "folder", EISDIR, false},
        PairCase{"FirstIsAFullDevice", 0, "link", ENOSPC, true}, PairCase{"SecondIsAFullDevice", 1, "link", ENOSPC, false}),
    [](const testing::TestParamInfo<PairCase> &info) { return std::string(info.param.name); });

// Root rewriting a user's file leaves it the user's, with its mode, so that
// the user can still read it.
TEST_F(FileWriterTest, EarlierFileOfAnotherUserStaysTheirs) {
    const std::optional<Support::UserIdentity> other = Support::unprivilegedIdentity();
    if(!other)
        GTEST_SKIP() << "needs root and the user \"nobody\"";
    ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
    ASSERT_EQ(::chown(scratch.file("f.bin").c_str(), other->user, other->group), 0);
    ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), 0600), 0);
    EXPECT_TRUE(writeCaught(scratch.file("f.bin"), {1, 2}).result);
    struct stat status = {};
    ASSERT_EQ(::stat(scratch.file("f.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, other->user);
    EXPECT_EQ(status.st_gid, other->group);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(scratch.read("f.bin"), (Bytes{1, 2}));
}

// A rename that fails after the one before it went through puts that one
// back: a user cannot replace another user's file in a sticky folder, so
// the second half fails only at its rename, once the first is in place.
TEST_F(FileWriterTest, PairWhoseSecondRenameFailsPutsTheFirstBack) {
    const std::optional<Support::UserIdentity> other = Support::unprivilegedIdentity();
    if(!other)
        GTEST_SKIP() << "needs root and the user \"nobody\"";
    if(Support::ScratchFolder::anyUserReaches().empty())
        GTEST_SKIP() << "no temporary folder that \"nobody\" may reach (TMPDIR is its owner's alone, and so is /tmp)";
    const Support::ScratchFolder shared(Support::ScratchFolder::anyUserReaches());
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    ASSERT_TRUE(shared.writeText("a.gltf", "earlier"));
    const std::string first = "first", second = "second";
    for(const bool earlierFirst : {true, false}) {
        SCOPED_TRACE(earlierFirst ? "the first half has an earlier file" : "the first half is new");
        if(earlierFirst) {
            ASSERT_TRUE(shared.writeText("a.bin", "earlier"));
            ASSERT_EQ(::chown(shared.file("a.bin").c_str(), other->user, other->group), 0);
        } else {
            ASSERT_EQ(::unlink(shared.file("a.bin").c_str()), 0);
        }
        const std::vector<std::string> before = Support::describeTree(shared);
        const Support::RestrictedRun written = Support::runRestricted({std::nullopt, other, {}}, [&] {
            const bool result = FileWriter::writeTogether(
                {{shared.file("a.bin"), first.data(), first.size()}, {shared.file("a.gltf"), second.data(), second.size()}});
            return std::string(result ? "written" : "not written");
        });
        ASSERT_TRUE(written.ran) << written.errors;
        EXPECT_EQ(written.result, "not written");
        EXPECT_EQ(written.errors, failureLine(shared.file("a.gltf"), EPERM));
        EXPECT_EQ(Support::describeTree(shared), before);
    }
}

// Files written together are both there when both can be written, the
// earlier ones replaced.
TEST_F(FileWriterTest, PairIsWrittenWhole) {
    ASSERT_TRUE(scratch.writeText("a.bin", "earlier"));
    const std::string first = "first", second = "second";
    EXPECT_TRUE(FileWriter::writeTogether(
        {{scratch.file("a.gltf"), first.data(), first.size()}, {scratch.file("a.bin"), second.data(), second.size()}}));
    EXPECT_EQ(Support::describeTree(scratch), (std::vector<std::string>{"a.bin: file second", "a.gltf: file first"}));
}

// reportFailure is the line of a failure found before writing, and counts.
TEST_F(FileWriterTest, ReportFailureGivesTheLineAndCounts) {
    const unsigned int before = FileWriter::getFailureCount();
    Support::OutputCapture errors(std::cerr);
    FileWriter::reportFailure("out/", ENOENT);
    EXPECT_EQ(errors.text(), failureLine("out/", ENOENT));
    EXPECT_EQ(FileWriter::getFailureCount(), before + 1);
}


using Utilities::Writing::WriteStep;

struct SwapCase {
    const char *name;
    std::vector<std::string> made;
    const char *target;
    // Where another process steps in: it renames from to to, then, with a
    // link given, puts a link at from (relative, so that the tree reads the same).
    WriteStep::Point point;
    const char *from;
    const char *to;
    const char *link;
    // An empty text when the write is done; else the writer's reason.
    const char *reason;
    std::vector<std::string> after;
    // The file written, which keeps the earlier file's owner: "nobody"'s,
    // where the test runs as root and every file made is given to "nobody".
    const char *keepsOwner;
};

void PrintTo(const SwapCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterSwapTest : public FileWriterTest, public testing::WithParamInterface<SwapCase> {};

// The folder a file lands in is opened once: a folder swapped for a link to
// another (root's) folder between the steps of the write leaves that other
// folder untouched, with no file given to the earlier file's owner and no
// temporary file; the write lands in the folder judged, or fails.
TEST_P(FileWriterSwapTest, SwappedFolderNeitherRedirectsTheWriteNorGivesAFileAway) {
    const SwapCase &row = GetParam();
    const std::optional<Support::UserIdentity> other = Support::unprivilegedIdentity();
    // Every file and folder but "mine" (root's own, where the test is root) becomes "nobody"'s.
    for(const std::string &what : row.made) {
        ASSERT_TRUE(Support::makeTarget(scratch, what)) << what << ": " << std::strerror(errno);
        const std::string name = what.substr(what.find(' ') + 1, what.find(' ', what.find(' ') + 1) - what.find(' ') - 1);
        if(other && name != "mine") {
            ASSERT_EQ(::lchown(scratch.file(name).c_str(), other->user, other->group), 0) << name;
        }
    }
    bool swapped = false;
    const StepHookInUse hook([&](WriteStep::Point point, const std::string &) {
        if(point != row.point || swapped)
            return;
        swapped = std::rename(scratch.file(row.from).c_str(), scratch.file(row.to).c_str()) == 0 &&
            (std::strlen(row.link) == 0 || ::symlink(row.link, scratch.file(row.from).c_str()) == 0);
    });
    const Written written = writeCaught(scratch.file(row.target), {'n', 'e', 'w'});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(written.result, std::strlen(row.reason) == 0);
    EXPECT_EQ(written.errors, std::strlen(row.reason) == 0 ? "" : failureLine(scratch.file(row.target), row.reason));
    std::vector<std::string> after = row.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Support::describeTree(scratch), after);
    struct stat status = {};
    if(other && row.keepsOwner != nullptr && ::stat(scratch.file(row.keepsOwner).c_str(), &status) == 0) {
        EXPECT_EQ(status.st_uid, other->user);
    }
}

const char *const CHANGED = "it changed while it was being written";

INSTANTIATE_TEST_SUITE_P(Swaps, FileWriterSwapTest,
    testing::Values(SwapCase{"FolderSwappedOnceJudged", {"folder sw", "folder sw/out", "file sw/out/x earlier", "folder mine"},
                        "sw/out/x", WriteStep::JUDGED, "sw/out", "sw/old", "../mine", "",
                        {"mine: folder", "sw: folder", "sw/old: folder", "sw/old/x: file new", "sw/out: link to ../mine"}, "sw/old/x"},
        SwapCase{"FolderSwappedOnceMade", {"folder sw", "folder sw/out", "file sw/out/x earlier", "folder mine"}, "sw/out/x",
            WriteStep::MADE, "sw/out", "sw/old", "../mine", "",
            {"mine: folder", "sw: folder", "sw/old: folder", "sw/old/x: file new", "sw/out: link to ../mine"}, "sw/old/x"},
        SwapCase{"FolderSwappedOnceFilled", {"folder sw", "folder sw/out", "file sw/out/x earlier", "folder mine"}, "sw/out/x",
            WriteStep::FILLED, "sw/out", "sw/old", "../mine", "",
            {"mine: folder", "sw: folder", "sw/old: folder", "sw/old/x: file new", "sw/out: link to ../mine"}, "sw/old/x"},
        SwapCase{"NewFileFolderSwappedOnceFilled", {"folder sw", "folder sw/out", "folder mine"}, "sw/out/x", WriteStep::FILLED,
            "sw/out", "sw/old", "../mine", "",
            {"mine: folder", "sw: folder", "sw/old: folder", "sw/old/x: file new", "sw/out: link to ../mine"}, nullptr},
        SwapCase{"LinkEndFolderSwappedOnceJudged", {"folder e", "file e/f earlier", "link l e/f", "folder mine"}, "l",
            WriteStep::JUDGED, "e", "e.old", "mine", "",
            {"e: link to mine", "e.old: folder", "e.old/f: file new", "l: link to e/f", "mine: folder"}, "e.old/f"}),
    [](const testing::TestParamInfo<SwapCase> &info) { return std::string(info.param.name); });

struct TemporaryModeCase {
    const char *name;
    // The earlier file's mode; none when negative.
    int earlier;
    mode_t umask;
    mode_t temporary;
};

void PrintTo(const TemporaryModeCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterTemporaryModeTest : public FileWriterTest, public testing::WithParamInterface<TemporaryModeCase> {};

// Before its first byte, the temporary file that will replace an earlier
// file is its owner's alone, whatever the earlier mode and the umask; one
// that makes a new file has the mode of any new file of the user.
TEST_P(FileWriterTemporaryModeTest, TemporaryFileModeBeforeItsFirstByte) {
    const TemporaryModeCase &row = GetParam();
    if(row.earlier >= 0) {
        ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
        ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), static_cast<mode_t>(row.earlier)), 0);
    }
    std::vector<std::string> seen;
    const StepHookInUse hook([&](WriteStep::Point point, const std::string &) {
        struct stat status = {};
        for(const std::string &name : otherNames(scratch, {"f.bin"})) {
            if(point == WriteStep::MADE && ::stat(scratch.file(name).c_str(), &status) == 0)
                seen.push_back(std::to_string(status.st_size) + " bytes, mode " + octal(status.st_mode & 07777));
        }
    });
    const mode_t earlierMask = ::umask(row.umask);
    const Written written = writeCaught(scratch.file("f.bin"), {1, 2});
    ::umask(earlierMask);
    EXPECT_TRUE(written.result);
    EXPECT_EQ(seen, std::vector<std::string>{"0 bytes, mode " + octal(row.temporary)});
}

INSTANTIATE_TEST_SUITE_P(Modes, FileWriterTemporaryModeTest,
    testing::Values(TemporaryModeCase{"EarlierFileOpenToAll", 0666, 0, 0600},
        TemporaryModeCase{"EarlierFileReadByAll", 0644, 022, 0600}, TemporaryModeCase{"EarlierSetUserIdFile", 04755, 022, 0600},
        TemporaryModeCase{"NewFile", -1, 022, 0644}, TemporaryModeCase{"NewFileUnderAStrictUmask", -1, 077, 0600}),
    [](const testing::TestParamInfo<TemporaryModeCase> &info) { return std::string(info.param.name); });

// Who owns a file or writes it: root, the user "nobody", or ids of no
// one's: a project's owner, and a project's group that the writing user is
// a member of.
enum class Who {
    ROOT,
    USER,
    PROJECT
};

constexpr uid_t PROJECT_OWNER = 12345;
constexpr gid_t PROJECT_GROUP = 23456;

struct OwnerCase {
    const char *name;
    Who writer;
    Who owner;
    Who group;
    mode_t earlier;
    // The file written: owner, group and mode.
    Who ownerAfter;
    Who groupAfter;
    mode_t after;
};

void PrintTo(const OwnerCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterOwnerTest : public FileWriterTest, public testing::WithParamInterface<OwnerCase> {};

// A rewrite in a folder that root and a user share (mode 0777): the file
// keeps its owner and group where the writer may give them (root), else its
// group where the writer is a member of it, as cp --preserve keeps it, and
// the rest becomes the writer's; its mode is kept, but a set-user-ID or
// set-group-ID bit only where the owner or the group stays. Its temporary
// file is owner-only until then.
TEST_P(FileWriterOwnerTest, RewriteInASharedFolderKeepsWhatItMay) {
    const OwnerCase &row = GetParam();
    const std::optional<Support::UserIdentity> user = Support::unprivilegedIdentity();
    if(!user)
        GTEST_SKIP() << "needs root and the user \"nobody\"";
    if(Support::ScratchFolder::anyUserReaches().empty())
        GTEST_SKIP() << "no temporary folder that \"nobody\" may reach (TMPDIR is its owner's alone, and so is /tmp)";
    const Support::ScratchFolder shared(Support::ScratchFolder::anyUserReaches());
    ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
    const auto idOf = [&](Who who) { return who == Who::ROOT ? 0u : who == Who::USER ? user->user : PROJECT_OWNER; };
    const auto groupOf = [&](Who who) { return who == Who::ROOT ? 0u : who == Who::USER ? user->group : PROJECT_GROUP; };
    ASSERT_TRUE(shared.writeText("f.bin", "earlier"));
    ASSERT_EQ(::chown(shared.file("f.bin").c_str(), idOf(row.owner), groupOf(row.group)), 0);
    ASSERT_EQ(::chmod(shared.file("f.bin").c_str(), row.earlier), 0);
    const Support::Restrictions as = {std::nullopt, row.writer == Who::USER ? user : std::nullopt, {PROJECT_GROUP}};
    const Support::RestrictedRun written = Support::runRestricted(as, [&] {
        std::string temporary;
        Utilities::Writing::WriteStep::setHook([&](WriteStep::Point point, const std::string &) {
            struct stat status = {};
            for(const std::string &name : otherNames(shared, {"f.bin"})) {
                if(point == WriteStep::MADE && ::stat(shared.file(name).c_str(), &status) == 0)
                    temporary = octal(status.st_mode & 07777);
            }
        });
        const std::string text = "new";
        const bool result = FileWriter::write(shared.file("f.bin"), text);
        return std::string(result ? "written" : "not written") + ", temporary mode " + temporary;
    });
    ASSERT_TRUE(written.ran) << written.errors;
    EXPECT_EQ(written.result, "written, temporary mode 600");
    EXPECT_EQ(written.errors, "");
    struct stat status = {};
    ASSERT_EQ(::stat(shared.file("f.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, idOf(row.ownerAfter));
    EXPECT_EQ(status.st_gid, groupOf(row.groupAfter));
    EXPECT_EQ(status.st_mode & 07777, row.after) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(shared.readText("f.bin"), "new");
    EXPECT_EQ(shared.listFiles(), std::vector<std::string>{"f.bin"});
}

INSTANTIATE_TEST_SUITE_P(Owners, FileWriterOwnerTest,
    testing::Values(OwnerCase{"RootRewritesAUsersFile", Who::ROOT, Who::USER, Who::USER, 0640, Who::USER, Who::USER, 0640},
        OwnerCase{"UserRewritesRootsFile", Who::USER, Who::ROOT, Who::ROOT, 0666, Who::USER, Who::USER, 0666},
        OwnerCase{"SetUserIdFileWhoseOwnerChanges", Who::USER, Who::ROOT, Who::ROOT, 04755, Who::USER, Who::USER, 0755},
        OwnerCase{"SetUserIdFileWhoseOwnerStays", Who::ROOT, Who::USER, Who::USER, 04755, Who::USER, Who::USER, 04755},
        OwnerCase{"SetGroupIdFileWhoseGroupChanges", Who::USER, Who::ROOT, Who::ROOT, 02755, Who::USER, Who::USER, 0755},
        OwnerCase{"SetGroupIdFileWhoseGroupStays", Who::USER, Who::ROOT, Who::USER, 02775, Who::USER, Who::USER, 02775},
        OwnerCase{"GroupMemberRewritesAProjectFile", Who::USER, Who::PROJECT, Who::PROJECT, 0664, Who::USER, Who::PROJECT, 0664},
        OwnerCase{
            "GroupMemberRewritesASetGroupIdFile", Who::USER, Who::PROJECT, Who::PROJECT, 02775, Who::USER, Who::PROJECT, 02775}),
    [](const testing::TestParamInfo<OwnerCase> &info) { return std::string(info.param.name); });

struct StreamCase {
    const char *name;
    // The standard streams closed before the write.
    std::vector<int> closed;
    std::vector<std::string> made;
    const char *target;
    // Standard error is then the file "err" of the scratch folder.
    bool errorsIntoFile;
    std::vector<std::string> after;
};

void PrintTo(const StreamCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterStreamTest : public FileWriterTest, public testing::WithParamInterface<StreamCase> {};

// With standard output or error closed, the next descriptor the writer
// opens would get that number; it is never taken for the program's own
// stream. Standard error is still written in place through /dev/stderr.
TEST_P(FileWriterStreamTest, ClosedStreamsAreNotTakenForTheWritersFiles) {
    const StreamCase &row = GetParam();
    for(const std::string &what : row.made)
        ASSERT_TRUE(Support::makeTarget(scratch, what)) << what;
    const std::string target = row.target[0] == '/' ? row.target : scratch.file(row.target);
    const Support::RestrictedRun written = Support::runRestricted({}, [&] {
        if(row.errorsIntoFile) {
            const int file = ::open(scratch.file("err").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if(file < 0 || ::dup2(file, STDERR_FILENO) < 0)
                return std::string("no standard error file");
            ::close(file);
        }
        for(const int stream : row.closed)
            ::close(stream);
        const std::string text = "new";
        return std::string(FileWriter::write(target, text) ? "written" : "not written");
    });
    ASSERT_TRUE(written.ran) << written.errors;
    EXPECT_EQ(written.result, "written");
    EXPECT_EQ(written.errors, "");
    EXPECT_EQ(Support::describeTree(scratch), row.after);
}

INSTANTIATE_TEST_SUITE_P(Streams, FileWriterStreamTest,
    testing::Values(StreamCase{"OutputClosedEarlierFile", {STDOUT_FILENO}, {"file f earlier"}, "f", false, {"f: file new"}},
        StreamCase{"ErrorsClosedEarlierFile", {STDERR_FILENO}, {"file f earlier"}, "f", false, {"f: file new"}},
        StreamCase{"InputAndOutputClosedLinkToFile", {STDIN_FILENO, STDOUT_FILENO}, {"file f earlier", "link l f"}, "l", false,
            {"f: file new", "l: link to f"}},
        StreamCase{"BothClosedNewFile", {STDOUT_FILENO, STDERR_FILENO}, {}, "f", false, {"f: file new"}},
        StreamCase{"StandardErrorAsTargetWithOutputClosed", {STDOUT_FILENO}, {"file err before "}, "/dev/stderr", true,
            {"err: file beforenew"}}),
    [](const testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });


// Runs body in a child that first takes the namespaces of flags
// (CLONE_NEWUSER, CLONE_NEWNS) with setup done in them; the result begins
// with "cannot: " and says why when the machine cannot make them.
Support::RestrictedRun runUnshared(int flags, const std::function<std::string()> &setup, const std::function<std::string()> &body) {
    return Support::runRestricted({}, [&] {
        if(::unshare(flags) != 0)
            return std::string("cannot: unshare: ") + std::strerror(errno);
        const std::string failed = setup();
        return failed.empty() ? body() : "cannot: " + failed;
    });
}

// In a new mount namespace, so that nothing mounted is seen outside it.
std::string privateMounts() {
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? "" : std::string("private mounts: ") + std::strerror(errno);
}

bool writeText(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text);
}

// This process as root of a new user namespace in which only root is
// mapped (to root): the owner of every other file shows as unmapped.
std::string mapOnlyRoot() {
    return writeText("/proc/self/setgroups", "deny") && writeText("/proc/self/uid_map", "0 0 1") &&
            writeText("/proc/self/gid_map", "0 0 1")
        ? ""
        : std::string("user mapping: ") + std::strerror(errno);
}

std::string writeNew(const std::string &path) {
    const std::string text = "new";
    return FileWriter::write(path, text) ? "written" : "not written";
}

// In a user namespace (a rootless container), the earlier file's owner is
// not mapped and cannot be given back (EINVAL): the new file stays the
// writer's, as where the writer may not give it (EPERM), and keeps its mode.
TEST_F(FileWriterTest, UnmappedOwnerInAUserNamespaceLeavesTheFileTheWriters) {
    if(::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the earlier file an owner that the namespace does not map";
    ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
    ASSERT_EQ(::chown(scratch.file("f.bin").c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), 0640), 0);
    const Support::RestrictedRun written = runUnshared(CLONE_NEWUSER, mapOnlyRoot, [&] { return writeNew(scratch.file("f.bin")); });
    ASSERT_TRUE(written.ran) << written.errors;
    if(written.result.compare(0, 8, "cannot: ") == 0)
        GTEST_SKIP() << "this machine makes no user namespace here: " << written.result.substr(8);
    EXPECT_EQ(written.result, "written");
    EXPECT_EQ(written.errors, "");
    struct stat status = {};
    ASSERT_EQ(::stat(scratch.file("f.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Support::describeTree(scratch), std::vector<std::string>{"f.bin: file new"});
}

// A file mounted over its name (docker -v report.txt:...) cannot be renamed
// over (EBUSY); it is written in place, as cp writes, and the file under the
// mount is not touched.
TEST_F(FileWriterTest, FileMountedOverItsNameIsWrittenInPlace) {
    ASSERT_TRUE(scratch.writeText("mounted", "earlier"));
    ASSERT_TRUE(scratch.writeText("report.txt", "under the mount"));
    const Support::RestrictedRun written = runUnshared(
        CLONE_NEWNS,
        [&] {
            const std::string failed = privateMounts();
            if(!failed.empty())
                return failed;
            return ::mount(scratch.file("mounted").c_str(), scratch.file("report.txt").c_str(), nullptr, MS_BIND, nullptr) == 0
                ? ""
                : std::string("bind mount: ") + std::strerror(errno);
        },
        [&] { return writeNew(scratch.file("report.txt")); });
    ASSERT_TRUE(written.ran) << written.errors;
    if(written.result.compare(0, 8, "cannot: ") == 0)
        GTEST_SKIP() << "this machine mounts no file here: " << written.result.substr(8);
    EXPECT_EQ(written.result, "written");
    EXPECT_EQ(written.errors, "");
    EXPECT_EQ(Support::describeTree(scratch), (std::vector<std::string>{"mounted: file new", "report.txt: file under the mount"}));
}

class FileWriterWithoutProcTest : public FileWriterTest, public testing::WithParamInterface<TargetCase> {};

// Without /proc (a private mount namespace), every target is judged and
// written as with it: links are followed by hand, and nothing is looked up
// in /proc.
TEST_P(FileWriterWithoutProcTest, NoTargetNeedsProc) {
    const TargetCase &row = GetParam();
    for(const std::string &what : row.made)
        ASSERT_TRUE(Support::makeTarget(scratch, what)) << what << ": " << std::strerror(errno);
    const std::string path = scratch.file(row.target);
    const Support::RestrictedRun written = runUnshared(
        CLONE_NEWNS,
        [] {
            const std::string failed = privateMounts();
            if(!failed.empty())
                return failed;
            return ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 ? ""
                                                                      : std::string("mount over /proc: ") + std::strerror(errno);
        },
        [&] { return writeNew(path); });
    ASSERT_TRUE(written.ran) << written.errors;
    if(written.result.compare(0, 8, "cannot: ") == 0)
        GTEST_SKIP() << "this machine cannot hide /proc here: " << written.result.substr(8);
    EXPECT_EQ(written.result, row.reason == 0 ? "written" : "not written");
    EXPECT_EQ(written.errors, row.reason == 0 ? "" : failureLine(path, row.reason));
    std::vector<std::string> after = row.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Support::describeTree(scratch), after);
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterWithoutProcTest,
    testing::Values(TargetCase{"NewFile", {}, "f", 0, {"f: file new"}},
        TargetCase{"EarlierFile", {"file f earlier"}, "f", 0, {"f: file new"}},
        TargetCase{"LinkToDevice", {"link null /dev/null"}, "null", 0, {"null: link to /dev/null"}},
        TargetCase{"LinkToFullDevice", {"link full /dev/full"}, "full", ENOSPC, {"full: link to /dev/full"}},
        TargetCase{"FifoThatNobodyReads", {"fifo f"}, "f", ENXIO, {"f: fifo"}},
        TargetCase{"LinkToFile", {"file f earlier", "link l f"}, "l", 0, {"f: file new", "l: link to f"}},
        TargetCase{"LinkThatNamesNothingYet", {"link l f"}, "l", 0, {"f: file new", "l: link to f"}}),
    [](const testing::TestParamInfo<TargetCase> &info) { return std::string(info.param.name); });

// Folders below the scratch folder deeper than a path the system can name
// (PATH_MAX): each name is 250 bytes long, and each is opened from the one
// above it. Removed with all they hold when the object goes, from the
// deepest up, which remove_all cannot do by path.
class DeepFolders {
public:
    DeepFolders(const std::string &top, size_t depth) : name(250, 'd') {
        levels.push_back(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        while(levels.size() <= depth && levels.back() >= 0) {
            ::mkdirat(levels.back(), name.c_str(), 0755);
            levels.push_back(::openat(levels.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~DeepFolders() {
        for(size_t level = levels.size(); level-- > 1;) {
            for(const char *entry : {"f", "m"})
                ::unlinkat(levels[level], entry, 0);
            ::close(levels[level]);
            ::unlinkat(levels[level - 1], name.c_str(), AT_REMOVEDIR);
        }
        ::close(levels[0]);
    }
    DeepFolders(const DeepFolders &) = delete;
    DeepFolders &operator=(const DeepFolders &) = delete;

    bool isMade() const { return levels.back() >= 0; }
    // The folder at that depth (0: the top), open as O_PATH.
    int at(size_t depth) const { return levels.at(depth); }
    // The relative path down count levels, ending in a slash.
    std::string down(size_t count) const {
        std::string path;
        for(size_t i = 0; i < count; i++)
            path += name + "/";
        return path;
    }

private:
    std::string name;
    std::vector<int> levels;
};

// Links are followed one folder at a time, so a file deeper than a path
// can name (PATH_MAX) is reached as any other: l leads down 8 levels to m,
// and m down 9 more to f, 17 names of 251 bytes.
TEST_F(FileWriterTest, WriteThroughLinksDeeperThanAPathCanNameLands) {
    const DeepFolders deep(scratch.path(), 17);
    ASSERT_TRUE(deep.isMade()) << std::strerror(errno);
    ASSERT_EQ(::symlink((deep.down(8) + "m").c_str(), scratch.file("l").c_str()), 0);
    ASSERT_EQ(::symlinkat((deep.down(9) + "f").c_str(), deep.at(8), "m"), 0);
    const Written written = writeCaught(scratch.file("l"), {1, 2});
    EXPECT_TRUE(written.result);
    EXPECT_EQ(written.errors, "");
    const int file = ::openat(deep.at(17), "f", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0) << std::strerror(errno);
    unsigned char got[4] = {};
    const ssize_t count = ::read(file, got, sizeof(got));
    ::close(file);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Bytes(got, got + 2), (Bytes{1, 2}));
    EXPECT_EQ(scratch.listFiles().size(), 2u);
}

// A link that names nothing yet leads to a new file like any other: when
// the other file of a pair cannot be written, neither is, and nothing is
// left at the link's end.
TEST_F(FileWriterTest, PairWhoseOtherHalfFailsMakesNothingThroughALink) {
    ASSERT_TRUE(Support::makeTarget(scratch, "folder e"));
    ASSERT_TRUE(Support::makeTarget(scratch, "link l e/f"));
    ASSERT_TRUE(Support::makeTarget(scratch, "folder d"));
    const std::string first = "first", second = "second";
    Support::OutputCapture errors(std::cerr);
    EXPECT_FALSE(FileWriter::writeTogether(
        {{scratch.file("l"), first.data(), first.size()}, {scratch.file("d"), second.data(), second.size()}}));
    EXPECT_EQ(errors.text(), failureLine(scratch.file("d"), EISDIR));
    EXPECT_EQ(Support::describeTree(scratch), (std::vector<std::string>{"d: folder", "e: folder", "l: link to e/f"}));
}
}
