// A write that a signal ends, in a child process of its own: the temporary
// files it made are removed and the process ends by that signal, as it
// would have without any write going on. A signal that comes while the
// signals are held, on any thread, waits until the files are listed or the
// group is whole or put back; a crash does not wait, and leaves the earlier
// files of the user.
#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/WriteStep.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/process/ChildSignals.h"
#include "tests/support/process/WaitingThread.h"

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

using Support::ChildSignals;
using Utilities::Writing::FileWriter;
using Utilities::Writing::WriteStep;

namespace {

struct SignalCase {
    std::string name;
    int signal;
};

void PrintTo(const SignalCase &row, std::ostream *out) {
    *out << row.name;
}

std::string nameOf(const testing::TestParamInfo<SignalCase> &info) {
    return info.param.name;
}

// How a child went wrong before its signal, as its exit status.
enum ChildFailure {
    DISPOSITION_NOT_SET = 10,
    NOT_WRITTEN,
    OUTLIVED_ITS_SIGNAL,
    NO_WAITING_THREAD,
    NOT_FORKED
};

// The names in the scratch folder that begin with prefix.
std::vector<std::string> namesBeginningWith(const Support::ScratchFolder &scratch, const std::string &prefix) {
    std::vector<std::string> names;
    for(const std::string &name : scratch.listFiles()) {
        if(name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

class FileWriterSignalTest : public testing::TestWithParam<SignalCase> {
protected:
    Support::ScratchFolder scratch;
};

// A document and its buffer written together, the buffer into a FIFO whose
// reader takes nothing: the document is whole beside its target under a
// temporary name while the buffer's bytes fill the pipe and its write
// waits. The signal, sent to the process from outside, then ends the write:
// nothing but the FIFO is left.
TEST_P(FileWriterSignalTest, SignalDuringAWriteLeavesNoTemporaryFile) {
    const SignalCase &row = GetParam();
    ASSERT_EQ(::mkfifo(scratch.file("buffer.bin").c_str(), 0600), 0) << std::strerror(errno);
    const int reader = ::open(scratch.file("buffer.bin").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    // Far more than a pipe holds, so that the write waits for the reader.
    const std::vector<unsigned char> buffer(1 << 22, 7);
    const std::string document = "{\"buffers\":[{\"uri\":\"buffer.bin\"}]}";
    Support::ChildProcess child;
    ASSERT_TRUE(child.start({}, [&]() -> int {
        if(!ChildSignals::leaveToDefault(row.signal))
            return DISPOSITION_NOT_SET;
        return FileWriter::writeTogether({{scratch.file("doc.gltf"), document.data(), document.size()},
                   {scratch.file("buffer.bin"), buffer.data(), buffer.size()}})
            ? 0
            : NOT_WRITTEN;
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
    EXPECT_EQ(ChildSignals::describeEnding(child.getWaitStatus()), "signal " + std::to_string(row.signal));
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
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!ChildSignals::leaveToDefault(row.signal))
            return DISPOSITION_NOT_SET;
        WriteStep::setHook([&](WriteStep::Point point, const std::string &) {
            if(point == WriteStep::PLACED)
                ::raise(row.signal);
        });
        return FileWriter::write(scratch.file("l"), bytes) ? OUTLIVED_ITS_SIGNAL : NOT_WRITTEN;
    });
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(row.signal));
    EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"f", "l"}));
    EXPECT_EQ(scratch.readText("f"), bytes);
}

// Ctrl-C, kill, a closed terminal, and the endings that once left files.
INSTANTIATE_TEST_SUITE_P(Signals, FileWriterSignalTest,
    testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}, SignalCase{"HangUp", SIGHUP},
        SignalCase{"Quit", SIGQUIT}, SignalCase{"User1", SIGUSR1}, SignalCase{"Alarm", SIGALRM},
        SignalCase{"CpuTimeLimit", SIGXCPU}),
    nameOf);

