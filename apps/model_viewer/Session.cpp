/*
 * Brings the model viewer up step by step and stops at the first step that fails, handing back
 * that step's exit status. Loading the missions, opening the window, building the scene, setting
 * the camera, taking the time stamp, starting the controls and placing the first model follow one
 * another in start. The modelsFound flag is set while the scene is built. It later decides whether
 * the controls step keeps showing the notice and whether key prompts are asked. The overlay text
 * buffer made with the camera is shared by the camera, the key prompts and the notice, so
 * setupCamera must run before setupControls.
 */
#include "apps/model_viewer/Session.h"

#include "apps/common/FrameTimer.h"
#include "apps/common/KeyPrompts.h"
#include "apps/common/OverlayFonts.h"
#include "apps/common/ViewerControls.h"
#include "apps/common/ViewerMain.h"
#include "apps/model_viewer/Options.h"

#include "controls/System.h"
#include "data/mission/BMPResource.h"
#include "data/mission/ObjResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/ModelInstance.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <iostream>
#include <vector>

namespace Apps::ModelViewer {

namespace {

const std::string WINDOW_TITLE = "Zarnock Individual Model Viewer";

// The far plane of the camera's 3D view.
constexpr float FAR_PLANE = 100.0f;
// Where the camera stands; the terrain type is far larger than the others.
const glm::vec3 NEAR_CAMERA_OFFSET(0.0f, -4.0f, -5.0f);
const glm::vec3 FAR_CAMERA_OFFSET(0.0f, -18.0f, -24.0f);

}

Session::Session(const std::string &dataFolder) : missions(dataFolder) {}

Session::~Session() = default;

int Session::start(const Options &options, const Common::FrameTimer &clock) {
    // Any value other than LOADED is the loader's own failure status, returned as it stands
    // without opening a window.
    const int loaded = loadMissions(options);
    if(loaded != Common::MissionLoader::LOADED)
        return loaded;
    // Any attach result other than DONE becomes NO_WINDOW, and every later step is skipped.
    if(openWindow(options) != Graphics::Window::DONE)
        return Common::ViewerMain::NO_WINDOW;
    setupScene();
    setupCamera(options);
    stamp = clock.now();
    // False means no input system. firstModel is then never placed, so takeFirstModel hands back a
    // null instance.
    if(!setupControls(clock))
        return Common::ViewerMain::DONE;
    placeFirstModel(options.firstModel);
    // The instance is placed before this check, so even a DONE here leaves firstModel holding one.
    return modelsFound && !inputs->isQuit() ? READY : Common::ViewerMain::DONE;
}

int Session::loadMissions(const Options &options) {
    return missions.load(options.missionChoice());
}

int Session::openWindow(const Options &options) {
    // The log line is printed whether or not the window that follows can be opened.
    graphics.startVideo();
    std::cout << "Graphics::Environment::initSystem() loaded!" << std::endl;
    return graphics.openWindow(WINDOW_TITLE, options.width, options.height);
}

// Textures first: the model meshes find their textures by resource id.
void Session::setupScene() {
    Graphics::Environment &environment = graphics.environment();
    Data::Mission::IFF &mission = missions.mission();
    environment.setupTextures(Data::Mission::BMPResource::getVector(mission));
    const std::vector<Data::Mission::ObjResource *> models = Data::Mission::ObjResource::getVector(mission);
    modelsFound = !models.empty();
    // Without models, setModelTypes is skipped, and the notice is built for setupControls to show.
    if(!modelsFound)
        notice = "In the IFF for " + missions.missionId() +
            " there are no models detected. Thus this model viewer has no 3D model to show.";
    else
        environment.setModelTypes(models);
    // Fonts load in both cases, because the notice prints with font 0.
    Common::OverlayFonts::load(environment, mission, missions.global(), Common::FontChoice::forModelViewer());
}

// The eye sits above and in front of the origin and looks down on it at 45 degrees.
void Session::setupCamera(const Options &options) {
    // Allocated here, before the camera that is given it and before setupControls and showNotice,
    // which dereference it.
    overlayText.reset(Graphics::Text2DBuffer::alloc(graphics.environment()));
    Graphics::Camera &camera = graphics.addCamera(*overlayText, FAR_PLANE);
    // With NEAR_CAMERA_OFFSET (0, -4, -5), the translation runs first and the 45 degree turn about
    // x follows. The origin lands at about (0, 0.71, -6.36) in view space, some 6.4 units ahead.
    const glm::vec3 offset = options.modelType == Options::TERRAIN_TYPE ? FAR_CAMERA_OFFSET : NEAR_CAMERA_OFFSET;
    const glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), glm::quarter_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
    camera.setView3D(tilt * glm::translate(glm::mat4(1.0f), offset));
}

bool Session::setupControls(const Common::FrameTimer &clock) {
    inputs = Common::ViewerControls::start(Common::ViewerControls::Cursor::NONE);
    if(inputs == nullptr)
        return false;
    if(!modelsFound)
        clock.repeat(Common::FrameTimer::NOTICE_PAUSE, [this] { return inputs->isQuit(); }, [this] { showNotice(); });
    // A mission without models has nothing to use keys on, so nothing is asked then.
    Common::KeyPromptOptions prompts = Common::KeyPromptOptions::forModelViewer();
    prompts.askForKeys = modelsFound;
    Common::KeyPrompts::setUpKeyBindings(*inputs, graphics.environment(), *overlayText, prompts, clock);
    return true;
}

void Session::showNotice() {
    Graphics::Text2DBuffer &overlay = *overlayText;
    // White text at the top left corner in the first font.
    overlay.setFont(0);
    overlay.setColor(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    overlay.setPosition(glm::vec2(0.0f, 0.0f));
    overlay.print(notice);
    // A zero time step polls the inputs, so a close of the window is seen, without moving time on.
    inputs->advanceTime(0.0f);
    graphics.environment().drawFrame();
    graphics.environment().advanceTime(0.0f);
    // Reset after the frame is drawn, before the next pass prints the notice again.
    overlay.reset();
}

Session::PlacedModel Session::takeFirstModel() {
    return std::move(firstModel);
}

// An index past the renderers' tables leaves the instance unregistered, with nothing drawn.
void Session::placeFirstModel(int32_t index) {
    firstModel.index = index;
    // On the heap, so the instance keeps its address when takeFirstModel moves firstModel out.
    firstModel.instance = std::make_unique<Graphics::ModelInstance>();
    graphics.environment().attachInstanceObj(index, *firstModel.instance);
}

}
