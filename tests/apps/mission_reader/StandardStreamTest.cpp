// The reader's standard streams: every character given is counted, whether
// it came one at a time or in a run, and the reason of a failed write is
// that write's own.
#include "apps/mission_reader/StandardStream.h"

#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using Apps::MissionReader::StandardStream;

namespace {

std::string contentsOf(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(StandardStreamTest, CountsCharactersPutOneAtATimeAndInRuns) {
    Support::ScratchFolder scratch;
    const std::string path = scratch.file("out.txt");
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    {
        // The stream has no buffer of its own; the file's contents checked at the end show that
        // its writes reach the descriptor through counted.
        std::ostream stream(nullptr);
        StandardStream counted(stream, descriptor);
        stream.put('x');
        EXPECT_EQ(counted.getCount(), 1u);
        // std::endl puts one '\n' and then flushes, so the count goes from 1 to 2.
        stream << std::endl;
        EXPECT_EQ(counted.getCount(), 2u);
        stream << "abc";
        stream.put('\n');
        // The run "abc" adds 3 and the single put adds 1: 2 + 3 + 1 = 6.
        EXPECT_EQ(counted.getCount(), 6u);
        stream.flush();
        // A flush writes out what is buffered but adds no characters.
        EXPECT_EQ(counted.getCount(), 6u);
        EXPECT_EQ(counted.getError(), 0);
    }
    ::close(descriptor);
    EXPECT_EQ(contentsOf(path), "x\nabc\n");
}

TEST(StandardStreamTest, FailedWriteKeepsItsOwnReason) {
    Support::ScratchFolder scratch;
    const std::string path = scratch.file("in.txt");
    std::ofstream(path) << "read only";
    // The descriptor is open only for reading, so any write through it fails with EBADF.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    {
        std::ostream stream(nullptr);
        StandardStream counted(stream, descriptor);
        stream << "text" << std::flush;
        // errno is overwritten after the failed write, so getError must return the reason kept
        // from that write, not the current errno.
        errno = ENOENT;
        EXPECT_EQ(counted.getError(), EBADF);
        // The four characters given are counted even though writing them failed.
        EXPECT_EQ(counted.getCount(), 4u);
    }
    ::close(descriptor);
}

}
