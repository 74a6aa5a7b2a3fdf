// Links met on the way to a target, as the writer follows them: by hand,
// one folder at a time, and in a folder that others may write only when
// the link is the writer's or that folder's owner's.
#include "utilities/Writing/FileWriter.h"

#include "tests/support/files/CaughtWrite.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/Targets.h"
#include "tests/support/process/Restrictions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Utilities::Writing::FileWriter;

namespace {

enum class Owner {
    // The writer: root, as the tests run.
    WRITER,
    // The user "nobody".
    OTHER
};

struct SharedLinkCase {
    const char *name;
    mode_t folderMode;
    Owner folderOwner;
    Owner linkOwner;
    // Where the planted link leads: a name in a folder of root's alone
    // ("passwd" is there, "cron.job" not yet), that folder itself ("."), or
    // a device ("/dev/null").
    const char *leadsTo;
    // The name written through the link when it leads to a folder.
    const char *below;
    bool followed;
};

void PrintTo(const SharedLinkCase &row, std::ostream *out) {
    *out << row.name;
}

class PathWalkSharedLinkTest : public testing::TestWithParam<SharedLinkCase> {
protected:
    Support::ScratchFolder shared;
    Support::ScratchFolder rootOnly;
};

// Root writes a name that another user may have planted as a link: the
// report named with -o, a file an export chose, one not there yet, a
// device, or a folder on the way. The writer's own links and those of the
// folder's owner lead on, as do links in a folder that only its owner
// writes; any other user's link in a shared folder is refused, sticky or
// not, whatever the system's protection of links, and nothing is written.
TEST_P(PathWalkSharedLinkTest, LinkOfAnotherUserInASharedFolderIsRefused) {
    const SharedLinkCase &row = GetParam();
    const std::optional<Support::UserIdentity> other = Support::unprivilegedIdentity();
    if(!other)
        GTEST_SKIP() << "needs root and the user \"nobody\"";
    const auto idOf = [&](Owner owner) { return owner == Owner::WRITER ? ::geteuid() : other->user; };
    ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0700), 0);
    ASSERT_TRUE(rootOnly.writeText("passwd", "earlier"));
    ASSERT_EQ(::chown(shared.path().c_str(), idOf(row.folderOwner), other->group), 0);
    ASSERT_EQ(::chmod(shared.path().c_str(), row.folderMode), 0);
    const std::string leadsTo = row.leadsTo[0] == '/' ? row.leadsTo : rootOnly.file(row.leadsTo);
    ASSERT_EQ(::symlink(leadsTo.c_str(), shared.file("planted").c_str()), 0);
    ASSERT_EQ(::lchown(shared.file("planted").c_str(), idOf(row.linkOwner), other->group), 0);
    const std::vector<std::string> before = Support::describeTree(shared);

    const std::string path = shared.file(std::strlen(row.below) == 0 ? "planted" : std::string("planted/") + row.below);
    const Support::CaughtWrite written = Support::writeCaught(path, "new");
    EXPECT_EQ(written.result, row.followed);
    EXPECT_EQ(written.errors, row.followed ? "" : Support::failureLine(path, FileWriter::LINK_OF_ANOTHER_USER));
    EXPECT_EQ(Support::describeTree(shared), before);
    std::vector<std::string> victims = {"passwd: file earlier"};
    if(row.followed && row.leadsTo[0] != '/') {
        const std::string reached = std::strlen(row.below) == 0 ? row.leadsTo : row.below;
        victims = reached == "passwd" ? std::vector<std::string>{"passwd: file new"}
                                      : std::vector<std::string>{reached + ": file new", "passwd: file earlier"};
    }
    EXPECT_EQ(Support::describeTree(rootOnly), victims);
}

