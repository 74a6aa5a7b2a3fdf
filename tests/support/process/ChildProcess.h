#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include "tests/support/process/Restrictions.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Support {

// A program started with fork and exec in a process group of its own, with
// the descriptors the caller hands it. Killed and reaped when the object goes
// while it still runs. Not copyable; not thread-safe.
class ChildProcess {
public:
    // In place of a descriptor here: the child's descriptor is closed, as
    // by ">&-" in a shell.
    static constexpr int CLOSED = -1;

    struct Launch {
        // The program (a path, or a name looked up in PATH) and its arguments.
        std::vector<std::string> command;
        // The child's whole environment, "NAME=value" each.
        std::vector<std::string> environment;
        // Empty: this process's working directory.
        std::string workingDirectory;
        // (descriptor in the child, descriptor here or CLOSED) pairs, for
        // instance (1, an open output file); every other descriptor of ours
        // is closed in the child when it is marked close-on-exec.
        std::vector<std::pair<int, int>> descriptors;
        // What the child runs under: a file-size limit, another user.
        Restrictions restrictions;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program with SIGXFSZ at its default action, as a shell
    // starts it. False when the process could not be made or the program
    // not run.
    bool start(const Launch &launch);
    // Runs body in the child in place of a program (the launch's command and
    // environment are not used), and ends the child with body's result as its
    // exit status. Nothing is closed in the child, and a test assertion in
    // body reaches no report: body hands back what the test is to judge.
    // False when the process could not be made or its restrictions not had.
    bool start(const Launch &launch, const std::function<int()> &body);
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
    // Forks, and in the child calls become with the descriptor on which it
    // reports a failure before it runs what it was started for.
    bool begin(const std::function<void(int report)> &become);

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

// Runs the test's own code (a library call that writes) under restrictions,
// in a child process, so that the test's process keeps its user and its
// limits. ran is false when the child could not be made, could not take the
// restrictions or did not end by the deadline (it is then killed); result is
// the text body returned, errors what the code wrote on standard error.
struct RestrictedRun {
    bool ran = false;
    std::string result;
    std::string errors;
};
RestrictedRun runRestricted(const Restrictions &restrictions, const std::function<std::string()> &body,
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

}

#endif // TESTS_SUPPORT_CHILD_PROCESS_H
