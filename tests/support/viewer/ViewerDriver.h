#ifndef TESTS_SUPPORT_VIEWER_DRIVER_H
#define TESTS_SUPPORT_VIEWER_DRIVER_H

#include "tests/support/process/ChildProcess.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/viewer/ScreenImage.h"
#include "tests/support/viewer/VirtualDisplay.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Support {

// One run of a windowed program on a VirtualDisplay, driven from outside as
// a user would: find its window by title, press and release keys, move the
// mouse and press its buttons (all through XTEST on the display's own
// connection), close the window, read its pixels off the screen and its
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
        // virtual display), SDL_VIDEODRIVER=x11, MESA_SHADER_CACHE_DISABLE=true,
        // SDL_MOUSE_FOCUS_CLICKTHROUGH=1 and detect_leaks=0 added to
        // ASAN_OPTIONS, which they may replace.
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
    // window from then on. False when none appears within the time, or the
    // program ends first.
    [[nodiscard]] bool waitForWindow(const std::string &title, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The window found, 0 before.
    uint32_t getWindow() const { return window; }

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
        // A key's keysym, or else (keysym 0) a mouse button.
        Hold(const ViewerDriver &driver, uint32_t keysym, unsigned button);
        // A hold whose press was refused: nothing is sent, nor released.
        explicit Hold(const ViewerDriver &driver);

        bool send(bool press) const;

        const ViewerDriver *driver;
        uint32_t keysym;
        unsigned button;
        bool wasPressed = false;
        bool released = false;
        bool releaseSent = false;
    };

    // Keys by their X names: an arrow key ("Left", "Up", "Right", "Down") or
    // the key that types a printable ASCII character ("a", "7"; shift is held
    // around a shifted one, such as "A" or "%"). The calls are false (a hold
    // not pressed), with a line on standard error for another name, when
    // there is no window or the server did not take them.
    // Presses the key for the window until the hold is released.
    [[nodiscard]] Hold holdKey(const std::string &key) const;
    // A press and release. The server stamps events with its clock in
    // milliseconds, and SDL takes a release followed within one by a press
    // of the same key for the server's autorepeat: a test waits for what the
    // window shows between two taps of one key.
    [[nodiscard]] bool keyTap(const std::string &key) const;
    // Moves the pointer to (x, y) of the window.
    [[nodiscard]] bool moveMouse(int x, int y) const;
    // A button at the pointer, so move it over the window first: 1 left,
    // 2 middle, 3 right. A button held while the pointer moves is a drag.
    [[nodiscard]] Hold holdButton(unsigned button) const;
    // A window of one colour that a test puts over the program's window, as
    // another program's would cover it: up when it is made, taken away by
    // remove() or, however the test ends, when it goes out of scope, so that
    // it covers nothing of the tests after it on the same display.
    //
    //   ViewerDriver::Cover cover = viewer.coverWindow(255, 0, 255);
    //   ASSERT_TRUE(cover.isUp());
    //   ...
    //   ASSERT_TRUE(cover.remove());
    class Cover {
    public:
        Cover(Cover &&other) noexcept;
        Cover &operator=(Cover &&) = delete;
        Cover(const Cover &) = delete;
        ~Cover();

        // Whether the cover was put up.
        bool isUp() const { return window != 0; }
        // Takes it away, once: later calls return what the first one did.
        [[nodiscard]] bool remove();

    private:
        friend class ViewerDriver;
        Cover(const VirtualDisplay &display, uint32_t window);

        const VirtualDisplay *display;
        uint32_t window;
        bool removed = false;
        bool removedWell = false;
    };

    // Covers the window whole; a cover not up when there is no window or
    // the server did not take it.
    [[nodiscard]] Cover coverWindow(uint8_t red, uint8_t green, uint8_t blue) const;

    // Asks the program to close the window, as a window manager's close button
    // does; an SDL program sees SDL_QUIT.
    [[nodiscard]] bool closeWindow() const;
    // Sends SIGTERM, which SDL also turns into SDL_QUIT.
    [[nodiscard]] bool terminate();

    // The window's pixels as the screen shows them; empty when the window is gone.
    ScreenImage captureWindow() const;
    // Asks for the window's picture every 10 milliseconds until one meets
    // the predicate, and returns it. Empty when none did before the time
    // ran out, the test's deadline (TestDeadline) passed or the program
    // ended; a test that wants to say what was shown instead keeps it from
    // the predicate. The predicate sees only pictures of the window.
    [[nodiscard]] ScreenImage waitForPicture(
        const std::function<bool(const ScreenImage &)> &meets, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // The lines written so far to standard output and to standard error.
    std::vector<std::string> outputLines() const;
    std::vector<std::string> errorLines() const;
    std::string getOutputPath() const { return files.file("stdout.txt"); }
    std::string getErrorPath() const { return files.file("stderr.txt"); }
    // Waits until the lines of standard output meet the predicate, or one
    // of them contains text, for programs that tell in text what no picture
    // shows, such as the input events they got; false at the end of the
    // time or at the test's deadline.
    [[nodiscard]] bool waitForOutput(
        const std::function<bool(const std::vector<std::string> &)> &meets, std::chrono::milliseconds timeout) const;
    [[nodiscard]] bool waitForOutput(const std::string &text, std::chrono::milliseconds timeout) const;

private:
    const VirtualDisplay &display;
    Options options;
    ScratchFolder files;
    uint32_t window = 0;

    // The watchdog kills the program at the deadline unless it was reaped;
    // the process is only touched under the mutex.
    ChildProcess process;
    std::mutex mutex;
    std::condition_variable reaped;
    std::thread watchdog;
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;

    void watch();
    Exit waitUntil(std::chrono::steady_clock::time_point giveUp);
    Exit exitLocked() const;
    // Tries condition every 10 milliseconds until it holds, the time is up
    // or the test's deadline has passed.
    static bool retry(const std::function<bool()> &condition, std::chrono::milliseconds timeout);
};

// The lines, each ended by a newline: a program's output in a failure message.
std::string joined(const std::vector<std::string> &lines);

}

#endif // TESTS_SUPPORT_VIEWER_DRIVER_H
