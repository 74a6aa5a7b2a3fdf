/*
 * Starts a program on a virtual display with an environment built for it, its standard output and
 * error written to files, and a watchdog thread that kills its process group at the timeout in the
 * options. The process and timedOut flag are shared with the watchdog under the mutex, and the
 * reaped condition wakes the watchdog once the program is seen to have ended. After start, the
 * test waits for the window by title. Key presses, clicks, covers, closing and captures all go to
 * that window, and until it is found they send nothing or fail.
 */
#include "ViewerDriver.h"

#include "tests/support/process/TestDeadline.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace Support {

namespace {

using Variables = std::map<std::string, std::string>;

Variables inheritedEnvironment() {
    Variables variables;
    for(const std::string &text : currentEnvironment()) {
        // Only the first '=' splits, so a value may itself contain '='. Entries without one are
        // skipped, and a repeated name keeps its last value.
        size_t equals = text.find('=');
        if(equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

std::vector<std::string> asList(const Variables &variables) {
    std::vector<std::string> list;
    // The map's ordering makes the list sorted by variable name.
    for(const auto &variable : variables)
        list.push_back(variable.first + "=" + variable.second);
    return list;
}

std::vector<std::string> programEnvironment(const VirtualDisplay &display, const ViewerDriver::Options &options) {
    // The fixed settings come after the inherited environment, and options.environment is applied
    // last, so a test's own variables override both.
    Variables variables = inheritedEnvironment();
    variables["DISPLAY"] = display.getName();
    variables["SDL_VIDEODRIVER"] = "x11";
    variables["MESA_SHADER_CACHE_DISABLE"] = "true";
    // SDL drops a click that comes within 10 ms of its window taking the
    // keyboard's focus, as the click that gave the focus; a test's clicks
    // can follow the window's first focus, or a key press that gave it
    // back, that soon on a loaded machine.
    variables["SDL_MOUSE_FOCUS_CLICKTHROUGH"] = "1";
    // Mesa and SDL leak at exit beyond what suppressions cover; a leak
    // report would change a sanitizer build's exit status.
    std::string &sanitizer = variables["ASAN_OPTIONS"];
    // An inherited "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0"; an empty or absent
    // one becomes just "detect_leaks=0".
    sanitizer += (sanitizer.empty() ? "" : ":") + std::string("detect_leaks=0");
    for(const auto &variable : options.environment)
        variables[variable.first] = variable.second;
    return asList(variables);
}

std::vector<std::string> readLines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A file that is missing or cannot be opened gives an empty list.
    for(std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The keysym of a key's X name: a printable ASCII character's is its
// code; 0, with a line on standard error, for a name that is neither.
uint32_t keysymOf(const std::string &key) {
    static const std::map<std::string, uint32_t> ARROWS = {{"Left", 0xFF51}, {"Up", 0xFF52}, {"Right", 0xFF53}, {"Down", 0xFF54}};
    const auto arrow = ARROWS.find(key);
    if(arrow != ARROWS.end())
        return arrow->second;
    // "q" gives 113. A longer name that is not an arrow, such as "Return", falls through to 0.
    if(key.size() == 1 && std::isprint(static_cast<unsigned char>(key[0])))
        return static_cast<unsigned char>(key[0]);
    std::fprintf(
        stderr, "ViewerDriver: \"%s\" is neither an arrow key nor a printable character, so it is not pressed\n", key.c_str());
    return 0;
}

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
    // Reached only for a value outside the enumerators.
    return "";
}

ViewerDriver::ViewerDriver(const VirtualDisplay &display, Options options) : display(display), options(std::move(options)) {}

ViewerDriver::~ViewerDriver() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Killing under the lock keeps it from racing the watchdog's own signal.
        process.kill();
    }
    // Notifying after the lock is released lets the watchdog recheck at once instead of sleeping
    // to the deadline; the join then waits for it to return.
    reaped.notify_all();
    if(watchdog.joinable())
        watchdog.join();
}

bool ViewerDriver::start() {
    std::lock_guard<std::mutex> lock(mutex);
    // A driver starts its program at most once, and only while its display runs.
    if(process.isStarted() || !display.isRunning())
        return false;
    // Truncating gives each run empty output files. O_CLOEXEC keeps these descriptors from
    // reaching any child except through the 1 and 2 mapping below.
    int output = open(getOutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int error = open(getErrorPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildProcess::Launch launch;
    launch.command = {options.program};
    launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
    launch.environment = programEnvironment(display, options);
    launch.workingDirectory = options.workingDirectory;
    launch.descriptors = {{1, output}, {2, error}};
    bool started = output >= 0 && error >= 0 && process.start(launch);
    // The parent's copies are closed whether the start succeeded or not.
    for(int descriptor : {output, error}) {
        if(descriptor >= 0)
            close(descriptor);
    }
    if(started) {
        // The deadline is set before the watchdog exists, and the held lock makes the watchdog
        // wait until start returns.
        deadline = std::chrono::steady_clock::now() + options.timeout;
        watchdog = std::thread(&ViewerDriver::watch, this);
    }
    return started;
}

void ViewerDriver::watch() {
    std::unique_lock<std::mutex> lock(mutex);
    // A program that ended unreaped before the deadline has not timed out.
    if(!reaped.wait_until(lock, deadline, [this] { return process.hasEnded(); }) && !process.poll()) {
        // Setting timedOut before the kill, under the lock, makes exitLocked report TIMED_OUT
        // rather than SIGNALLED.
        timedOut = true;
        process.signalGroup(SIGKILL);
    }
}

// The watchdog ends the program at its timeout; the margin covers a kill
// that takes its time. Once the test's deadline has passed, the program is
// killed then, as at its timeout, so that the test ends with its own message.
ViewerDriver::Exit ViewerDriver::wait() {
    constexpr auto KILL_MARGIN = std::chrono::seconds(10);
    // The wait is bounded by the program's timeout plus the margin, and cut shorter by the test's
    // own deadline.
    Exit exit = waitUntil(std::chrono::steady_clock::now() + TestDeadline::within(options.timeout + KILL_MARGIN));
    if(exit.ending == Ending::RUNNING && TestDeadline::passed()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            timedOut = true;
            process.signalGroup(SIGKILL);
        }
        // Setting timedOut and killing here mirrors the watchdog. The extra margin then gives the
        // killed program time to be reaped.
        exit = waitUntil(std::chrono::steady_clock::now() + KILL_MARGIN);
    }
    return exit;
}

ViewerDriver::Exit ViewerDriver::waitUntil(std::chrono::steady_clock::time_point giveUp) {
    Exit exit = poll();
    // At least one poll happens even when giveUp has already passed; after that, polls come every
    // 5 ms.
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
        process.poll();
        exit = exitLocked();
    }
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
        // A SIGKILL from the watchdog gives TIMED_OUT with value 9; any other signal gives
        // SIGNALLED. An ending that is neither an exit nor a signal gets value 0.
        exit.ending = timedOut ? Ending::TIMED_OUT : Ending::SIGNALLED;
        exit.value = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return exit;
}

bool ViewerDriver::waitForWindow(const std::string &title, std::chrono::milliseconds timeout) {
    uint32_t found = 0;
    retry(
        [&] {
            found = display.findWindow(title);
            // The search stops early once the program is no longer running, since its window
            // cannot appear then.
            return found != 0 || poll().ending != Ending::RUNNING;
        },
        timeout);
    if(found == 0)
        return false;
    // Without a match, window keeps whatever it held before.
    window = found;
    return true;
}

ViewerDriver::Hold::Hold(const ViewerDriver &driver, uint32_t keysym, unsigned button)
    : driver(&driver), keysym(keysym), button(button), wasPressed(send(true)) {}

// A hold made this way is already released, so neither release nor the destructor sends anything.
ViewerDriver::Hold::Hold(const ViewerDriver &driver) : driver(&driver), keysym(0), button(0), released(true) {}

ViewerDriver::Hold::Hold(Hold &&other) noexcept
    : driver(other.driver), keysym(other.keysym), button(other.button), wasPressed(other.wasPressed), released(other.released),
      releaseSent(other.releaseSent) {
    // The moved-from hold loses its driver, so the release is sent at most once between the two.
    other.driver = nullptr;
}

ViewerDriver::Hold::~Hold() {
    [[maybe_unused]] const bool sent = release();
}

bool ViewerDriver::Hold::release() {
    // Later calls repeat the first release's result without sending again.
    if(driver == nullptr || released)
        return releaseSent;
    released = true;
    releaseSent = send(false);
    return releaseSent;
}

bool ViewerDriver::Hold::send(bool press) const {
    // A keysym of 0 selects the mouse button. Keys are addressed to the found window, while
    // buttons go to the display as a whole.
    if(keysym == 0)
        return driver->display.sendButton(button, press);
    return driver->display.sendKey(driver->window, keysym, press) == VirtualDisplay::KEY_SENT;
}

ViewerDriver::Hold ViewerDriver::holdKey(const std::string &key) const {
    const uint32_t keysym = keysymOf(key);
    // An unusable key name, or no window yet, gives a hold that sends nothing.
    return keysym != 0 && window != 0 ? Hold(*this, keysym, 0) : Hold(*this);
}

ViewerDriver::Hold ViewerDriver::holdButton(unsigned button) const {
    return window != 0 ? Hold(*this, 0, button) : Hold(*this);
}

// The release is sent whatever the press reported, so that a press that
// reached the server does not leave the key held.
bool ViewerDriver::keyTap(const std::string &key) const {
    Hold tap = holdKey(key);
    // When the press fails, the explicit release is skipped, but the hold's destructor still sends
    // it.
    return tap.pressed() && tap.release();
}

bool ViewerDriver::moveMouse(int x, int y) const {
    return display.movePointer(window, x, y);
}

ViewerDriver::Cover::Cover(const VirtualDisplay &display, uint32_t window) : display(&display), window(window) {}

ViewerDriver::Cover::Cover(Cover &&other) noexcept
    : display(other.display), window(other.window), removed(other.removed), removedWell(other.removedWell) {
    // Clearing the source's display means only one of the two covers removes the window.
    other.display = nullptr;
}

ViewerDriver::Cover::~Cover() {
    [[maybe_unused]] const bool gone = remove();
}

bool ViewerDriver::Cover::remove() {
    // A window of 0 means no cover was made, so there is nothing to remove.
    if(display == nullptr || window == 0 || removed)
        return removedWell;
    removed = true;
    removedWell = display->removeCover(window);
    return removedWell;
}

ViewerDriver::Cover ViewerDriver::coverWindow(uint8_t red, uint8_t green, uint8_t blue) const {
    // Before waitForWindow has found a window, no cover is asked for.
    return Cover(display, window != 0 ? display.cover(window, red, green, blue) : 0);
}

bool ViewerDriver::closeWindow() const {
    return window != 0 && display.requestClose(window);
}

bool ViewerDriver::terminate() {
    std::lock_guard<std::mutex> lock(mutex);
    // The signal goes to the whole process group, which includes any children the program started.
    return process.signalGroup(SIGTERM);
}

ScreenImage ViewerDriver::captureWindow() const {
    return display.captureWindow(window);
}

ScreenImage ViewerDriver::waitForPicture(
    const std::function<bool(const ScreenImage &)> &meets, std::chrono::milliseconds timeout) {
    ScreenImage picture;
    bool met = false;
    retry(
        [&] {
            picture = captureWindow();
            // An empty capture is never passed to meets.
            met = !picture.empty() && meets(picture);
            return met || poll().ending != Ending::RUNNING;
        },
        timeout);
    // If the time runs out or the program ends first, an empty picture is returned.
    return met ? picture : ScreenImage();
}

std::vector<std::string> ViewerDriver::outputLines() const {
    return readLines(getOutputPath());
}

std::vector<std::string> ViewerDriver::errorLines() const {
    return readLines(getErrorPath());
}

bool ViewerDriver::waitForOutput(
    const std::function<bool(const std::vector<std::string> &)> &meets, std::chrono::milliseconds timeout) const {
    // The whole output file is read again on every try.
    return retry([&] { return meets(outputLines()); }, timeout);
}

bool ViewerDriver::waitForOutput(const std::string &text, std::chrono::milliseconds timeout) const {
    return waitForOutput(
        [&](const std::vector<std::string> &lines) {
            return std::any_of(
                lines.begin(), lines.end(), [&](const std::string &line) { return line.find(text) != std::string::npos; });
        },
        timeout);
}

bool ViewerDriver::retry(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
    // The wait never runs past the test's own deadline.
    const auto end = std::chrono::steady_clock::now() + TestDeadline::within(timeout);
    for(;;) {
        // The condition is checked before the time, so even a zero timeout gets one try; tries
        // come 10 ms apart.
        if(condition())
            return true;
        if(std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    // Every line, including the last, ends with a newline, and no lines give an empty string.
    for(const std::string &line : lines)
        text += line + "\n";
    return text;
}

}