// Every signal whose default action ends the process; SIGKILL and SIGSTOP
// take no handler.
std::vector<SignalCase> endingSignals() {
    std::vector<SignalCase> rows = {{"HangUp", SIGHUP}, {"Interrupt", SIGINT}, {"Quit", SIGQUIT}, {"IllegalInstruction", SIGILL},
        {"Trap", SIGTRAP}, {"Abort", SIGABRT}, {"BusError", SIGBUS}, {"FloatingPointError", SIGFPE}, {"User1", SIGUSR1},
        {"SegmentationFault", SIGSEGV}, {"User2", SIGUSR2}, {"BrokenPipe", SIGPIPE}, {"Alarm", SIGALRM}, {"Terminate", SIGTERM},
        {"StackFault", SIGSTKFLT}, {"CpuTimeLimit", SIGXCPU}, {"FileSizeLimit", SIGXFSZ}, {"VirtualAlarm", SIGVTALRM},
        {"Profiling", SIGPROF}, {"InputOutput", SIGIO}, {"PowerFailure", SIGPWR}, {"BadSystemCall", SIGSYS}};
    for(int signal = SIGRTMIN; signal <= SIGRTMAX; signal++)
        rows.push_back({"RealTime" + std::to_string(signal - SIGRTMIN), signal});
    return rows;
}

class EndingSignalTest : public testing::TestWithParam<SignalCase> {
protected:
    Support::ScratchFolder scratch;
};

// The signal comes once the temporary file holds every byte: it is
// removed, nothing is put in place, and the process ends by that very
// signal. SIGXFSZ is the one the writer ignores, so that a write past the
// file size limit fails as on a full disk: it ends nothing, and the write
// goes on.
TEST_P(EndingSignalTest, SignalRemovesTheTemporaryFileAndEndsTheProcess) {
    const SignalCase &row = GetParam();
    const bool ignoredByTheWriter = row.signal == SIGXFSZ;
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!ignoredByTheWriter && !ChildSignals::leaveToDefault(row.signal))
            return DISPOSITION_NOT_SET;
        WriteStep::setHook([&](WriteStep::Point point, const std::string &) {
            if(point == WriteStep::FILLED)
                ::raise(row.signal);
        });
        const bool written = FileWriter::write(scratch.file("x"), std::string("new"));
        return ignoredByTheWriter && written ? 0 : written ? OUTLIVED_ITS_SIGNAL : NOT_WRITTEN;
    });
    if(ignoredByTheWriter) {
        EXPECT_EQ(ChildSignals::describeEnding(status), "exit status 0");
        EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"x"});
        return;
    }
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(row.signal));
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, testing::ValuesIn(endingSignals()), nameOf);

// Where the signal meets the write, each inside a section that holds the
// signals.
enum class Moment {
    // A new file's temporary file is made and not yet listed.
    MADE_UNLISTED,
    // Files a and c, earlier, and b, new, renamed into place together: a is
    // swapped aside and b placed; c is still to come.
    BETWEEN_RENAMES,
    // The same, and c's rename then fails: the group is put back.
    BETWEEN_RENAMES_THEN_FAILING,
    // A file made through a link is renamed into place, its names still listed.
    ONCE_PLACED
};

// How the signal reaches the process while the writing thread holds it.
enum class Delivery {
    // raise on the writing thread itself.
    WRITING_THREAD,
    // pthread_kill to a thread that does nothing but wait.
    WAITING_THREAD,
    // kill, for the whole process, which the system gives to the waiting
    // thread.
    PROCESS
};

struct HeldCase {
    const char *name;
    Moment moment;
    Delivery delivery;
};

void PrintTo(const HeldCase &row, std::ostream *out) {
    *out << row.name;
}

