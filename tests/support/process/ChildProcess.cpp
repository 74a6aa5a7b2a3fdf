#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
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

// The limit and the user a launch asks for; false, with errno, when either
// could not be had. Async-signal-safe, for the child before exec.
bool takeLimits(const ChildProcess::Launch &launch) {
    if(launch.fileSizeLimit) {
        const rlimit limit = {*launch.fileSizeLimit, *launch.fileSizeLimit};
        // Ignored, the signal stays ignored across exec: the write fails instead.
        if(signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
    }
    if(launch.identity) {
        if(setgroups(0, nullptr) != 0 || setgid(launch.identity->group) != 0 || setuid(launch.identity->user) != 0)
            return false;
    }
    return true;
}

// In the child, between fork and exec: only async-signal-safe calls. On
// failure the errno goes to the parent through report, which exec closes.
[[noreturn]] void becomeProgram(const ChildProcess::Launch &launch, char *const *argv, char *const *envp, int report) {
    setpgid(0, 0);
    for(const auto &descriptor : launch.descriptors) {
        if(descriptor.first == descriptor.second)
            fcntl(descriptor.first, F_SETFD, 0);
        else
            dup2(descriptor.second, descriptor.first);
    }
    if(takeLimits(launch) && (launch.workingDirectory.empty() || chdir(launch.workingDirectory.c_str()) == 0))
        execvpe(argv[0], argv, envp);
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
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
    if(isStarted() || launch.command.empty())
        return false;
    std::vector<char *> argv = pointersTo(launch.command), envp = pointersTo(launch.environment);
    int report[2];
    if(pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if(child == 0)
        becomeProgram(launch, argv.data(), envp.data(), report[1]);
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
        // The child only ran up to exec: reaped, it counts as never started.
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

}
