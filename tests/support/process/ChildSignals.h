#ifndef TESTS_SUPPORT_CHILD_SIGNALS_H
#define TESTS_SUPPORT_CHILD_SIGNALS_H

#include <functional>
#include <string>

namespace Support {

// A test's child process that a signal is to end, as a program meets it.
class ChildSignals {
public:
    // Puts signal at its default action in this process, as a shell starts
    // a program, unless it has the file writer's handler already (set up by
    // the test's process before the fork; it stands for the default action).
    // A handler of the test's process (a sanitizer's) is set aside: the
    // writer judges the signals again in a forked child at its first write.
    // No core dump is written for this process. False when either could not
    // be had.
    static bool leaveToDefault(int signal);
    // Runs body in a child process (ChildProcess) and waits for its end, at
    // most a minute: the wait status, or -1 when it could not start or did
    // not end.
    static int runToEnd(const std::function<int()> &body);
    // "signal N" or "exit status N", for a message.
    static std::string describeEnding(int waitStatus);
};

}

#endif // TESTS_SUPPORT_CHILD_SIGNALS_H
