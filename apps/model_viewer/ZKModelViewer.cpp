// ZKModelViewer: shows the 3D models of one mission file one at a time,
// turning and animated. Releasing any key steps to the next model; releasing
// the "ACTION" key exports the model on screen and, the first time, every
// texture of the mission.
#include "apps/common/GraphicsSession.h"
#include "apps/common/KeyPrompts.h"
#include "apps/common/MissionLoader.h"
#include "apps/common/OverlayFonts.h"
#include "apps/common/ViewerControls.h"
#include "apps/common/ViewerMain.h"
#include "apps/model_viewer/FrameLoop.h"
#include "apps/model_viewer/Options.h"

#include "controls/System.h"
#include "data/mission/BMPResource.h"
#include "data/mission/ObjResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Apps::Common::MissionLoader;
using Apps::Common::ViewerMain;
using Apps::ModelViewer::FrameLoop;
using Apps::ModelViewer::Options;

const std::string WINDOW_TITLE = "Zarnock Individual Model Viewer";
const Apps::Common::StopMessages STOP_MESSAGES = {
    "ZKModelViewer", Apps::Common::StopMessages::Text::WHOLE, "ZKModelViewer: stopped by an error of an unknown kind"};

// The far plane of the camera's 3D view.
constexpr float FAR_PLANE = 100.0f;
// Where the camera stands; the terrain type is far larger than the others.
const glm::vec3 NEAR_CAMERA_OFFSET(0.0f, -4.0f, -5.0f);
const glm::vec3 FAR_CAMERA_OFFSET(0.0f, -18.0f, -24.0f);

constexpr std::chrono::nanoseconds NOTICE_PAUSE(40000);

// Everything the viewer holds, released in the reverse order: the overlay
// text (its GL buffers need the context), then the input system, then the
// environment with its window and camera, then SDL, once it was started,
// and the catalogue with its containers last. The frame loop, which holds
// the model instance, goes before all of them.
struct Session {
    MissionLoader missions;
    Apps::Common::GraphicsSession graphics;
    std::unique_ptr<Controls::System> controls;
    std::unique_ptr<Graphics::Text2DBuffer> overlay;
    bool hasModels = false;
    // What the window shows instead when the mission has no models.
    std::string notice;
};

// The mission files load before any window exists. Returns attach's result.
int openWindow(Session &session, const Options &options) {
    session.graphics.startVideo();
    std::cout << "Graphics::Environment::initSystem() loaded!" << std::endl;
    return session.graphics.openWindow(WINDOW_TITLE, options.width, options.height);
}

// Textures first: the model meshes find their textures by resource id.
void setupScene(Session &session) {
    Graphics::Environment &environment = session.graphics.environment();
    Data::Mission::IFF &mission = session.missions.mission();
    environment.setupTextures(Data::Mission::BMPResource::getVector(mission));
    const std::vector<Data::Mission::ObjResource *> models = Data::Mission::ObjResource::getVector(mission);
    session.hasModels = !models.empty();
    if(!session.hasModels)
        session.notice = "In the IFF for " + session.missions.missionId() +
            " there are no models detected. Thus this model viewer has no 3D model to show.";
    else
        environment.setModelTypes(models);
    Apps::Common::OverlayFonts::load(environment, mission, session.missions.global(), Apps::Common::FontChoice::forModelViewer());
}

// The eye sits above and in front of the origin and looks down on it at 45 degrees.
void setupCamera(Session &session, const Options &options) {
    session.overlay.reset(Graphics::Text2DBuffer::alloc(session.graphics.environment()));
    Graphics::Camera &camera = session.graphics.addCamera(*session.overlay, FAR_PLANE);
    const glm::vec3 offset = options.modelType == Options::TERRAIN_TYPE ? FAR_CAMERA_OFFSET : NEAR_CAMERA_OFFSET;
    const glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), glm::quarter_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
    camera.setView3D(tilt * glm::translate(glm::mat4(1.0f), offset));
}

// Shows the notice of a mission without models until the window is closed.
void showNotice(Session &session) {
    Graphics::Text2DBuffer &overlay = *session.overlay;
    while(!session.controls->isQuit()) {
        overlay.setFont(0);
        overlay.setColor(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
        overlay.setPosition(glm::vec2(0.0f, 0.0f));
        overlay.print(session.notice);
        session.controls->advanceTime(0.0f);
        session.graphics.environment().drawFrame();
        session.graphics.environment().advanceTime(0.0f);
        overlay.reset();
        std::this_thread::sleep_for(NOTICE_PAUSE);
    }
}

// Reads the key bindings, or asks for them and writes them; a mission
// without models has nothing to use keys on, so nothing is asked then.
void setupControls(Session &session) {
    Apps::Common::KeyPromptOptions prompts = Apps::Common::KeyPromptOptions::forModelViewer();
    prompts.askForKeys = session.hasModels;
    Apps::Common::KeyPrompts::setUpKeyBindings(*session.controls, session.graphics.environment(), *session.overlay, prompts);
}

int run(const Options &options) {
    Session session;
    const int loaded = session.missions.load(options.missionChoice());
    if(loaded != MissionLoader::LOADED)
        return loaded;
    if(openWindow(session, options) != Graphics::Window::DONE)
        return ViewerMain::NO_WINDOW;
    setupScene(session);
    setupCamera(session, options);
    const FrameLoop::Clock::time_point lastFrame = FrameLoop::Clock::now();

    session.controls = Apps::Common::ViewerControls::start(Apps::Common::ViewerControls::Cursor::NONE);
    if(session.controls == nullptr)
        return ViewerMain::DONE;
    if(!session.hasModels)
        showNotice(session);
    setupControls(session);
    FrameLoop loop(
        session.graphics.environment(), *session.overlay, *session.controls, session.missions.mission(), options.exportFolder);
    loop.placeFirstModel(options.firstModel);
    if(session.hasModels && !session.controls->isQuit())
        loop.run(lastFrame);
    return ViewerMain::DONE;
}

}

int main(int argc, char **argv) {
    Options options;
    return ViewerMain::run(argc, argv, options, STOP_MESSAGES, [&options] { return run(options); });
}
