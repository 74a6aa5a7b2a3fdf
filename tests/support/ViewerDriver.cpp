/*
 * Runs a windowed program on a virtual display and drives it from outside. start launches it with
 * standard output and error sent to scratch files and starts a watchdog thread, which kills the
 * program's process group at the timeout unless the program was reaped first. Input goes either
 * through xdotool runs using toolEnvironment or through the display's own connection, and both
 * need the window that waitForWindow records. poll, wait and the watchdog share the ChildProcess
 * under one mutex, and a poll that sees the end wakes the watchdog through reaped. A Hold pairs
 * each press with a release that is sent at the latest when the Hold is destroyed.
 */
#include "ViewerDriver.h"

#include "TestDeadline.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Support {

namespace {

using Variables = std::map<std::string, std::string>;

// Splits each entry at its first '=', so a value may itself contain '='. An entry without '=' is
// dropped.
Variables inheritedEnvironment() {
    Variables variables;
    for(char **variable = environ; *variable != nullptr; variable++) {
        std::string text = *variable;
        size_t equals = text.find('=');
        if(equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// The map keeps names sorted and unique, so the list holds each name once, in name order.
std::vector<std::string> asList(const Variables &variables) {
    std::vector<std::string> list;
    for(const auto &variable : variables)
        list.push_back(variable.first + "=" + variable.second);
    return list;
}

// The order of assignment sets precedence: inherited values first, then the fixed settings, then
// options.environment. An option ASAN_OPTIONS=halt_on_error=1 therefore replaces the
// detect_leaks=0 added here.
std::vector<std::string> programEnvironment(const VirtualDisplay &display, const ViewerDriver::Options &options) {
    Variables variables = inheritedEnvironment();
    variables["DISPLAY"] = display.getName();
    variables["SDL_VIDEODRIVER"] = "x11";
    variables["MESA_SHADER_CACHE_DISABLE"] = "true";
    // Mesa and SDL leak at exit beyond what suppressions cover; a leak
    // report would change a sanitizer build's exit status.
    std::string &sanitizer = variables["ASAN_OPTIONS"];
    // operator[] creates an empty entry when the variable is unset. ':' is added only before an
    // existing value, so "a=1" becomes "a=1:detect_leaks=0" and an unset variable becomes
    // "detect_leaks=0".
    sanitizer += (sanitizer.empty() ? "" : ":") + std::string("detect_leaks=0");
    for(const auto &variable : options.environment)
        variables[variable.first] = variable.second;
    return asList(variables);
}

// A missing or unreadable file gives no lines rather than an error, because the first getline
// fails.
std::vector<std::string> readLines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for(std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// xdotool matches titles as extended regular expressions.
std::string exactTitlePattern(const std::string &title) {
    // The pattern is anchored at both ends and each metacharacter is escaped, so "Map (beta)"
    // becomes "^Map \(beta\)$". It matches only that exact title, not a longer one containing it.
    std::string pattern = "^";
    for(char character : title) {
        if(std::string("\\^$.|?*+()[]{}").find(character) != std::string::npos)
            pattern += '\\';
        pattern += character;
    }
    return pattern + "$";
}

// This bounds a single xdotool run. runXdotool adds the time the run spends in its own pauses.
constexpr auto TOOL_TIMEOUT = std::chrono::seconds(5);

}

std::string ViewerDriver::Exit::describe() const {
    switch(ending) {
    case Ending::NOT_STARTED:
        return "not started";
    case Ending::RUNNING:
        return "running";
    case Ending::EXITED:
        return "exited with " + std::to_string(value);
    case Ending::SIGNALLED:
        return "killed by signal " + std::to_string(value);
    case Ending::TIMED_OUT:
        return "timed out";
    }
    return "";
}

// xdotool gets only DISPLAY on top of the inherited environment, without the program's extra
// settings, so it addresses the same virtual display.
ViewerDriver::ViewerDriver(const VirtualDisplay &display, Options options) : display(display), options(std::move(options)) {
    Variables variables = inheritedEnvironment();
    variables["DISPLAY"] = display.getName();
    toolEnvironment = asList(variables);
}

ViewerDriver::~ViewerDriver() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The kill happens under the mutex so it cannot overlap the watchdog's use of the process.
        // The notify then wakes the watchdog to recheck its predicate before the join.
        process.kill();
    }
    reaped.notify_all();
    if(watchdog.joinable())
        watchdog.join();
}

bool ViewerDriver::start() {
    std::lock_guard<std::mutex> lock(mutex);
    // A second start is refused, and so is a start on a display that is not running, so one driver
    // runs at most one program.
    if(process.isStarted() || !display.isRunning())
        return false;
    // O_TRUNC empties any output left from an earlier run in the same files.
    int output = open(getOutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int error = open(getErrorPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildProcess::Launch launch;
    launch.command = {options.program};
    launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
    launch.environment = programEnvironment(display, options);
    launch.workingDirectory = options.workingDirectory;
    launch.descriptors = {{1, output}, {2, error}};
    // The program starts only when both files opened. A failed open leaves -1, which the loop
    // below skips.
    bool started = output >= 0 && error >= 0 && process.start(launch);
    for(int descriptor : {output, error}) {
        if(descriptor >= 0)
            close(descriptor);
    }
    if(started) {
        // The deadline counts from a successful start. The watchdog thread exists only then, which
        // is why the destructor checks joinable.
        deadline = std::chrono::steady_clock::now() + options.timeout;
        watchdog = std::thread(&ViewerDriver::watch, this);
    }
    return started;
}

void ViewerDriver::watch() {
    std::unique_lock<std::mutex> lock(mutex);
    // A program that ended unreaped before the deadline has not timed out.
    if(!reaped.wait_until(lock, deadline, [this] { return process.hasEnded(); }) && !process.poll()) {
        timedOut = true;
        process.signalGroup(SIGKILL);
    }
}

// The watchdog ends the program at its timeout; the margin covers a kill
// that takes its time. Once the test's deadline has passed, the program is
// killed then, as at its timeout, so that the test ends with its own message.
ViewerDriver::Exit ViewerDriver::wait() {
    constexpr auto KILL_MARGIN = std::chrono::seconds(10);
    // With the default 30 s timeout, this gives up after at most 40 s, as far as
    // TestDeadline::within allows. A program still running then is killed only if the test's
    // deadline has passed; otherwise RUNNING is returned.
    Exit exit = waitUntil(std::chrono::steady_clock::now() + TestDeadline::within(options.timeout + KILL_MARGIN));
    if(exit.ending == Ending::RUNNING && TestDeadline::passed()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            timedOut = true;
            process.signalGroup(SIGKILL);
        }
        // This gives the kill up to ten more seconds to take effect.
        exit = waitUntil(std::chrono::steady_clock::now() + KILL_MARGIN);
    }
    return exit;
}

ViewerDriver::Exit ViewerDriver::waitUntil(std::chrono::steady_clock::time_point giveUp) {
    Exit exit = poll();
    // Polls every 5 ms and returns the last result, so a program that ends right at giveUp may
    // still be reported RUNNING.
    while(exit.ending == Ending::RUNNING && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        exit = poll();
    }
    return exit;
}

ViewerDriver::Exit ViewerDriver::poll() {
    Exit exit;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Reaps a finished child under the lock, so that exitLocked reads a settled status.
        process.poll();
        exit = exitLocked();
    }
    // The notify happens outside the lock and tells the watchdog the program has ended, so it
    // stops waiting.
    if(exit.ending != Ending::RUNNING && exit.ending != Ending::NOT_STARTED)
        reaped.notify_all();
    return exit;
}

ViewerDriver::Exit ViewerDriver::exitLocked() const {
    Exit exit;
    if(!process.isStarted())
        return exit;
    if(!process.hasEnded()) {
        exit.ending = Ending::RUNNING;
        return exit;
    }
    int status = process.getWaitStatus();
    if(WIFEXITED(status)) {
        exit.ending = Ending::EXITED;
        exit.value = WEXITSTATUS(status);
    } else {
        // A signal death after wait or the watchdog set timedOut counts as TIMED_OUT, and any
        // other as SIGNALLED. The value is 0 for a status that is neither exited nor signalled.
        exit.ending = timedOut ? Ending::TIMED_OUT : Ending::SIGNALLED;
        exit.value = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return exit;
}

// Asks again and again rather than with --sync, which looks only every half second.
bool ViewerDriver::waitForWindow(const std::string &title, std::chrono::milliseconds timeout) {
    const std::vector<std::string> search = {"xdotool", "search", "--onlyvisible", "--name", exactTitlePattern(title)};
    unsigned long found = 0;
    const bool shown = waitFor(
        [&] {
            // Each try is one xdotool run bounded by TOOL_TIMEOUT. The first id it prints is
            // parsed, and a failed run or output that does not parse counts as 0, not found.
            ToolRun run = runTool(search, toolEnvironment, TOOL_TIMEOUT);
            found = run.status == 0 ? std::strtoul(run.output.c_str(), nullptr, 10) : 0;
            return found != 0;
        },
        timeout);
    if(!shown)
        return false;
    window = static_cast<uint32_t>(found);
    return true;
}

bool ViewerDriver::getGeometry(Geometry &geometry) const {
    VirtualDisplay::Rectangle rectangle;
    // The display is asked directly, so a window that has gone gives false.
    if(!display.getWindowRectangle(window, rectangle))
        return false;
    geometry = {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
    return true;
}

// extraTime: what the run spends in its own pauses, on top of the usual limit.
bool ViewerDriver::runXdotool(const std::vector<std::string> &arguments, std::chrono::milliseconds extraTime) const {
    // Before waitForWindow has found a window, nothing is run.
    if(window == 0)
        return false;
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runTool(command, toolEnvironment, TOOL_TIMEOUT + extraTime).status == 0;
}

ViewerDriver::Hold::Hold(const ViewerDriver &driver, std::string key, unsigned button, uint32_t keysym)
    : driver(&driver), key(std::move(key)), button(button), keysym(keysym) {
    // With a keysym, the press goes over the display's connection and counts only on KEY_SENT.
    // Otherwise xdotool presses the key, or the button when key is empty.
    if(keysym != 0)
        wasPressed = driver.display.sendKey(driver.window, keysym, true) == VirtualDisplay::KEY_SENT;
    else
        wasPressed = this->key.empty() ? driver.mouseDown(button) : driver.keyDown(this->key);
}

// released starts true, so release() and the destructor send nothing; wasPressed stays false.
ViewerDriver::Hold::Hold(const ViewerDriver &driver) : driver(&driver), button(0), keysym(0), released(true) {}

ViewerDriver::Hold::Hold(Hold &&other) noexcept
    : driver(other.driver), key(std::move(other.key)), button(other.button), keysym(other.keysym), wasPressed(other.wasPressed),
      released(other.released), releaseSent(other.releaseSent) {
    // A null driver makes the source's release() and destructor do nothing, so only the new owner
    // sends the release.
    other.driver = nullptr;
}

ViewerDriver::Hold::~Hold() {
    // A destructor cannot report the outcome, so it is dropped.
    [[maybe_unused]] const bool sent = release();
}

// A key release for a window that is gone cannot be sent to it; the key is
// then released wherever the keyboard's focus is, which ends a press that
// went through XTEST.
bool ViewerDriver::Hold::release() {
    // A repeated call returns the first call's outcome. A moved-from hold returns its releaseSent
    // unchanged.
    if(driver == nullptr || released)
        return releaseSent;
    released = true;
    // A failed keysym release falls back to xdotool. For a key, keyUp for the window comes first,
    // and keyUpAnywhere runs only if keyUp fails.
    if(keysym != 0 && driver->display.sendKey(driver->window, keysym, false) == VirtualDisplay::KEY_SENT)
        releaseSent = true;
    else
        releaseSent = key.empty() ? driver->mouseUp(button) : driver->keyUp(key) || driver->keyUpAnywhere(key);
    return releaseSent;
}

ViewerDriver::Hold ViewerDriver::holdKey(const std::string &key) const {
    return Hold(*this, key, 0);
}

ViewerDriver::Hold ViewerDriver::holdKeyAtOnce(const std::string &key) const {
    // These are the X keysyms of the four arrow keys.
    static const std::map<std::string, uint32_t> ARROWS = {{"Left", 0xFF51}, {"Up", 0xFF52}, {"Right", 0xFF53}, {"Down", 0xFF54}};
    const auto arrow = ARROWS.find(key);
    uint32_t keysym = arrow != ARROWS.end() ? arrow->second : 0;
    // A single printable character uses its code as its keysym, so "a" gives 0x61. Arrow names are
    // longer than one character, so the two cases never meet.
    if(key.size() == 1 && std::isprint(static_cast<unsigned char>(key[0])))
        keysym = static_cast<unsigned char>(key[0]);
    if(keysym == 0) {
        std::fprintf(stderr, "holdKeyAtOnce: \"%s\" is neither an arrow key nor a printable character, so it is not pressed\n",
            key.c_str());
        // The returned hold is neither pressed nor released later.
        return Hold(*this);
    }
    return Hold(*this, key, 0, keysym);
}

ViewerDriver::Hold ViewerDriver::holdButton(unsigned button) const {
    return Hold(*this, "", button);
}

bool ViewerDriver::keyDown(const std::string &key) const {
    return runXdotool({"keydown", "--window", std::to_string(window), key});
}

bool ViewerDriver::keyUp(const std::string &key) const {
    return runXdotool({"keyup", "--window", std::to_string(window), key});
}

bool ViewerDriver::keyTap(const std::string &key) const {
    return runXdotool({"key", "--window", std::to_string(window), key});
}

// A printable ASCII character's keysym is its code. The release is sent
// whatever the press reported, so that a press that reached the server
// does not leave the key held.
bool ViewerDriver::keyTapAtOnce(char key) const {
    const auto code = static_cast<unsigned char>(key);
    if(!std::isprint(code)) {
        std::fprintf(stderr, "keyTapAtOnce: character %u is not a printable ASCII character, so no key is sent\n", code);
        return false;
    }
    const int pressed = display.sendKey(window, code, true);
    // No press was sent, so there is nothing to release.
    if(pressed == VirtualDisplay::NOT_ON_THE_KEYBOARD) {
        std::fprintf(stderr, "keyTapAtOnce: no key of the display's keyboard types '%c', with or without shift\n", key);
        return false;
    }
    const int released = display.sendKey(window, code, false);
    // The tap succeeds only when both press and release report KEY_SENT.
    return pressed == VirtualDisplay::KEY_SENT && released == VirtualDisplay::KEY_SENT;
}

bool ViewerDriver::keyTaps(const std::vector<std::string> &keys, std::chrono::milliseconds interval) const {
    // xdotool waits half the delay after each press and each release.
    std::vector<std::string> arguments = {"key", "--window", std::to_string(window), "--delay", std::to_string(interval.count())};
    // interval is also the run's extra time: three keys at 100 ms allow TOOL_TIMEOUT plus 300 ms.
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    // An empty list runs nothing and gives false.
    return !keys.empty() && runXdotool(arguments, interval * static_cast<long>(keys.size()));
}

bool ViewerDriver::holdKeys(std::vector<std::pair<std::string, std::chrono::milliseconds>> keys) const {
    const std::string target = std::to_string(window);
    std::vector<std::string> arguments;
    for(const auto &key : keys)
        arguments.insert(arguments.end(), {"keydown", "--window", target, key.first});
    // Builds one command: every keydown in the given order, then keyups in order of hold time,
    // each after a sleep of the gap since the previous one. For {("a",300ms),("b",100ms)} this
    // gives keydown a, keydown b, sleep 0.1, keyup b, sleep 0.2, keyup a. stable_sort keeps the
    // given order for equal times, which then sleep 0.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    std::chrono::milliseconds held{0};
    for(const auto &key : keys) {
        // xdotool's sleep takes seconds.
        arguments.insert(arguments.end(), {"sleep", std::to_string((key.second - held).count() / 1000.0)});
        arguments.insert(arguments.end(), {"keyup", "--window", target, key.first});
        held = key.second;
    }
    if(keys.empty())
        return false;
    // held is now the longest hold, which is the time the run spends in its sleeps.
    if(runXdotool(arguments, held))
        return true;
    // A run cut short may have left some of them down.
    for(const auto &key : keys) {
        // Releases each key for the window, and if that fails, wherever the focus is.
        if(!keyUp(key.first))
            keyUpAnywhere(key.first);
    }
    return false;
}

bool ViewerDriver::keyUpAnywhere(const std::string &key) const {
    // No --window and no window check, so this works after the window is gone.
    return runTool({"xdotool", "keyup", key}, toolEnvironment, TOOL_TIMEOUT).status == 0;
}

bool ViewerDriver::moveMouse(int x, int y) const {
    return runXdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
}

bool ViewerDriver::mouseDown(unsigned button) const {
    // Mouse buttons act at the pointer's place, so no window is named.
    return runXdotool({"mousedown", std::to_string(button)});
}

bool ViewerDriver::mouseUp(unsigned button) const {
    return runXdotool({"mouseup", std::to_string(button)});
}

bool ViewerDriver::click(unsigned button) const {
    return runXdotool({"click", std::to_string(button)});
}

bool ViewerDriver::closeWindow() const {
    // The call is false, with nothing sent, before a window is found.
    return window != 0 && display.requestClose(window);
}

bool ViewerDriver::terminate() {
    std::lock_guard<std::mutex> lock(mutex);
    // The signal goes to the process group, so the program's own children receive it too.
    return process.signalGroup(SIGTERM);
}

ScreenImage ViewerDriver::captureWindow(unsigned rows) const {
    return display.captureWindow(window, rows);
}

std::vector<std::string> ViewerDriver::outputLines() const {
    return readLines(getOutputPath());
}

std::vector<std::string> ViewerDriver::errorLines() const {
    return readLines(getErrorPath());
}

bool ViewerDriver::waitForOutput(const std::string &text, std::chrono::milliseconds timeout) const {
    return waitFor(
        [&] {
            // The whole file is reread on each try, so a line written before the call also counts.
            for(const std::string &line : outputLines()) {
                if(line.find(text) != std::string::npos)
                    return true;
            }
            return false;
        },
        timeout);
}

bool ViewerDriver::waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
    // condition is tried at least once, even for a zero timeout, before end is checked.
    const auto end = std::chrono::steady_clock::now() + TestDeadline::within(timeout);
    for(;;) {
        if(condition())
            return true;
        if(std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}
