// An export's folder, opened once: the files of the export land in it
// whatever is swapped in at its name or above it meanwhile.
#include "utilities/Writing/ExportFolder.h"
#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/WriteStep.h"

#include "tests/support/files/CaughtWrite.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/StepHookInUse.h"
#include "tests/support/files/Targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using Utilities::Writing::ExportFolder;
using Utilities::Writing::FileWriter;
using Utilities::Writing::WriteStep;

namespace {

struct SwapCase {
    const char *name;
    // Renamed away once the first file is in place, with a link to
    // "elsewhere" put in its place.
    const char *swapped;
    std::vector<std::string> after;
};

void PrintTo(const SwapCase &row, std::ostream *out) {
    *out << row.name;
}

class ExportFolderSwapTest : public testing::TestWithParam<SwapCase> {
protected:
    Support::ScratchFolder scratch;
};

// The export's folder, or the folder above it, swapped for a link to
// another folder between two files: the rest of the files land in the
// folder opened when the export began, none in the other. A path that is
// not the export's folder text and a plain name (here "top/out/./c") is
// walked as any other write, and lands in what its path now names.
TEST_P(ExportFolderSwapTest, EveryFileLandsInTheFolderOpenedFirst) {
    const SwapCase &row = GetParam();
    for(const char *what : {"folder top", "folder top/out", "folder elsewhere", "folder elsewhere/out"})
        ASSERT_TRUE(Support::makeTarget(scratch, what));
    const std::string text = scratch.file("top/out/");
    bool swapped = false;
    const Support::StepHookInUse hook([&](WriteStep::Point point, const std::string &path) {
        if(point != WriteStep::PLACED || path != text + "a" || swapped)
            return;
        const std::string from = scratch.file(row.swapped);
        const std::string away = from + ".away";
        const std::string link = row.swapped == std::string("top") ? "elsewhere" : "../elsewhere/out";
        swapped = std::rename(from.c_str(), away.c_str()) == 0 && ::symlink(link.c_str(), from.c_str()) == 0;
    });
    {
        const ExportFolder pinned(text);
        ASSERT_EQ(pinned.getReason(), 0);
        for(const char *name : {"a", "b"})
            EXPECT_TRUE(Support::writeCaught(text + name, name).result) << name;
        EXPECT_TRUE(Support::writeCaught(text + "./c", "c").result);
    }
    EXPECT_TRUE(swapped);
    std::vector<std::string> after = row.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Support::describeTree(scratch), after);
}

INSTANTIATE_TEST_SUITE_P(Swaps, ExportFolderSwapTest,
    testing::Values(
        SwapCase{"ItsFolder", "top/out",
            {"elsewhere: folder", "elsewhere/out: folder", "elsewhere/out/c: file c", "top: folder",
                "top/out: link to ../elsewhere/out", "top/out.away: folder", "top/out.away/a: file a", "top/out.away/b: file b"}},
        SwapCase{"TheFolderAboveIt", "top",
            {"elsewhere: folder", "elsewhere/out: folder", "elsewhere/out/c: file c", "top: link to elsewhere",
                "top.away: folder", "top.away/out: folder", "top.away/out/a: file a", "top.away/out/b: file b"}}),
    [](const testing::TestParamInfo<SwapCase> &info) { return std::string(info.param.name); });

class ExportFolderTest : public testing::Test {
protected:
    Support::ScratchFolder scratch;
};

// A folder that cannot be opened gives its reason and pins nothing: each
// write then fails on its own.
TEST_F(ExportFolderTest, FolderThatCannotBeOpenedPinsNothing) {
    ASSERT_TRUE(scratch.writeText("file", "earlier"));
    for(const auto &[text, reason] : {std::pair<std::string, int>{"missing/", ENOENT}, {"file/", ENOTDIR}}) {
        SCOPED_TRACE(text);
        const ExportFolder pinned(scratch.file(text));
        EXPECT_EQ(pinned.getReason(), reason);
        const Support::CaughtWrite written = Support::writeCaught(scratch.file(text + "x"), "new");
        EXPECT_FALSE(written.result);
        EXPECT_EQ(written.errors, Support::failureLine(scratch.file(text + "x"), reason));
    }
    EXPECT_EQ(Support::describeTree(scratch), std::vector<std::string>{"file: file earlier"});
}

// A path lands in the innermost folder of the thread that holds it: an
// inner export's folder does not hide an outer one's. The working folder is "".
TEST_F(ExportFolderTest, PinnedFoldersNest) {
    ASSERT_TRUE(Support::makeTarget(scratch, "folder outer"));
    ASSERT_TRUE(Support::makeTarget(scratch, "folder inner"));
    const std::string outer = scratch.file("outer/"), inner = scratch.file("inner/");
    std::string name;
    const ExportFolder pinnedOuter(outer);
    const int outerFolder = ExportFolder::holding(outer + "x", name);
    EXPECT_GE(outerFolder, 0);
    EXPECT_EQ(name, "x");
    {
        const ExportFolder pinnedInner(inner);
        EXPECT_EQ(ExportFolder::holding(outer + "x", name), outerFolder);
        const int innerFolder = ExportFolder::holding(inner + "y", name);
        EXPECT_GE(innerFolder, 0);
        EXPECT_NE(innerFolder, outerFolder);
        EXPECT_EQ(name, "y");
        for(const std::string &notPlain : {inner + "sub/y", inner + ".", inner + "..", inner})
            EXPECT_EQ(ExportFolder::holding(notPlain, name), -1) << notPlain;
    }
    EXPECT_EQ(ExportFolder::holding(outer + "x", name), outerFolder);
    EXPECT_EQ(ExportFolder::holding(inner + "y", name), -1);
    const ExportFolder working("");
    EXPECT_EQ(working.getReason(), 0);
    EXPECT_GE(ExportFolder::holding("x.png", name), 0);
    EXPECT_EQ(ExportFolder::holding(outer + "x", name), outerFolder);
}

}