class HeldSignalTest : public testing::TestWithParam<HeldCase> {
protected:
    // Prepares the files of the row's moment and writes them in a child,
    // which the row's signal is to end.
    int writeAndSignal(const HeldCase &row) {
        const bool group = row.moment == Moment::BETWEEN_RENAMES || row.moment == Moment::BETWEEN_RENAMES_THEN_FAILING;
        if(group && !(scratch.writeText("a", "A-old") && scratch.writeText("c", "C-old")))
            return -1;
        if(row.moment == Moment::ONCE_PLACED && ::symlink("f", scratch.file("l").c_str()) != 0)
            return -1;
        return ChildSignals::runToEnd([&]() -> int {
            Support::WaitingThread waiting;
            if(!ChildSignals::leaveToDefault(SIGTERM))
                return DISPOSITION_NOT_SET;
            if(!waiting.start())
                return NO_WAITING_THREAD;
            // The line of the rename that fails is not the test's to show.
            if(row.moment == Moment::BETWEEN_RENAMES_THEN_FAILING)
                ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), STDERR_FILENO);
            WriteStep::setHook([&](WriteStep::Point point, const std::string &path) {
                if(point == pointOf(row.moment) && (!group || path == scratch.file("b")))
                    signalAt(row, waiting);
            });
            if(!group)
                return FileWriter::write(scratch.file(row.moment == Moment::ONCE_PLACED ? "l" : "x"), std::string("new"))
                    ? OUTLIVED_ITS_SIGNAL
                    : NOT_WRITTEN;
            const std::string a = "A-new", b = "B-new", c = "C-new";
            FileWriter::writeTogether({{scratch.file("a"), a.data(), a.size()}, {scratch.file("b"), b.data(), b.size()},
                {scratch.file("c"), c.data(), c.size()}});
            return OUTLIVED_ITS_SIGNAL;
        });
    }

    Support::ScratchFolder scratch;

private:
    static WriteStep::Point pointOf(Moment moment) {
        return moment == Moment::MADE_UNLISTED ? WriteStep::CREATED : WriteStep::PLACED;
    }

    void signalAt(const HeldCase &row, Support::WaitingThread &waiting) const {
        if(row.delivery == Delivery::WRITING_THREAD)
            ::raise(SIGTERM);
        else if(row.delivery == Delivery::WAITING_THREAD)
            waiting.signalThread(SIGTERM);
        else
            waiting.signalProcess(SIGTERM);
        // c's temporary file goes: its rename fails, and the group is put back.
        if(row.moment == Moment::BETWEEN_RENAMES_THEN_FAILING) {
            for(const std::string &name : namesBeginningWith(scratch, "c."))
                ::unlink(scratch.file(name).c_str());
        }
    }
};

// Whichever thread takes the signal, the write goes on to the end of the
// held section: the file made is listed and then removed, the group is
// whole, or put back with every earlier file as it was, and the file placed
// stays. Then the process ends by the signal.
TEST_P(HeldSignalTest, SignalFromAnyThreadWaitsForTheHeldSection) {
    const HeldCase &row = GetParam();
    const int status = writeAndSignal(row);
    ASSERT_NE(status, -1) << "the files could not be prepared, or the child did not end";
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(SIGTERM));
    switch(row.moment) {
    case Moment::MADE_UNLISTED:
        EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{});
        break;
    case Moment::BETWEEN_RENAMES:
        EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(scratch.readText("a") + " " + scratch.readText("b") + " " + scratch.readText("c"), "A-new B-new C-new");
        break;
    case Moment::BETWEEN_RENAMES_THEN_FAILING:
        EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(scratch.readText("a") + " " + scratch.readText("c"), "A-old C-old");
        break;
    case Moment::ONCE_PLACED:
        EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"f", "l"}));
        EXPECT_EQ(scratch.readText("f"), "new");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, HeldSignalTest,
    testing::Values(HeldCase{"MadeUnlistedWritingThread", Moment::MADE_UNLISTED, Delivery::WRITING_THREAD},
        HeldCase{"MadeUnlistedWaitingThread", Moment::MADE_UNLISTED, Delivery::WAITING_THREAD},
        HeldCase{"MadeUnlistedProcess", Moment::MADE_UNLISTED, Delivery::PROCESS},
        HeldCase{"BetweenRenamesWritingThread", Moment::BETWEEN_RENAMES, Delivery::WRITING_THREAD},
        HeldCase{"BetweenRenamesWaitingThread", Moment::BETWEEN_RENAMES, Delivery::WAITING_THREAD},
        HeldCase{"BetweenRenamesProcess", Moment::BETWEEN_RENAMES, Delivery::PROCESS},
        HeldCase{"PutBackWritingThread", Moment::BETWEEN_RENAMES_THEN_FAILING, Delivery::WRITING_THREAD},
        HeldCase{"PutBackWaitingThread", Moment::BETWEEN_RENAMES_THEN_FAILING, Delivery::WAITING_THREAD},
        HeldCase{"PutBackProcess", Moment::BETWEEN_RENAMES_THEN_FAILING, Delivery::PROCESS},
        HeldCase{"OncePlacedWritingThread", Moment::ONCE_PLACED, Delivery::WRITING_THREAD},
        HeldCase{"OncePlacedWaitingThread", Moment::ONCE_PLACED, Delivery::WAITING_THREAD},
        HeldCase{"OncePlacedProcess", Moment::ONCE_PLACED, Delivery::PROCESS}),
    [](const testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.name); });

