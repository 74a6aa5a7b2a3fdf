#ifndef TESTS_SUPPORT_VIEWER_DRIVER_H
#define TESTS_SUPPORT_VIEWER_DRIVER_H

#include "ChildProcess.h"
#include "ScratchFolder.h"
#include "ScreenImage.h"
#include "VirtualDisplay.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Support {

// One run of a windowed program on a VirtualDisplay, driven from outside as
// a user would: find its window by title, press and release keys, move and
// click the mouse, close the window, read its pixels off the screen and its
// standard output and error, which go to files. The run is bounded: at the
// timeout the program is killed, whatever the test is doing then.
//
//   ViewerDriver viewer(display, {path, {"--width", "320"}, dataFolder});
//   ASSERT_TRUE(viewer.start());
//   ASSERT_TRUE(viewer.waitForWindow("Zarnock Map Viewer"));
//   ASSERT_TRUE(viewer.keyTap("Right"));
//   ASSERT_TRUE(viewer.closeWindow());
//   EXPECT_TRUE(viewer.wait().exitedWith(0));
class ViewerDriver {
public:
    struct Options {
        Options() = default;
        Options(std::string program, std::vector<std::string> arguments = {}, std::string workingDirectory = {})
            : program(std::move(program)), arguments(std::move(arguments)), workingDirectory(std::move(workingDirectory)) {}

        // The program's path and its arguments.
        std::string program;
        std::vector<std::string> arguments;
        // Empty: the test's working directory.
        std::string workingDirectory;
        // Set on top of the inherited environment, after DISPLAY (the
        // virtual display), SDL_VIDEODRIVER=x11, MESA_SHADER_CACHE_DISABLE=true
        // and detect_leaks=0 added to ASAN_OPTIONS, which they may replace.
        std::vector<std::pair<std::string, std::string>> environment;
        // From start to the kill.
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
    };

    enum class Ending {
        NOT_STARTED,
        RUNNING,
        EXITED,
        SIGNALLED,
        TIMED_OUT
    };

    struct Exit {
        Ending ending = Ending::NOT_STARTED;
        // The exit code (0 to 255) when EXITED, the signal when SIGNALLED or
        // TIMED_OUT (SIGKILL then).
        int value = 0;

        // Whether the program ended through exit(status) or by returning
        // status from main: status is taken as the system takes it, so -40
        // arrives as 216 and exitedWith(-40) and exitedWith(216) agree.
        bool exitedWith(int status) const { return ending == Ending::EXITED && value == exitCodeOf(status); }
        // "exited with 216", "killed by signal 15", "timed out", "running", "not started".
        std::string describe() const;
    };

    struct Geometry {
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
    };

    // The value a parent sees when a program returns status from main.
    static int exitCodeOf(int status) { return status & 0xFF; }

    ViewerDriver(const VirtualDisplay &display, Options options);
    // Kills the program when it still runs.
    ~ViewerDriver();
    ViewerDriver(const ViewerDriver &) = delete;
    ViewerDriver &operator=(const ViewerDriver &) = delete;

    // Starts the program once; false when it cannot be run (or is already started).
    [[nodiscard]] bool start();
    // Waits until the program has ended, killed at the timeout or at the
    // test's deadline (TestDeadline), and tells how.
    [[nodiscard]] Exit wait();
    // How the program ended so far, without waiting: RUNNING while it runs.
    [[nodiscard]] Exit poll();

