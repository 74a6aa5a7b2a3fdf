// The hold of the ending signals, for the whole process, each case in a
// child process of its own: a signal that comes while any thread holds a
// section waits, whichever thread takes it, and ends the process when the
// last section ends, by the first signal that came.
#include "utilities/Writing/HeldSignals.h"
#include "utilities/Writing/PendingNames.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildSignals.h"
#include "tests/support/process/WaitingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using Support::ChildSignals;
using Utilities::Writing::HeldSignals;
using Utilities::Writing::PendingNames;

namespace {

// How a child went wrong, as its exit status.
enum ChildFailure {
    DISPOSITION_NOT_SET = 10,
    NOT_LISTED,
    NO_WAITING_THREAD,
    ERROR_NUMBER_CHANGED,
    REMOVED_WHILE_HELD,
    NOT_MARKED,
    OUTLIVED_ITS_SIGNAL
};

// Where the signal is taken, and who holds the section.
enum class Taker {
    // The thread that holds the section (raise).
    HOLDING_THREAD,
    // A thread that only waits (pthread_kill), while another holds.
    WAITING_THREAD,
    // The thread that raises it, while only another thread holds a section.
    THREAD_THAT_HOLDS_NONE
};

struct HoldCase {
    const char *name;
    Taker taker;
    // A second section inside the first, which ends before it.
    bool nested;
    // A second signal, SIGINT, after SIGTERM.
    bool twoSignals;
};

void PrintTo(const HoldCase &row, std::ostream *out) {
    *out << row.name;
}

// A thread that holds a section until it is told to end it.
class HoldingThread {
public:
    void start() {
        thread = std::thread([this] {
            {
                HeldSignals held;
                holding = true;
                while(!released)
                    sched_yield();
            }
            ended = true;
        });
        while(!holding)
            sched_yield();
    }
    // Ends the section and waits for the thread: the process should end meanwhile.
    bool release() {
        released = true;
        thread.join();
        return ended;
    }

private:
    std::thread thread;
    std::atomic<bool> holding{false}, released{false}, ended{false};
};

class HeldSignalsTest : public testing::TestWithParam<HoldCase> {
protected:
    // The child: a file listed, the signals of the row sent while the
    // sections are held, then the sections ended, inner first.
    int holdAndSignal(const HoldCase &row) {
        Support::WaitingThread waiting;
        HoldingThread other;
        if(!ChildSignals::leaveToDefault(SIGTERM) || !ChildSignals::leaveToDefault(SIGINT))
            return DISPOSITION_NOT_SET;
        if(row.taker == Taker::WAITING_THREAD && !waiting.start())
            return NO_WAITING_THREAD;
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if(folder < 0 || PendingNames::remember(folder, "listed.Ab12Cd") < 0)
            return NOT_LISTED;
        std::optional<HeldSignals> outer, inner;
        if(row.taker == Taker::THREAD_THAT_HOLDS_NONE)
            other.start();
        else
            outer.emplace();
        if(row.nested)
            inner.emplace();
        errno = EDOM;
        for(const int signal : {SIGTERM, SIGINT}) {
            if(signal == SIGINT && !row.twoSignals)
                break;
            if(row.taker == Taker::WAITING_THREAD)
                waiting.signalThread(signal);
            else
                ::raise(signal);
        }
        if(errno != EDOM)
            return ERROR_NUMBER_CHANGED;
        inner.reset();
        if(errno != EDOM)
            return ERROR_NUMBER_CHANGED;
        if(::access(scratch.file("listed.Ab12Cd").c_str(), F_OK) != 0)
            return REMOVED_WHILE_HELD;
        if(!mark("released"))
            return NOT_MARKED;
        if(row.taker == Taker::THREAD_THAT_HOLDS_NONE)
            other.release();
        outer.reset();
        return OUTLIVED_ITS_SIGNAL;
    }

    // Makes an empty file, which tells the test that the child got there.
    bool mark(const char *name) const {
        const int made = ::open(scratch.file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return made >= 0 && ::close(made) == 0;
    }

    Support::ScratchFolder scratch;
};

// Until the last section ends, the process goes on with its file, and
// errno is as it was; then the file goes and the process ends by SIGTERM,
// the first signal, also when SIGINT came after it.
TEST_P(HeldSignalsTest, SignalWaitsForTheLastSection) {
    const HoldCase &row = GetParam();
    ASSERT_TRUE(scratch.writeText("listed.Ab12Cd", ""));
    const int status = ChildSignals::runToEnd([&]() -> int { return holdAndSignal(row); });
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(SIGTERM));
    EXPECT_TRUE(scratch.exists("released")) << "the process ended before its sections did";
    EXPECT_FALSE(scratch.exists("listed.Ab12Cd"));
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldSignalsTest,
    testing::Values(HoldCase{"HoldingThread", Taker::HOLDING_THREAD, false, false},
        HoldCase{"WaitingThread", Taker::WAITING_THREAD, false, false},
        HoldCase{"ThreadThatHoldsNone", Taker::THREAD_THAT_HOLDS_NONE, false, false},
        HoldCase{"NestedSections", Taker::HOLDING_THREAD, true, false},
        HoldCase{"NestedSectionsWaitingThread", Taker::WAITING_THREAD, true, false},
        HoldCase{"TwoSignals", Taker::HOLDING_THREAD, false, true},
        HoldCase{"TwoSignalsWaitingThread", Taker::WAITING_THREAD, true, true}),
    [](const testing::TestParamInfo<HoldCase> &info) { return std::string(info.param.name); });

// Sections that have all ended hold nothing: a signal then ends the
// process at once.
TEST(HeldSignalsAfterTest, SectionsEndedHoldNoMore) {
    Support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.writeText("listed.Ab12Cd", ""));
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!ChildSignals::leaveToDefault(SIGTERM))
            return DISPOSITION_NOT_SET;
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if(folder < 0 || PendingNames::remember(folder, "listed.Ab12Cd") < 0)
            return NOT_LISTED;
        { HeldSignals first; }
        { HeldSignals second; }
        ::raise(SIGTERM);
        return OUTLIVED_ITS_SIGNAL;
    });
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(SIGTERM));
    EXPECT_FALSE(scratch.exists("listed.Ab12Cd"));
}

// A crash does not wait for the section it comes in.
TEST(HeldSignalsAfterTest, CrashDoesNotWait) {
    Support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.writeText("listed.Ab12Cd", ""));
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!ChildSignals::leaveToDefault(SIGABRT))
            return DISPOSITION_NOT_SET;
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if(folder < 0 || PendingNames::remember(folder, "listed.Ab12Cd") < 0)
            return NOT_LISTED;
        HeldSignals held;
        ::raise(SIGABRT);
        // Only a crash that waited gets here.
        ::close(::open(scratch.file("went.on").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        return OUTLIVED_ITS_SIGNAL;
    });
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(SIGABRT));
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{});
}

}