class CrashTest : public testing::TestWithParam<SignalCase> {
protected:
    Support::ScratchFolder scratch;
};

// Files a and c, earlier, and b, new, renamed into place together; the
// crash comes once a is swapped aside and b placed. It cannot wait for the
// group: c's temporary file, new bytes only, goes, and a's earlier bytes
// stay under a's temporary name, for the user to take back.
TEST_P(CrashTest, CrashRemovesNewBytesAndLeavesTheEarlierFileAside) {
    const SignalCase &row = GetParam();
    ASSERT_TRUE(scratch.writeText("a", "A-old") && scratch.writeText("c", "C-old"));
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!ChildSignals::leaveToDefault(row.signal))
            return DISPOSITION_NOT_SET;
        WriteStep::setHook([&](WriteStep::Point point, const std::string &path) {
            if(point == WriteStep::PLACED && path == scratch.file("b"))
                ::raise(row.signal);
        });
        const std::string a = "A-new", b = "B-new", c = "C-new";
        FileWriter::writeTogether({{scratch.file("a"), a.data(), a.size()}, {scratch.file("b"), b.data(), b.size()},
            {scratch.file("c"), c.data(), c.size()}});
        return OUTLIVED_ITS_SIGNAL;
    });
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(row.signal));
    const std::vector<std::string> aside = namesBeginningWith(scratch, "a.");
    ASSERT_EQ(aside.size(), 1u) << "the earlier a is not under a temporary name";
    EXPECT_EQ(scratch.readText(aside[0]), "A-old");
    EXPECT_EQ(scratch.listFiles(), (std::vector<std::string>{"a", aside[0], "b", "c"}));
    EXPECT_EQ(scratch.readText("a") + " " + scratch.readText("b") + " " + scratch.readText("c"), "A-new B-new C-old");
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashTest,
    testing::Values(SignalCase{"SegmentationFault", SIGSEGV}, SignalCase{"BusError", SIGBUS},
        SignalCase{"IllegalInstruction", SIGILL}, SignalCase{"FloatingPointError", SIGFPE}, SignalCase{"Abort", SIGABRT},
        SignalCase{"Trap", SIGTRAP}, SignalCase{"BadSystemCall", SIGSYS}),
    nameOf);

// A child forked in the middle of a write inherits the list of pending
// names; ended by a signal, it removes none of its parent's files, and the
// parent's write then puts its file into place.
TEST(ForkedChildSignalTest, ChildEndedByASignalLeavesItsParentsFiles) {
    Support::ScratchFolder scratch;
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!ChildSignals::leaveToDefault(SIGTERM))
            return DISPOSITION_NOT_SET;
        int grandchild = -1;
        WriteStep::setHook([&](WriteStep::Point point, const std::string &) {
            if(point == WriteStep::FILLED)
                grandchild = ChildSignals::runToEnd([]() -> int {
                    ::raise(SIGTERM);
                    return OUTLIVED_ITS_SIGNAL;
                });
        });
        if(!FileWriter::write(scratch.file("x"), std::string("new")))
            return NOT_WRITTEN;
        // The grandchild's ending, as the child's exit status: 1 for SIGTERM.
        return grandchild >= 0 && WIFSIGNALED(grandchild) && WTERMSIG(grandchild) == SIGTERM ? 1 : NOT_FORKED;
    });
    EXPECT_EQ(ChildSignals::describeEnding(status), "exit status 1");
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"x"});
    EXPECT_EQ(scratch.readText("x"), "new");
}

}
