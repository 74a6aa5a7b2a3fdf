// The list of pending names as a signal meets it, each case in a child
// process of its own: a signal that would end the process removes every
// file still listed (a crash, every file but the earlier files of the user)
// and ends it as before; one that is ignored, or that the program handles
// itself, removes nothing and the process goes on.
#include "utilities/Writing/PendingNames.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/ChildSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Support::ChildSignals;
using Utilities::Writing::PendingNames;

namespace {

// What the child's own code does with the signal before the first name is listed.
enum class Disposition {
    BY_DEFAULT,
    IGNORED,
    OWN_HANDLER
};

struct SignalCase {
    const char *name;
    int signal;
    Disposition disposition;
};

void PrintTo(const SignalCase &row, std::ostream *out) {
    *out << row.name;
}

// How a child went wrong before or after the signal, as its exit status.
enum ChildFailure {
    LIVES_ON = 0,
    DISPOSITION_NOT_SET = 10,
    FOLDER_NOT_OPENED,
    NOT_LISTED,
    OUTLIVED_ITS_SIGNAL,
    IGNORED_NO_MORE,
    OWN_HANDLER_NOT_CALLED_ONCE
};

volatile sig_atomic_t ownHandlerCalls = 0;

void countCall(int) {
    ownHandlerCalls = ownHandlerCalls + 1;
}

bool isIgnored(int signal) {
    struct sigaction action = {};
    return ::sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// By default: as a shell leaves it (ChildSignals::leaveToDefault).
bool setDisposition(int signal, Disposition disposition) {
    if(disposition == Disposition::BY_DEFAULT)
        return Support::ChildSignals::leaveToDefault(signal);
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = disposition == Disposition::IGNORED ? SIG_IGN : countCall;
    return ::sigaction(signal, &action, nullptr) == 0;
}

// An empty file made directly, not through the file writer, so that the
// first name this process lists is the child's (with the handlers set up
// by what the child made of the signal).
bool makeFile(const Support::ScratchFolder &scratch, const std::string &name) {
    const int made = ::open(scratch.file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return made >= 0 && ::close(made) == 0;
}

class PendingNamesTest : public testing::TestWithParam<SignalCase> {
protected:
    Support::ScratchFolder scratch;
};

// The child lists two files of the folder, forgets the second, and raises
// the signal: by default it ends by it with the listed file gone and the
// forgotten one kept; ignored, or taken by its own handler (called once),
// it lives on with both files kept.
TEST_P(PendingNamesTest, SignalRemovesListedFilesOnlyWhenItEndsTheProcess) {
    const SignalCase &row = GetParam();
    ASSERT_TRUE(makeFile(scratch, "listed.Ab12Cd"));
    ASSERT_TRUE(makeFile(scratch, "forgotten.Ef34Gh"));
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!setDisposition(row.signal, row.disposition))
            return DISPOSITION_NOT_SET;
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if(folder < 0)
            return FOLDER_NOT_OPENED;
        const int listed = PendingNames::remember(folder, "listed.Ab12Cd");
        const int forgotten = PendingNames::remember(folder, "forgotten.Ef34Gh");
        if(listed < 0 || forgotten < 0 || listed == forgotten)
            return NOT_LISTED;
        PendingNames::forget(forgotten);
        ::raise(row.signal);
        if(row.disposition == Disposition::BY_DEFAULT)
            return OUTLIVED_ITS_SIGNAL;
        if(row.disposition == Disposition::IGNORED)
            return isIgnored(row.signal) ? LIVES_ON : IGNORED_NO_MORE;
        return ownHandlerCalls == 1 ? LIVES_ON : OWN_HANDLER_NOT_CALLED_ONCE;
    });
    ASSERT_NE(status, -1) << "the child did not start or did not end";
    const bool ends = row.disposition == Disposition::BY_DEFAULT;
    EXPECT_EQ(ChildSignals::describeEnding(status), ends ? "signal " + std::to_string(row.signal) : "exit status 0");
    EXPECT_EQ(scratch.exists("listed.Ab12Cd"), !ends);
    EXPECT_TRUE(scratch.exists("forgotten.Ef34Gh"));
}

