#include "apps/map_viewer/FrameLoop.h"

#include "apps/common/FrameTimer.h"
#include "apps/map_viewer/Session.h"

#include "controls/CursorInputSet.h"
#include "controls/InputSet.h"
#include "controls/StandardInputSet.h"
#include "controls/System.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Text2DBuffer.h"
#include "utilities/Image2D.h"
#include "utilities/ImageFormat/ImageFile.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace Apps::MapViewer {

namespace {

using Controls::StandardInputSet;

// Units per second of flight, forwards and sideways.
constexpr float FLIGHT_SPEED = 16.0f;
// Mouse motion is scaled by the frame time over this to give radians.
constexpr double TURN_DIVISOR = 3.14;
// Zoom units per wheel step and second.
constexpr double ZOOM_SPEED = 16.0;
// A highlighted section shows for this many seconds, then hides as long.
constexpr float BLINK_PERIOD = 1.0f;
constexpr float BLINK_OFF = -1.0f;

// A changed input's state is above this while pressed or held.
constexpr float PRESSED = 0.5f;

bool changed(const Controls::Input &input) {
    return input.getInternalData().changed;
}
bool pressed(const Controls::Input &input) {
    return input.getInternalData().state > PRESSED;
}
bool changedToPressed(const Controls::Input &input) {
    return changed(input) && pressed(input);
}
float state(const Controls::Input &input) {
    return input.getInternalData().state;
}

// The overlay has the mission's fonts in their order; a font index the
// mission lacks falls back to its first font.
void printLine(
    Graphics::Text2DBuffer &overlay, unsigned font, const glm::vec4 &color, const glm::vec2 &pen, const std::string &text) {
    constexpr int NO_SUCH_FONT = -3;
    if(overlay.setFont(font) == NO_SUCH_FONT)
        overlay.setFont(0);
    overlay.setColor(color);
    overlay.setPosition(pen);
    overlay.print(text);
}

}

FrameLoop::FrameLoop(const Session &session, Graphics::Text2DBuffer &overlay)
    : environment(session.environment()), camera(session.camera()), overlay(overlay), controls(session.controls()) {}

void FrameLoop::run(const Common::FrameTimer &clock, Common::FrameTimer::Clock::time_point lastFrame) {
    clock.run(
        lastFrame, Common::FrameTimer::FRAME_PACE, [this] { return controls.isQuit(); },
        [this](std::chrono::nanoseconds frameTime) { runFrame(frameTime); });
}

void FrameLoop::runFrame(std::chrono::nanoseconds frameTime) {
    const float seconds = static_cast<float>(frameTime.count()) / 1e9f;

    controls.advanceTime(seconds);
    // The viewer's one keyboard set, "Player 1".
    const Controls::InputSet *keys = controls.getInputSet(0);
    if(keys != nullptr && keys->isChanged())
        readKeyboard(*keys);
    const Controls::CursorInputSet *cursor = controls.getCursorInputSet();
    if(cursor != nullptr && cursor->isChanged())
        readCursor(*cursor, seconds);
    move(seconds);
    updateView();
    printOverlay();

    draw();
    environment.advanceTime(seconds);
    overlay.reset();
}

void FrameLoop::readKeyboard(const Controls::InputSet &keys) {
    // Later tests overwrite earlier ones: releasing one key of a pair stops
    // the movement even while the other is held.
    if(changed(*keys.getInput(StandardInputSet::UP)))
        forwardSpeed = pressed(*keys.getInput(StandardInputSet::UP)) ? FLIGHT_SPEED : 0.0f;
    if(changed(*keys.getInput(StandardInputSet::DOWN)))
        forwardSpeed = pressed(*keys.getInput(StandardInputSet::DOWN)) ? -FLIGHT_SPEED : 0.0f;
    if(changed(*keys.getInput(StandardInputSet::LEFT)))
        strafeSpeed = pressed(*keys.getInput(StandardInputSet::LEFT)) ? FLIGHT_SPEED : 0.0f;
    if(changed(*keys.getInput(StandardInputSet::RIGHT)))
        strafeSpeed = pressed(*keys.getInput(StandardInputSet::RIGHT)) ? -FLIGHT_SPEED : 0.0f;

    if(changedToPressed(*keys.getInput(StandardInputSet::ROTATE_LEFT)))
        stepSection(-1);
    if(changedToPressed(*keys.getInput(StandardInputSet::ROTATE_RIGHT)))
        stepSection(+1);
    if(changedToPressed(*keys.getInput(StandardInputSet::CAMERA)))
        screenshotRequested = true;
}

void FrameLoop::readCursor(const Controls::CursorInputSet &cursor, float seconds) {
    const Controls::Input &button = *cursor.getInput(Controls::CursorInputSet::MIDDLE_BUTTON);
    // A drag goes on without a button change for as long as motion arrives.
    turning = changed(button) ? pressed(button) : turning;
    if(turning) {
        const double scale = seconds / TURN_DIVISOR;
        rotation.x = static_cast<float>(rotation.x + state(*cursor.getInput(Controls::CursorInputSet::MOTION_X)) * scale);
        rotation.y = static_cast<float>(rotation.y + state(*cursor.getInput(Controls::CursorInputSet::MOTION_Y)) * scale);
    }
    const Controls::Input &wheel = *cursor.getInput(Controls::CursorInputSet::WHEEL_Y);
    if(changed(wheel))
        zoom += ZOOM_SPEED * seconds * state(wheel);
}

void FrameLoop::move(float seconds) {
    const float c = std::cos(rotation.x);
    const float s = std::sin(rotation.x);
    position.x += seconds * (strafeSpeed * c - forwardSpeed * s);
    position.z += seconds * (forwardSpeed * c + strafeSpeed * s);
}

void FrameLoop::updateView() {
    glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, static_cast<float>(zoom)));
    view = glm::rotate(view, rotation.y, glm::vec3(1.0f, 0.0f, 0.0f));
    view = glm::rotate(view, rotation.x, glm::vec3(0.0f, 1.0f, 0.0f));
    view = glm::translate(view, position);
    camera.setView3D(view);
}

void FrameLoop::printOverlay() {
    printLine(overlay, 5, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f},
        "Position = (" + std::to_string(position.x) + ", " + std::to_string(position.y) + ", " + std::to_string(position.z) +
            ")");
    printLine(overlay, 4, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 20.0f},
        "Rotation = (" + std::to_string(rotation.x) + ", " + std::to_string(rotation.y) + ")");
    printLine(overlay, 2, {0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 40.0f}, "TilRes = " + std::to_string(section));
}

void FrameLoop::stepSection(int direction) {
    if(environment.setTilBlink(section, BLINK_OFF) == Graphics::Environment::BLINK_NO_WORLD) {
        section = -1;
        return;
    }
    const int amount = static_cast<int>(environment.getTilAmount());
    section += direction;
    if(section < 0)
        section = amount - 1;
    else if(section >= amount)
        section = 0;
    environment.setTilBlink(section, BLINK_PERIOD);
}

void FrameLoop::draw() {
    if(!screenshotRequested) {
        environment.drawFrame();
        return;
    }
    // The picture just drawn, read before the swap: the buffer read after a
    // swap holds nothing OpenGL promises.
    saveScreenshot(environment.drawAndReadFrame());
    screenshotRequested = false;
}

void FrameLoop::saveScreenshot(const Utilities::Image2D &frame) {
    Utilities::ImageFormat::ImageFile(frame).write(SCREENSHOT_NAME);
}

}
