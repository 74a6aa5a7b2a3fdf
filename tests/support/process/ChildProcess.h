#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include "tests/support/process/UnprivilegedUser.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Support {

// A program started with fork and exec in a process group of its own, with
// the descriptors the caller hands it. Killed and reaped when the object goes
// while it still runs. Not copyable; not thread-safe.
class ChildProcess {
public:
    struct Launch {
        // The program (a path, or a name looked up in PATH) and its arguments.
        std::vector<std::string> command;
        // The child's whole environment, "NAME=value" each.
        std::vector<std::string> environment;
        // Empty: this process's working directory.
        std::string workingDirectory;
        // (descriptor in the child, descriptor here) pairs, for instance
        // (1, an open output file); every other descriptor of ours is closed
        // in the child when it is marked close-on-exec.
        std::vector<std::pair<int, int>> descriptors;
        // The largest file the child may write, in bytes, with SIGXFSZ
        // ignored: a write past it fails with EFBIG, as on a full disk.
        std::optional<unsigned long> fileSizeLimit;
        // The user the child runs as (with that user's group and no other),
        // for a process of ours that may change users; empty: ours.
        std::optional<UserIdentity> identity;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // False when the process could not be made or the program not run.
    bool start(const Launch &launch);
    // Sends signal to the child's process group; false when there is no child.
    bool signalGroup(int signal) const;
    // Reaps the child when it has ended, without waiting; true once it has.
    bool poll();
    // Waits until the child ends or the deadline passes; true when it ended.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    // Kills the child's group and reaps it, when it still runs.
    void kill();

    bool isStarted() const { return pid > 0; }
    bool hasEnded() const { return ended; }
    // The status waitpid gave once the child ended.
    int getWaitStatus() const { return waitStatus; }
    pid_t getPid() const { return pid; }

private:
    pid_t pid = -1;
    bool ended = false;
    int waitStatus = 0;
};

// This process's environment, "NAME=value" each: what a program started
// with it inherits.
std::vector<std::string> currentEnvironment();

// Which of a program's streams a run catches: standard output, or standard
// output and standard error together, in the order written.
enum class CaughtStreams {
    OUTPUT,
    OUTPUT_AND_ERRORS
};

// Runs a short-lived program with its output caught, killing it at the
// deadline. The output is what it wrote before it ended or was killed;
// status is its wait status, -1 when it could not be started or did not end
// by itself.
struct ToolRun {
    int status = -1;
    std::string output;
};
ToolRun runTool(const std::vector<std::string> &command, const std::vector<std::string> &environment,
    std::chrono::milliseconds timeout, CaughtStreams caught = CaughtStreams::OUTPUT);

}

#endif // TESTS_SUPPORT_CHILD_PROCESS_H
