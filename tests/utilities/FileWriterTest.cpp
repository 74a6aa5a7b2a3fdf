#include "utilities/FileWriter.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/process/OutputCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using Utilities::FileWriter;

namespace {

using Bytes = std::vector<unsigned char>;

// The line a failed write gives.
std::string failureLine(const std::string &path, int reason) {
    return "Cannot write \"" + path + "\": " + std::strerror(reason) + "\n";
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
    const Support::RestrictedRun written = Support::runRestricted({4096, std::nullopt}, [&] {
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

// A new file gets the permissions of any new file of the user: 0666 less
// the umask, also when it replaces a file of other permissions.
TEST_F(FileWriterTest, PermissionsFollowTheUmask) {
    ASSERT_TRUE(scratch.writeText("f.bin", "earlier"));
    ASSERT_EQ(::chmod(scratch.file("f.bin").c_str(), 0600), 0);
    const mode_t masks[] = {0, 022, 027, 077};
    std::vector<mode_t> modes;
    const mode_t earlier = ::umask(0);
    for(const mode_t mask : masks) {
        ::umask(mask);
        struct stat status = {};
        const bool written = FileWriter::write(scratch.file("f.bin"), std::string("x"));
        modes.push_back(written && ::stat(scratch.file("f.bin").c_str(), &status) == 0 ? status.st_mode & 07777 : 01000);
    }
    ::umask(earlier);
    for(size_t i = 0; i < modes.size(); i++)
        EXPECT_EQ(modes[i], 0666 & ~masks[i]) << "umask " << std::oct << masks[i];
}

// reportFailure is the line of a failure found before writing, and counts.
TEST_F(FileWriterTest, ReportFailureGivesTheLineAndCounts) {
    const unsigned int before = FileWriter::getFailureCount();
    Support::OutputCapture errors(std::cerr);
    FileWriter::reportFailure("out/", ENOENT);
    EXPECT_EQ(errors.text(), failureLine("out/", ENOENT));
    EXPECT_EQ(FileWriter::getFailureCount(), before + 1);
}

}