    // Waits until a window with exactly this title is shown, and drives that
    // window from then on. False when none appears within the time.
    [[nodiscard]] bool waitForWindow(const std::string &title, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The window found, 0 before.
    uint32_t getWindow() const { return window; }
    // The window's place on the screen and its size; false when it is gone.
    [[nodiscard]] bool getGeometry(Geometry &geometry) const;

    // A key or mouse button that a test holds down: pressed when it is
    // made, and released by release() or, however the test ends (a failed
    // assertion returns from the test), when it goes out of scope, so that
    // nothing stays held for the tests after it on the same display. The
    // release is sent also when the press reported failure, which may still
    // have reached the server.
    //
    //   ViewerDriver::Hold forward = viewer.holdKey("Up");
    //   ASSERT_TRUE(forward.pressed());
    //   ...
    //   ASSERT_TRUE(forward.release());
    class Hold {
    public:
        Hold(Hold &&other) noexcept;
        Hold &operator=(Hold &&) = delete;
        Hold(const Hold &) = delete;
        ~Hold();

        // Whether the press was sent.
        bool pressed() const { return wasPressed; }
        // Sends the release, once: later calls return what the first one did.
        [[nodiscard]] bool release();

    private:
        friend class ViewerDriver;
        Hold(const ViewerDriver &driver, std::string key, unsigned button, uint32_t keysym = 0);
        // A hold whose press was refused: nothing is sent, nor released.
        explicit Hold(const ViewerDriver &driver);

        const ViewerDriver *driver;
        // The key's X name, or empty for the mouse button.
        std::string key;
        unsigned button;
        // Not 0: the key's keysym, sent over the display's connection.
        uint32_t keysym;
        bool wasPressed = false;
        bool released = false;
        bool releaseSent = false;
    };

    // Keys by their X key names: "a", "Up", "Return", "space", "Escape";
    // the calls below are false (a hold not pressed) when there is no window
    // or xdotool failed.
    // Presses the key for the window until the hold is released.
    [[nodiscard]] Hold holdKey(const std::string &key) const;
    // The same over the display's own connection, for an arrow key ("Up",
    // "Down", "Left", "Right") or a printable ASCII character: press and
    // release reach the server within milliseconds, where starting xdotool
    // can take a fifth of a second on a loaded machine, so a flight held
    // until the window shows it stops close to there. Not pressed, with a
    // line on standard error, for another key.
    [[nodiscard]] Hold holdKeyAtOnce(const std::string &key) const;
    // A press and release.
    [[nodiscard]] bool keyTap(const std::string &key) const;
    // A press and release of the key that types a printable ASCII character
    // (shift held around it for a shifted one, such as 'A' or '%'), over the
    // display's own connection: no program is started, so the server has
    // handled both within milliseconds of the call on a loaded machine too,
    // where starting xdotool can take a fifth of a second. False, with a line
    // on standard error, for a character that no key types.
    [[nodiscard]] bool keyTapAtOnce(char key) const;
    // Presses and releases each key in turn, one release every interval, in
    // one run of xdotool: how long starting a program takes on a loaded
    // machine does not stretch the time between them.
    [[nodiscard]] bool keyTaps(const std::vector<std::string> &keys, std::chrono::milliseconds interval) const;
    // Presses the keys together, in the order given, and releases each once
    // it was held for its time, in one run of xdotool, so each is held for its time however long
    // starting xdotool takes. The display has no key autorepeat: a held key
    // is one press.
    [[nodiscard]] bool holdKeys(std::vector<std::pair<std::string, std::chrono::milliseconds>> keys) const;
    // Moves the pointer to (x, y) of the window.
    [[nodiscard]] bool moveMouse(int x, int y) const;
    // Buttons at the pointer, so move it over the window first: 1 left,
    // 2 middle, 3 right, 4 and 5 one wheel step up and down. A button held
    // while the pointer moves is a drag.
    [[nodiscard]] Hold holdButton(unsigned button) const;
    [[nodiscard]] bool click(unsigned button) const;
    // Asks the program to close the window, as a window manager's close button
    // does; an SDL program sees SDL_QUIT.
    [[nodiscard]] bool closeWindow() const;
    // Sends SIGTERM, which SDL also turns into SDL_QUIT.
    [[nodiscard]] bool terminate();

    // The window's pixels as the screen shows them, or those of its top
    // rows only; empty when the window is gone.
    ScreenImage captureWindow(unsigned rows = std::numeric_limits<unsigned>::max()) const;

    // The lines written so far to standard output and to standard error.
    std::vector<std::string> outputLines() const;
    std::vector<std::string> errorLines() const;
    std::string getOutputPath() const { return files.file("stdout.txt"); }
    std::string getErrorPath() const { return files.file("stderr.txt"); }
    // Waits until a line of standard output contains text; false at the end of the time.
    [[nodiscard]] bool waitForOutput(const std::string &text, std::chrono::milliseconds timeout) const;

    // Tries condition every 10 milliseconds until it holds or the time is
    // up, or the test's deadline (TestDeadline) has passed.
    [[nodiscard]] static bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout);

private:
    const VirtualDisplay &display;
    Options options;
    ScratchFolder files;
    std::vector<std::string> toolEnvironment;
    uint32_t window = 0;

    // The presses and releases the holds send.
    [[nodiscard]] bool keyDown(const std::string &key) const;
    [[nodiscard]] bool keyUp(const std::string &key) const;
    [[nodiscard]] bool mouseDown(unsigned button) const;
    [[nodiscard]] bool mouseUp(unsigned button) const;

    // The watchdog kills the program at the deadline unless it was reaped;
    // the process is only touched under the mutex.
    ChildProcess process;
    std::mutex mutex;
    std::condition_variable reaped;
    std::thread watchdog;
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;

    // A release where the keyboard's focus is, for a window that is gone.
    bool keyUpAnywhere(const std::string &key) const;

    void watch();
    Exit waitUntil(std::chrono::steady_clock::time_point giveUp);
    Exit exitLocked() const;
    bool runXdotool(const std::vector<std::string> &arguments, std::chrono::milliseconds extraTime = {}) const;
};

}

#endif // TESTS_SUPPORT_VIEWER_DRIVER_H
