#ifndef APPS_MAP_VIEWER_FRAME_LOOP_H
#define APPS_MAP_VIEWER_FRAME_LOOP_H

#include "apps/common/FrameTimer.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <chrono>

namespace Controls {
class CursorInputSet;
class InputSet;
class System;
}

namespace Graphics {
class Camera;
class Environment;
class Text2DBuffer;
}

namespace Utilities {
class Image2D;
}

namespace Apps::MapViewer {

class Session;

// The map viewer's frame loop: each frame, given the time since the
// previous one, it polls the inputs, flies and turns the camera, steps the
// blinking terrain section, prints the overlay, draws (saving a screenshot
// on request) and advances the clocks; run repeats frames against a clock
// until the window is closed.
class FrameLoop {
public:
    // The screenshot's file name, before the image format's extension.
    static constexpr const char *SCREENSHOT_NAME = "dialog";

    // The loop draws with the environment through the camera of a started
    // session, prints into overlay (the camera's own overlay, or one that
    // passes every call on to it) and reads the session's controls; it owns
    // none of them.
    FrameLoop(const Session &session, Graphics::Text2DBuffer &overlay);

    // Runs frames through clock until the window is closed, the first one's
    // time running from lastFrame, each held to Common::FrameTimer::FRAME_PACE.
    void run(const Common::FrameTimer &clock, Common::FrameTimer::Clock::time_point lastFrame);

    // One frame of frameTime: the inputs polled, the camera and the
    // highlight moved, the overlay printed, the frame drawn and the clocks
    // advanced. It reads no clock itself.
    void runFrame(std::chrono::nanoseconds frameTime);

private:
    void readKeyboard(const Controls::InputSet &keys);
    void readCursor(const Controls::CursorInputSet &cursor, float seconds);
    void move(float seconds);
    void updateView();
    void printOverlay();
    // Moves the highlight to the previous (-1) or next (+1) terrain section,
    // wrapping around at either end.
    void stepSection(int direction);
    void draw();
    static void saveScreenshot(const Utilities::Image2D &frame);

    Graphics::Environment &environment;
    Graphics::Camera &camera;
    Graphics::Text2DBuffer &overlay;
    Controls::System &controls;

    // Applied to the world before the rotations; y never changes.
    glm::vec3 position{16.0f, 0.0f, 16.0f};
    // x turns about the vertical axis, y about the horizontal one (radians).
    glm::vec2 rotation{0.0f, 0.7853982f};
    // The view's distance along its axis; the wheel changes it, unbounded.
    double zoom = -10.0;
    // Units per second.
    float forwardSpeed = 0.0f;
    float strafeSpeed = 0.0f;
    // On while a middle-button drag turns the camera.
    bool turning = false;
    // The highlighted terrain section, -1 for none.
    int section = -1;
    bool screenshotRequested = false;
};

}

#endif // APPS_MAP_VIEWER_FRAME_LOOP_H
