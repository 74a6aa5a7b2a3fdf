#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace Support {

namespace {

std::vector<char *> pointersTo(const std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for(const std::string &text : texts)
        pointers.push_back(const_cast<char *>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The child's side of a launch, up to what it runs: its process group, its
// descriptors, its restrictions and its working folder; false, with errno,
// when any could not be had. Only async-signal-safe calls, for the time
// between fork and exec.
bool prepareChild(const ChildProcess::Launch &launch) {
    setpgid(0, 0);
    for(const auto &descriptor : launch.descriptors) {
        if(descriptor.second == ChildProcess::CLOSED)
            close(descriptor.first);
        else if(descriptor.first == descriptor.second)
            fcntl(descriptor.first, F_SETFD, 0);
        else
            dup2(descriptor.second, descriptor.first);
    }
    return takeRestrictions(launch.restrictions) &&
        (launch.workingDirectory.empty() || chdir(launch.workingDirectory.c_str()) == 0);
}

// On failure the errno goes to the parent through report, which exec closes.
[[noreturn]] void failChild(int report) {
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// A program starts with SIGXFSZ at its default action, as a shell starts it,
// whatever this process does with it (its own file writer ignores it, and an
// ignored signal stays ignored across exec).
[[noreturn]] void becomeProgram(const ChildProcess::Launch &launch, char *const *argv, char *const *envp, int report) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    if(sigaction(SIGXFSZ, &byDefault, nullptr) == 0 && prepareChild(launch))
        execvpe(argv[0], argv, envp);
    failChild(report);
}

// The code's result is the child's exit status; nothing of the test's
// process (its exit handlers, its streams' buffers) runs again in the child.
[[noreturn]] void becomeCode(const ChildProcess::Launch &launch, const std::function<int()> &body, int report) {
    if(!prepareChild(launch))
        failChild(report);
    close(report);
    _exit(body());
}

// True when the child got as far as exec: the report pipe closed unwritten.
bool execSucceeded(int report) {
    int error = 0;
    ssize_t got;
    do {
        got = read(report, &error, sizeof error);
    } while(got < 0 && errno == EINTR);
    return got == 0;
}

}

ChildProcess::~ChildProcess() {
    kill();
}

bool ChildProcess::start(const Launch &launch) {
    if(launch.command.empty())
        return false;
    std::vector<char *> argv = pointersTo(launch.command), envp = pointersTo(launch.environment);
    return begin([&](int report) { becomeProgram(launch, argv.data(), envp.data(), report); });
}

bool ChildProcess::start(const Launch &launch, const std::function<int()> &body) {
    // What this process still holds in its streams' buffers would otherwise
    // be written twice, once by each.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    return begin([&](int report) { becomeCode(launch, body, report); });
}

bool ChildProcess::begin(const std::function<void(int report)> &become) {
    if(isStarted())
        return false;
    int report[2];
    if(pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if(child == 0)
        become(report[1]);
    close(report[1]);
    if(child < 0) {
        close(report[0]);
        return false;
    }
    // Set here too, so that signalling the group works before the child ran.
    setpgid(child, child);
    pid = child;
    bool running = execSucceeded(report[0]);
    close(report[0]);
    if(!running) {
        // The child only ran up to its program: reaped, it counts as never started.
        waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        pid = -1;
        ended = false;
        waitStatus = 0;
    }
    return running;
}

bool ChildProcess::signalGroup(int signal) const {
    return isStarted() && !ended && ::kill(-pid, signal) == 0;
}

bool ChildProcess::poll() {
    if(!isStarted() || ended)
        return ended;
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if(got == pid) {
        ended = true;
        waitStatus = status;
    }
    return ended;
}

bool ChildProcess::waitUntil(std::chrono::steady_clock::time_point deadline) {
    while(!poll()) {
        if(!isStarted() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ChildProcess::kill() {
    if(!isStarted() || ended)
        return;
    signalGroup(SIGKILL);
    waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

namespace {

// Appends what the pipe holds until it closes or the deadline passes.
bool readUntilClosed(int descriptor, std::string &output, std::chrono::steady_clock::time_point deadline) {
    char chunk[4096];
    for(;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if(left.count() <= 0)
            return false;
        pollfd waiting = {descriptor, POLLIN, 0};
        if(::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            continue;
        ssize_t got = read(descriptor, chunk, sizeof chunk);
        if(got == 0)
            return true;
        if(got > 0)
            output.append(chunk, static_cast<size_t>(got));
        else if(errno != EINTR)
            return false;
    }
}

}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> variables;
    for(char **variable = environ; *variable != nullptr; variable++)
        variables.emplace_back(*variable);
    return variables;
}

ToolRun runTool(const std::vector<std::string> &command, const std::vector<std::string> &environment,
    std::chrono::milliseconds timeout, CaughtStreams caught) {
    ToolRun run;
    int output[2];
    if(pipe2(output, O_CLOEXEC) != 0)
        return run;
    ChildProcess tool;
    ChildProcess::Launch launch;
    launch.command = command;
    launch.environment = environment;
    launch.descriptors = {{1, output[1]}};
    if(caught == CaughtStreams::OUTPUT_AND_ERRORS)
        launch.descriptors.emplace_back(2, output[1]);
    bool started = tool.start(launch);
    close(output[1]);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    if(started && readUntilClosed(output[0], run.output, deadline) && tool.waitUntil(deadline))
        run.status = tool.getWaitStatus();
    close(output[0]);
    return run;
}

RestrictedRun runRestricted(
    const Restrictions &restrictions, const std::function<std::string()> &body, std::chrono::milliseconds timeout) {
    RestrictedRun run;
    int errors[2], result[2];
    if(pipe2(errors, O_CLOEXEC) != 0)
        return run;
    if(pipe2(result, O_CLOEXEC) != 0) {
        close(errors[0]);
        close(errors[1]);
        return run;
    }
    ChildProcess child;
    ChildProcess::Launch launch;
    launch.descriptors = {{2, errors[1]}};
    launch.restrictions = restrictions;
    const int resultEnd = result[1];
    const bool started = child.start(launch, [&body, resultEnd] {
        const std::string text = body();
        std::cerr.flush();
        return write(resultEnd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    close(errors[1]);
    close(result[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The result is short, so the child writes it whole before it ends, and
    // it waits in its pipe while the errors are read to their end.
    run.ran = started && readUntilClosed(errors[0], run.errors, deadline) && readUntilClosed(result[0], run.result, deadline) &&
        child.waitUntil(deadline) && WIFEXITED(child.getWaitStatus()) && WEXITSTATUS(child.getWaitStatus()) == 0;
    close(errors[0]);
    close(result[0]);
    return run;
}

}