INSTANTIATE_TEST_SUITE_P(Links, PathWalkSharedLinkTest,
    testing::Values(SharedLinkCase{"ReportInAnOpenFolder", 0777, Owner::WRITER, Owner::OTHER, "passwd", "", false},
        SharedLinkCase{"ReportInAStickyFolder", 01777, Owner::WRITER, Owner::OTHER, "passwd", "", false},
        SharedLinkCase{"ReportInAGroupWritableFolder", 0770, Owner::WRITER, Owner::OTHER, "passwd", "", false},
        SharedLinkCase{"DanglingInAnOpenFolder", 0777, Owner::WRITER, Owner::OTHER, "cron.job", "", false},
        SharedLinkCase{"DanglingInAStickyFolder", 01777, Owner::WRITER, Owner::OTHER, "cron.job", "", false},
        SharedLinkCase{"DeviceInAnOpenFolder", 0777, Owner::WRITER, Owner::OTHER, "/dev/null", "", false},
        SharedLinkCase{"DeviceInAStickyFolder", 01777, Owner::WRITER, Owner::OTHER, "/dev/null", "", false},
        SharedLinkCase{"FolderOnTheWayInAnOpenFolder", 0777, Owner::WRITER, Owner::OTHER, ".", "cron.job", false},
        SharedLinkCase{"FolderOnTheWayInAStickyFolder", 01777, Owner::WRITER, Owner::OTHER, ".", "cron.job", false},
        SharedLinkCase{"WritersOwnInAnOpenFolder", 0777, Owner::WRITER, Owner::WRITER, "passwd", "", true},
        SharedLinkCase{"WritersOwnInAStickyFolder", 01777, Owner::WRITER, Owner::WRITER, "passwd", "", true},
        SharedLinkCase{"WritersOwnDanglingInAStickyFolder", 01777, Owner::WRITER, Owner::WRITER, "cron.job", "", true},
        SharedLinkCase{"WritersOwnFolderOnTheWay", 01777, Owner::WRITER, Owner::WRITER, ".", "cron.job", true},
        SharedLinkCase{"FolderOwnersInAnOpenFolder", 0777, Owner::OTHER, Owner::OTHER, "passwd", "", true},
        SharedLinkCase{"AnotherUsersInAFolderOnlyItsOwnerWrites", 0755, Owner::WRITER, Owner::OTHER, "passwd", "", true}),
    [](const testing::TestParamInfo<SharedLinkCase> &info) { return std::string(info.param.name); });

class PathWalkTest : public testing::Test {
protected:
    Support::ScratchFolder scratch;
};

// Links anywhere on the way are followed as the kernel follows them: a
// link to a folder, a chain, "..", absolute and relative texts, and at
// most 40 links in all.
TEST_F(PathWalkTest, LinksOnTheWayAreFollowedAsTheKernelFollowsThem) {
    ASSERT_TRUE(Support::makeTarget(scratch, "folder e"));
    ASSERT_TRUE(Support::makeTarget(scratch, "folder e/g"));
    ASSERT_TRUE(Support::makeTarget(scratch, "link d e"));
    ASSERT_TRUE(Support::makeTarget(scratch, "link up e/g/.."));
    ASSERT_TRUE(Support::makeTarget(scratch, "link abs " + scratch.file("e/g")));
    for(const char *path : {"d/f", "d/g/../f", "up/f", "e/g/../../d/f"})
        EXPECT_TRUE(Support::writeCaught(scratch.file(path), "new").result) << path;
    EXPECT_EQ(scratch.readText("e/f"), "new");
    EXPECT_TRUE(Support::writeCaught(scratch.file("abs/h"), "new").result);
    EXPECT_EQ(scratch.readText("e/g/h"), "new");
    // 40 links in a chain are followed; one more is a loop.
    ASSERT_TRUE(Support::makeTarget(scratch, "link l0 e/deep"));
    for(int link = 1; link <= 40; link++)
        ASSERT_TRUE(Support::makeTarget(scratch, "link l" + std::to_string(link) + " l" + std::to_string(link - 1)));
    EXPECT_TRUE(Support::writeCaught(scratch.file("l39"), "new").result);
    EXPECT_EQ(scratch.readText("e/deep"), "new");
    const Support::CaughtWrite tooMany = Support::writeCaught(scratch.file("l40"), "new");
    EXPECT_FALSE(tooMany.result);
    EXPECT_EQ(tooMany.errors, Support::failureLine(scratch.file("l40"), ELOOP));
}

}
