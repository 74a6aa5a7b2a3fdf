#ifndef APPS_MODEL_VIEWER_FRAME_LOOP_H
#define APPS_MODEL_VIEWER_FRAME_LOOP_H

#include "apps/common/FrameTimer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls {
class InputSet;
class System;
}

namespace Data::Mission {
class IFF;
class ObjResource;
class Resource;
}

namespace Graphics {
class Environment;
class ModelInstance;
class Text2DBuffer;
}

namespace Apps::ModelViewer {

class Session;

// The model viewer's frame loop: each frame, given the time since the
// previous one, it polls the inputs, steps to the next model when a key is
// released and exports the model on screen when the "ACTION" key is, turns
// the model, prints the overlay, draws and advances the clocks; run repeats
// frames against a clock until the window is closed. It holds the one model
// instance on screen.
class FrameLoop {
public:
    // The loop takes over the first model of a started session, draws with
    // its environment, prints into overlay (the camera's own overlay, or one
    // that passes every call on to it), reads the session's keyboard set and
    // exports from its mission, whose models the environment holds, into
    // exportFolder (empty, or ending with "/"). The session outlives the loop.
    FrameLoop(Session &session, Graphics::Text2DBuffer &overlay, const std::string &exportFolder);
    ~FrameLoop();

    // Runs frames through clock until the window is closed, the first one's
    // time running from lastFrame, each held to Common::FrameTimer::FRAME_PACE.
    void run(const Common::FrameTimer &clock, Common::FrameTimer::Clock::time_point lastFrame);

    // One frame of frameTime: the keys polled, the model stepped, exported
    // and turned, the overlay printed, the frame drawn and the clocks
    // advanced. It reads no clock itself.
    void runFrame(std::chrono::nanoseconds frameTime);

private:
    void readKeys(const Controls::InputSet &keys);
    // Writes the model on screen and, the first time, every texture.
    void exportOnScreen();
    void turnModel(float seconds);
    // Replaces the instance by one of the next model type, wrapping to model
    // 0 past the last one, once a key was released and the cooldown is over.
    void stepModel();
    void printOverlay();

    Graphics::Environment &environment;
    Graphics::Text2DBuffer &overlay;
    Controls::System &controls;
    Data::Mission::IFF &mission;
    std::string exportFolder;
    std::vector<Data::Mission::ObjResource *> models;

    std::unique_ptr<Graphics::ModelInstance> instance;
    // The model type on screen: its position in the mission's model list.
    int32_t modelIndex = 0;
    // A key was released since the last step.
    bool nextRequested = false;
    float stepCooldown = 0.0f;
    // Seconds since the model on screen was placed.
    float spinTime = 0.0f;
    bool texturesExported = false;
};

}

#endif // APPS_MODEL_VIEWER_FRAME_LOOP_H