INSTANTIATE_TEST_SUITE_P(Signals, PendingNamesTest,
    testing::Values(SignalCase{"InterruptByDefault", SIGINT, Disposition::BY_DEFAULT},
        SignalCase{"TerminateByDefault", SIGTERM, Disposition::BY_DEFAULT},
        SignalCase{"HangUpByDefault", SIGHUP, Disposition::BY_DEFAULT},
        SignalCase{"InterruptIgnored", SIGINT, Disposition::IGNORED},
        SignalCase{"TerminateIgnored", SIGTERM, Disposition::IGNORED}, SignalCase{"HangUpIgnored", SIGHUP, Disposition::IGNORED},
        SignalCase{"InterruptOwnHandler", SIGINT, Disposition::OWN_HANDLER},
        SignalCase{"TerminateOwnHandler", SIGTERM, Disposition::OWN_HANDLER},
        SignalCase{"HangUpOwnHandler", SIGHUP, Disposition::OWN_HANDLER},
        SignalCase{"QuitByDefault", SIGQUIT, Disposition::BY_DEFAULT},
        SignalCase{"AbortByDefault", SIGABRT, Disposition::BY_DEFAULT},
        SignalCase{"BrokenPipeIgnored", SIGPIPE, Disposition::IGNORED},
        SignalCase{"User1OwnHandler", SIGUSR1, Disposition::OWN_HANDLER},
        SignalCase{"SegmentationFaultOwnHandler", SIGSEGV, Disposition::OWN_HANDLER}),
    [](const testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

struct EarlierFileCase {
    const char *name;
    int signal;
    // Marked back as new bytes before the signal (a swap undone).
    bool markedBack;
    bool earlierFileStays;
};

void PrintTo(const EarlierFileCase &row, std::ostream *out) {
    *out << row.name;
}

class PendingNamesEarlierFileTest : public testing::TestWithParam<EarlierFileCase> {
protected:
    Support::ScratchFolder scratch;
};

// Two files listed, one of them marked as an earlier file of the user: a
// signal that may wait removes both, since it comes only where no group is
// between its renames; a crash, which cannot wait, leaves the earlier one,
// unless the name holds new bytes again.
TEST_P(PendingNamesEarlierFileTest, CrashLeavesTheEarlierFile) {
    const EarlierFileCase &row = GetParam();
    ASSERT_TRUE(makeFile(scratch, "new.Ab12Cd"));
    ASSERT_TRUE(makeFile(scratch, "earlier.Ef34Gh"));
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!setDisposition(row.signal, Disposition::BY_DEFAULT))
            return DISPOSITION_NOT_SET;
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if(folder < 0)
            return FOLDER_NOT_OPENED;
        const int earlier = PendingNames::remember(folder, "earlier.Ef34Gh");
        if(PendingNames::remember(folder, "new.Ab12Cd") < 0 || earlier < 0)
            return NOT_LISTED;
        PendingNames::markEarlierFile(earlier);
        if(row.markedBack)
            PendingNames::markNewBytes(earlier);
        ::raise(row.signal);
        return OUTLIVED_ITS_SIGNAL;
    });
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(row.signal));
    EXPECT_FALSE(scratch.exists("new.Ab12Cd"));
    EXPECT_EQ(scratch.exists("earlier.Ef34Gh"), row.earlierFileStays);
}

INSTANTIATE_TEST_SUITE_P(Signals, PendingNamesEarlierFileTest,
    testing::Values(EarlierFileCase{"Terminate", SIGTERM, false, false}, EarlierFileCase{"Abort", SIGABRT, false, true},
        EarlierFileCase{"SegmentationFault", SIGSEGV, false, true},
        EarlierFileCase{"SegmentationFaultOnceSwappedBack", SIGSEGV, true, false}),
    [](const testing::TestParamInfo<EarlierFileCase> &info) { return std::string(info.param.name); });

// Several threads list many names at once (more than any small fixed list
// holds) and forget every second one; the signal then comes while they go
// on listing and forgetting another name. Every file still listed is
// removed, every forgotten one kept, and the process ends by the signal.
TEST(PendingNamesThreadsTest, ManyNamesFromSeveralThreads) {
    constexpr int THREADS = 4, NAMES = 100;
    Support::ScratchFolder scratch;
    const auto nameOf = [](int thread, int i) { return "t" + std::to_string(thread) + "_" + std::to_string(i) + ".Xy12Zw"; };
    for(int thread = 0; thread < THREADS; thread++) {
        for(int i = 0; i < NAMES; i++)
            ASSERT_TRUE(makeFile(scratch, nameOf(thread, i)));
    }
    const int status = ChildSignals::runToEnd([&]() -> int {
        if(!setDisposition(SIGTERM, Disposition::BY_DEFAULT))
            return DISPOSITION_NOT_SET;
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if(folder < 0)
            return FOLDER_NOT_OPENED;
        std::atomic<int> listing{THREADS}, failures{0};
        std::vector<std::thread> threads;
        for(int thread = 0; thread < THREADS; thread++) {
            threads.emplace_back([&, thread] {
                for(int i = 0; i < NAMES; i++) {
                    const int slot = PendingNames::remember(folder, nameOf(thread, i).c_str());
                    if(slot < 0)
                        failures++;
                    else if(i % 2 == 1)
                        PendingNames::forget(slot);
                }
                listing--;
                const std::string passing = "passing" + std::to_string(thread);
                for(;;)
                    PendingNames::forget(PendingNames::remember(folder, passing.c_str()));
            });
        }
        while(listing > 0)
            std::this_thread::yield();
        // The threads never end: the child ends here, with them running.
        if(failures > 0)
            ::_exit(NOT_LISTED);
        ::raise(SIGTERM);
        ::_exit(OUTLIVED_ITS_SIGNAL);
    });
    ASSERT_NE(status, -1) << "the child did not start or did not end";
    EXPECT_EQ(ChildSignals::describeEnding(status), "signal " + std::to_string(SIGTERM));
    for(int thread = 0; thread < THREADS; thread++) {
        for(int i = 0; i < NAMES; i++)
            EXPECT_EQ(scratch.exists(nameOf(thread, i)), i % 2 == 1) << nameOf(thread, i);
    }
}

}
