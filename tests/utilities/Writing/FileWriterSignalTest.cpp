// A write that a signal ends, in a child process of its own: the temporary
// files it made are removed and the process ends by that signal, as it
// would have without any write going on.
#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/WriteStep.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Utilities::Writing::FileWriter;

namespace {

struct SignalCase {
    const char *name;
    int signal;
};

void PrintTo(const SignalCase &row, std::ostream *out) {
    *out << row.name;
}

class FileWriterSignalTest : public testing::TestWithParam<SignalCase> {
protected:
    Support::ScratchFolder scratch;
};

// A document and its buffer written together, the buffer into a FIFO whose
// reader takes nothing: the document is whole beside its target under a
// temporary name while the buffer's bytes fill the pipe and its write
// waits. The signal then ends the write: nothing but the FIFO is left.
TEST_P(FileWriterSignalTest, SignalDuringAWriteLeavesNoTemporaryFile) {
    const SignalCase &row = GetParam();
    ASSERT_EQ(::mkfifo(scratch.file("buffer.bin").c_str(), 0600), 0) << std::strerror(errno);
    const int reader = ::open(scratch.file("buffer.bin").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    // Far more than a pipe holds, so that the write waits for the reader.
    const std::vector<unsigned char> buffer(1 << 22, 7);
    const std::string document = "{\"buffers\":[{\"uri\":\"buffer.bin\"}]}";
    Support::ChildProcess child;
    ASSERT_TRUE(child.start({}, [&] {
        // Not ignored, as a shell starts a program. A handler found there is
        // kept: it may be the writer's own, set up by an earlier write of
        // this test's process.
        struct sigaction found = {};
        if(::sigaction(row.signal, nullptr, &found) == 0 && (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN)
            std::signal(row.signal, SIG_DFL);
        return FileWriter::writeTogether({{scratch.file("doc.gltf"), document.data(), document.size()},
                   {scratch.file("buffer.bin"), buffer.data(), buffer.size()}})
            ? 0
            : 1;
    }));
    // The first bytes in the pipe: the document's temporary file is whole by now.
    pollfd waiting = {reader, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 60000), 1) << "the write did not reach the FIFO";
    const std::vector<std::string> during = scratch.listFiles();
    ASSERT_EQ(during.size(), 2u) << "no temporary file beside the document while the buffer is written";
    EXPECT_EQ(during[1].compare(0, 9, "doc.gltf."), 0) << during[1];
    ASSERT_TRUE(child.signalGroup(row.signal));
    ASSERT_TRUE(child.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    ::close(reader);
    const int status = child.getWaitStatus();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
        << "ended with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"buffer.bin"});
}

// A write through a link that names nothing yet makes the file at the
// link's end. A signal that comes once the new bytes are in place must
// find no name of theirs on the list: the file at the link's end is then
// the new one.
TEST_P(FileWriterSignalTest, SignalOnceTheFileIsInPlaceLeavesIt) {
    const SignalCase &row = GetParam();
    ASSERT_EQ(::symlink("f", scratch.file("l").c_str()), 0) << std::strerror(errno);
    const std::string bytes = "new";
    Support::ChildProcess child;
    ASSERT_TRUE(child.start({}, [&] {
        struct sigaction found = {};
        if(::sigaction(row.signal, nullptr, &found) == 0 && (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN)
            std::signal(row.signal, SIG_DFL);
        Utilities::Writing::WriteStep::setHook([&](Utilities::Writing::WriteStep::Point point, const std::string &) {
            if(point == Utilities::Writing::WriteStep::PLACED)
                ::raise(row.signal);
        });
        return FileWriter::write(scratch.file("l"), bytes) ? 0 : 1;
    }));
    ASSERT_TRUE(child.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    const int status = child.getWaitStatus();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
        << "ended with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"f", "l"}));
    EXPECT_EQ(scratch.readText("f"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Signals, FileWriterSignalTest,
    testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}, SignalCase{"HangUp", SIGHUP}),
    [](const testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

}
