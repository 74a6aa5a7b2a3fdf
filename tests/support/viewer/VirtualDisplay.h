#ifndef TESTS_SUPPORT_VIRTUAL_DISPLAY_H
#define TESTS_SUPPORT_VIRTUAL_DISPLAY_H

#include "tests/support/process/ChildProcess.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/viewer/ScreenImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Support {

// An X display of its own (Xvfb, 1024 x 768 at 24 bits, no TCP) for the
// programs a test suite starts, whose screen can be read at any time
// without touching the programs. It has no key
// autorepeat: a key held down while a slow machine reads the screen stays one
// press, where the server would otherwise repeat it 25 times a second. It
// does not reset when its last client leaves, so the next program started
// is never refused.
// One per suite; a fatal failure in SetUpTestSuite would only show the
// suite's tests as skipped, so each test checks the start:
//
//   static std::unique_ptr<VirtualDisplay> display;
//   static int startResult;
//   static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(); startResult = display->start(); }
//   static void TearDownTestSuite() { display.reset(); }
//   void SetUp() override { ASSERT_EQ(startResult, VirtualDisplay::STARTED); }
class VirtualDisplay {
public:
    // Results of start.
    static constexpr int STARTED = 1;
    static constexpr int ALREADY_STARTED = 0;
    static constexpr int CANNOT_RUN_XVFB = -1;
    static constexpr int NO_DISPLAY_NUMBER = -2;

    static constexpr unsigned SCREEN_WIDTH = 1024;
    static constexpr unsigned SCREEN_HEIGHT = 768;

    VirtualDisplay();
    // Stops the server.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts Xvfb on a free display number and waits until it takes
    // connections (at most 10 seconds).
    [[nodiscard]] int start();
    // Stops the server: SIGTERM, then SIGKILL after 5 seconds.
    void stop();
    bool isRunning() const;

    // The display's name for DISPLAY, such as ":3"; empty before start.
    const std::string &getName() const { return name; }
    // How an X server lays out the pixels of an image: 32 bits a pixel,
    // each row padded to scanlinePad bits, in either byte order, with a mask
    // for each colour channel.
    struct PixelLayout {
        uint8_t bitsPerPixel = 0;
        uint8_t scanlinePad = 0;
        bool mostSignificantFirst = false;
        uint32_t redMask = 0;
        uint32_t greenMask = 0;
        uint32_t blueMask = 0;
    };

    // The rectangle of the screen at (x, y), cut to the screen, as the
    // server held it at one moment: one whole frame of every window on it.
    // Empty when the server cannot be asked.
    ScreenImage capture(int x, int y, unsigned width, unsigned height) const;
    // The same for the window's rectangle, found on the same connection;
    // empty when the window is gone.
    ScreenImage captureWindow(uint32_t window) const;
    // The viewable window with exactly this title (its _NET_WM_NAME, or its
    // WM_NAME where it has none); 0 when there is none.
    uint32_t findWindow(const std::string &title) const;

    // Input goes through XTEST on the display's own connection, so the
    // server takes it as from the keyboard and the mouse, within
    // milliseconds of the call: starting a program for each input takes a
    // fifth of a second on a loaded machine.
    // Results of sendKey.
    static constexpr int KEY_SENT = 1;
    static constexpr int NOT_ON_THE_KEYBOARD = 0;
    static constexpr int UNANSWERED = -1;
    // Presses or releases the key of the keysym (for a printable ASCII
    // character, its code), with shift where the keysym is the key's
    // shifted one. A press first gives the window the keyboard's focus; a
    // release goes wherever the focus is, which ends the press also when the
    // window has gone. KEY_SENT once the server has handled it,
    // NOT_ON_THE_KEYBOARD when no key types the keysym with or without
    // shift, UNANSWERED when the server could not be asked or refused.
    [[nodiscard]] int sendKey(uint32_t window, uint32_t keysym, bool press) const;
    // Presses or releases a mouse button where the pointer is: 1 left,
    // 2 middle, 3 right, 4 and 5 a wheel step up and down. False when the
    // server could not be asked or refused.
    [[nodiscard]] bool sendButton(unsigned button, bool press) const;
    // Moves the pointer to (x, y) of the window; false when the window is gone.
    [[nodiscard]] bool movePointer(uint32_t window, int x, int y) const;

    // The picture of an image's pixels in a layout; empty when the pixels
    // are fewer than its rows need or the layout is not 32 bits a pixel.
    static ScreenImage fromZPixmap(
        const std::vector<uint8_t> &pixels, const PixelLayout &layout, unsigned width, unsigned height);

    // Puts a window of one colour (red, green, blue) over the window's
    // rectangle, above every other window, as another program's window
    // would cover it; its id, or 0 when it could not be made. The window
    // under it gets no copy of what was covered: when the cover goes, the
    // server tells it to draw that part again (an exposure). The cover goes
    // with the display's connection, should that fail.
    [[nodiscard]] uint32_t cover(uint32_t window, uint8_t red, uint8_t green, uint8_t blue) const;
    // Takes a cover away; false when the server could not be asked or refused.
    [[nodiscard]] bool removeCover(uint32_t cover) const;

    // Asks the window's program to close it, as a window manager's close
    // button does (a WM_DELETE_WINDOW message; SDL makes it SDL_QUIT). False
    // when the message could not be sent.
    [[nodiscard]] bool requestClose(uint32_t window) const;

private:
    class Connection;

    // A place on the screen, from its top left corner, and a size in pixels.
    struct Rectangle {
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
    };

    static ScreenImage captureOn(Connection &connection, const Rectangle &rectangle);
    static uint32_t pixelOf(const PixelLayout &layout, uint8_t red, uint8_t green, uint8_t blue);
    static ScreenImage fromZPixmap(
        const uint8_t *pixels, size_t size, const PixelLayout &layout, unsigned width, unsigned height);
    template <typename Result, typename Request>
    Result overConnection(Result failed, Request request) const;

    ScratchFolder folder;
    ChildProcess server;
    std::string name;
    // One connection to the server for every request, opened on first use
    // and again after the connection failed.
    mutable std::mutex connectionMutex;
    mutable std::unique_ptr<Connection> connection;
};

}

#endif // TESTS_SUPPORT_VIRTUAL_DISPLAY_H
