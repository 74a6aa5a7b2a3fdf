// ZKModelViewer: shows the 3D models of one mission file one at a time,
// turning and animated. Releasing any key steps to the next model; releasing
// the "ACTION" key exports the model on screen and, the first time, every
// texture of the mission.
#include "apps/common/KeyPrompts.h"
#include "apps/common/ViewerUsage.h"
#include "controls/StandardInputSet.h"
#include "controls/System.h"
#include "data/Manager.h"
#include "data/mission/BMPResource.h"
#include "data/mission/FontResource.h"
#include "data/mission/ObjResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/ModelInstance.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"

#include <SDL.h>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Exit statuses besides 0.
constexpr int STATUS_UNKNOWN_MISSION = -1;
constexpr int STATUS_TOO_FEW_CONTAINERS = -3;
constexpr int STATUS_NO_WINDOW = -40;
constexpr int STATUS_STOPPED_BY_ERROR = 1;

const std::string DATA_FOLDER = "Data/Platform/";
// The catalogue id of a mission file given by path.
const std::string CUSTOM_MISSION_ID = "unk_custom_mission";
const std::string WINDOW_TITLE = "Zarnock Individual Model Viewer";
const std::string KEYBOARD_SET_NAME = "Player 1";
constexpr unsigned ACTION_INPUT = 10;

constexpr int DEFAULT_WIDTH = 640;
constexpr int DEFAULT_HEIGHT = 480;
// The terrain type is far larger than the others, so its camera stands back.
const std::string TERRAIN_TYPE = "til";
const glm::vec3 NEAR_CAMERA_OFFSET(0.0f, -4.0f, -5.0f);
const glm::vec3 FAR_CAMERA_OFFSET(0.0f, -18.0f, -24.0f);

// A release of a key less than this long after a step waits for it.
constexpr float STEP_COOLDOWN_SECONDS = 0.5f;
// The window has no vertical synchronisation; a frame shorter than this is
// padded to it.
constexpr std::chrono::nanoseconds SHORTEST_FRAME(17000);
constexpr std::chrono::nanoseconds NOTICE_PAUSE(40000);

struct Options {
    int platform = Data::Manager::WINDOWS;
    std::string missionId = Data::Manager::pa_urban_jungle;
    std::string globalPath;
    std::string missionPath;
    std::string modelType = Data::Mission::ObjResource::FILE_EXTENSION;
    int firstModel = 0;
    std::string exportFolder;
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
};

// A numeric option value that std::stoi cannot read.
class BadOptionValue : public std::runtime_error {
public:
    BadOptionValue(const std::string &option, const std::string &value)
        : std::runtime_error("the value \"" + value + "\" of " + option + " is not a number that fits an int") {}
};

[[noreturn]] void helpExit(std::ostream &stream) {
    Apps::Common::ViewerUsage::print(stream);
    std::exit(0);
}

bool beginsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// std::stoi in base 10 (so "800x600" reads as 800), with the option named when it fails.
int toInt(const std::string &option, const std::string &value) {
    try {
        return std::stoi(value);
    } catch(const std::logic_error &) {
        throw BadOptionValue(option, value);
    }
}

void setExportFolder(Options &options, const std::string &value) {
    options.exportFolder = value;
    if(!value.empty() && value.back() != '/')
        options.exportFolder += '/';
}

struct ValueOption {
    const char *name;
    void (*set)(Options &options, const std::string &value);
};

// Tested in this order, after the switches; each takes the next argument.
const ValueOption VALUE_OPTIONS[] = {
    {"--id", [](Options &o, const std::string &v) { o.missionId = v; }},
    {"--global", [](Options &o, const std::string &v) { o.globalPath = v; }},
    {"--path", [](Options &o, const std::string &v) { o.missionPath = v; }},
    {"--type", [](Options &o, const std::string &v) { o.modelType = v; }},
    {"--start", [](Options &o, const std::string &v) { o.firstModel = toInt("--start", v); }},
    {"--model-path", setExportFolder},
    {"--width", [](Options &o, const std::string &v) { o.width = toInt("--width", v); }},
    {"--height", [](Options &o, const std::string &v) { o.height = toInt("--height", v); }},
};

// Acts on a switch, or returns the value option the argument names. Every
// test is a prefix test; an argument that matches nothing prints the usage.
const ValueOption *readSwitch(Options &options, const std::string &argument) {
    if(beginsWith(argument, "--help") || beginsWith(argument, "-h"))
        helpExit(std::cout);
    const std::pair<const char *, int> platforms[] = {
        {"-w", Data::Manager::WINDOWS}, {"-m", Data::Manager::MACINTOSH}, {"-p", Data::Manager::PLAYSTATION}};
    for(const auto &platform : platforms) {
        if(beginsWith(argument, platform.first)) {
            options.platform = platform.second;
            return nullptr;
        }
    }
    for(const ValueOption &option : VALUE_OPTIONS) {
        if(beginsWith(argument, option.name))
            return &option;
    }
    helpExit(std::cout);
}

// A value option given as the last argument has no value and is ignored.
Options readOptions(int argc, char **argv) {
    Options options;
    const ValueOption *pending = nullptr;
    for(int at = 1; at < argc; at++) {
        const std::string argument = argv[at];
        if(pending != nullptr) {
            pending->set(options, argument);
            pending = nullptr;
        } else {
            pending = readSwitch(options, argument);
        }
    }
    if(options.width < 1)
        options.width = DEFAULT_WIDTH;
    if(options.height < 1)
        options.height = DEFAULT_HEIGHT;
    return options;
}

// SDL_Quit once the video subsystem was asked for, whether or not it started.
struct SdlSession {
    bool started = false;
    ~SdlSession() {
        if(started)
            SDL_Quit();
    }
};

// Everything a run holds. The members are declared in the order they are
// made, so they go in the reverse order however the run ends: the model
// instance and the overlay text before the environment whose GL objects they
// use, the input system and then the environment before SDL quits, and the
// catalogue with its containers last.
struct Run {
    Data::Manager catalogue;
    std::string missionId;
    Data::Mission::IFF *mission = nullptr;
    Data::Mission::IFF *global = nullptr;
    SdlSession sdl;
    std::unique_ptr<Graphics::Environment> environment;
    std::unique_ptr<Controls::System> input;
    std::unique_ptr<Graphics::Text2DBuffer> text;
    std::unique_ptr<Graphics::ModelInstance> instance;

    std::vector<Data::Mission::ObjResource *> models;
    // The model type on screen: its position in the mission's model list.
    int32_t modelIndex = 0;
    std::string notice;
    Clock::time_point lastFrame;
};

void setMissionPath(Data::Manager &catalogue, const std::string &id, int platform, const std::string &path) {
    Data::Manager::IFFEntry entry = catalogue.getIFFEntry(id);
    if(id == Data::Manager::global)
        entry.loadPriority = 0;
    entry.paths[platform] = path;
    catalogue.setIFFEntry(id, entry);
}

void printMapIds() {
    std::cout << "Printing all map IDs" << std::endl;
    for(const std::string *id : Data::Manager::map_iffs)
        std::cout << " " << *id << std::endl;
}

// Fills the catalogue and loads the mission and the global file before any
// window exists; 0, or the status to end with.
int loadMissions(const Options &options, Run &run) {
    Data::Manager &catalogue = run.catalogue;
    catalogue.autoSetEntries(DATA_FOLDER);
    run.missionId = options.missionId;
    if(!options.globalPath.empty())
        setMissionPath(catalogue, Data::Manager::global, options.platform, options.globalPath);
    if(!options.missionPath.empty()) {
        run.missionId = CUSTOM_MISSION_ID;
        setMissionPath(catalogue, run.missionId, options.platform, options.missionPath);
    }
    if(!catalogue.hasIFFEntry(run.missionId)) {
        printMapIds();
        return STATUS_UNKNOWN_MISSION;
    }
    Data::Manager::IFFEntry entry = catalogue.getIFFEntry(run.missionId);
    entry.loadPriority = 0;
    catalogue.setIFFEntry(run.missionId, entry);
    catalogue.enablePlatform(options.platform);
    if(catalogue.load(0) < 2)
        return STATUS_TOO_FEW_CONTAINERS;
    run.mission = catalogue.getIFFEntry(run.missionId).containers[options.platform];
    run.global = catalogue.getIFFEntry(Data::Manager::global).containers[options.platform];
    return 0;
}

// 0, or STATUS_NO_WINDOW when the window could not be attached.
int openWindow(const Options &options, Run &run) {
    run.sdl.started = true;
    Graphics::Environment::initSystem();
    std::cout << "Graphics::Environment::initSystem() loaded!" << std::endl;
    run.environment.reset(Graphics::Environment::alloc(Graphics::Environment::IDENTIFIER));
    std::unique_ptr<Graphics::Window> window(Graphics::Window::alloc(*run.environment));
    window->setWindowTitle(WINDOW_TITLE);
    window->setDimensions(glm::u32vec2(options.width, options.height));
    if(window->attach() != Graphics::Window::DONE)
        return STATUS_NO_WINDOW;
    // Attached, the window belongs to the environment.
    window.release();
    return 0;
}

// The mission's fonts, or the global file's when it has none.
void loadOverlayFonts(Run &run) {
    std::vector<Data::Mission::FontResource *> fonts = Data::Mission::FontResource::getVector(*run.mission);
    if(fonts.empty())
        fonts = Data::Mission::FontResource::getVector(*run.global);
    if(fonts.empty())
        std::cout << " general fonts had failed to load out of " << fonts.size() << std::endl;
    else
        Graphics::Text2DBuffer::loadFonts(*run.environment, fonts);
}

// Textures first: the model meshes find their textures by resource id.
void setUpScene(Run &run) {
    run.environment->setupTextures(Data::Mission::BMPResource::getVector(*run.mission));
    run.models = Data::Mission::ObjResource::getVector(*run.mission);
    if(run.models.empty())
        run.notice =
            "In the IFF for " + run.missionId + " there are no models detected. Thus this model viewer has no 3D model to show.";
    else
        run.environment->setModelTypes(run.models);
    loadOverlayFonts(run);
}

// The eye sits above and in front of the origin and looks down on it at 45 degrees.
void setUpCamera(const Options &options, Run &run) {
    auto *camera = new Graphics::Camera();
    run.environment->getWindow()->attachCamera(*camera);
    run.text.reset(Graphics::Text2DBuffer::alloc(*run.environment));
    camera->attachText2DBuffer(*run.text);

    const float width = static_cast<float>(options.width);
    const float height = static_cast<float>(options.height);
    camera->setViewport(0, 0, options.width, options.height);
    camera->setProjection3D(glm::perspective(glm::radians(45.0f), width / height, 0.1f, 100.0f));
    const glm::vec3 offset = options.modelType == TERRAIN_TYPE ? FAR_CAMERA_OFFSET : NEAR_CAMERA_OFFSET;
    const glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), glm::quarter_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
    camera->setView3D(tilt * glm::translate(glm::mat4(1.0f), offset));
    // Pen positions count pixels from the top-left corner.
    camera->setProjection2D(glm::ortho(0.0f, width, -height, 0.0f));
}

// False when SDL's game-controller subsystem does not start: there is then
// no input to wait for.
bool startInput(Run &run) {
    Controls::System *system = Controls::System::getSingleton();
    if(system == nullptr)
        return false;
    run.input.reset(system);
    system->addInputSet(std::make_unique<Controls::StandardInputSet>(KEYBOARD_SET_NAME));
    return true;
}

// Shows the notice of a mission without models until the window is closed.
void showNotice(Run &run) {
    Graphics::Text2DBuffer &text = *run.text;
    while(!run.input->isQuit()) {
        text.setFont(0);
        text.setColor(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
        text.setPosition(glm::vec2(0.0f, 0.0f));
        text.print(run.notice);
        run.input->advanceTime(0.0f);
        run.environment->drawFrame();
        run.environment->advanceTime(0.0f);
        text.reset();
        std::this_thread::sleep_for(NOTICE_PAUSE);
    }
}

// Reads the key bindings, or asks for them and writes them; a mission
// without models has nothing to use keys on, so nothing is asked then.
void bindKeys(Run &run) {
    Apps::Common::KeyPromptOptions prompts = Apps::Common::KeyPromptOptions::forModelViewer();
    prompts.askForKeys = !run.models.empty();
    Apps::Common::KeyPrompts::setUpKeyBindings(*run.input, *run.environment, *run.text, prompts);
}

void placeFirstModel(const Options &options, Run &run) {
    run.modelIndex = options.firstModel;
    run.instance = std::make_unique<Graphics::ModelInstance>();
    run.environment->attachInstanceObj(run.modelIndex, *run.instance);
}

struct LoopState {
    // A key was released since the last step.
    bool nextRequested = false;
    float stepCooldown = 0.0f;
    // Seconds since the model on screen was placed.
    float spinTime = 0.0f;
    bool texturesExported = false;
};

bool isRelease(const Controls::Input &input) {
    return input.getInternalData().changed && input.getInternalData().state < 0.5f;
}

// Writes a resource under its file name; a texture or model kept raw (null
// in the lists) has nothing decoded to write.
void writeResource(const std::string &folder, const Data::Mission::Resource *resource) {
    if(resource == nullptr)
        return;
    const std::string path = folder + resource->getFullName(resource->getIndexWithinTag());
    resource->write(path.c_str(), {});
}

// The textures go once per run, since every model refers to them.
void exportOnScreen(const Options &options, Run &run, LoopState &loop) {
    if(!loop.texturesExported) {
        for(const Data::Mission::BMPResource *texture : Data::Mission::BMPResource::getVector(*run.mission))
            writeResource(options.exportFolder, texture);
        loop.texturesExported = true;
    }
    if(run.modelIndex >= 0 && static_cast<size_t>(run.modelIndex) < run.models.size())
        writeResource(options.exportFolder, run.models[run.modelIndex]);
}

void readKeys(const Options &options, Run &run, LoopState &loop) {
    Controls::InputSet &keys = *run.input->getInputSet(0);
    if(!keys.isChanged())
        return;
    for(unsigned index = 0; const Controls::Input *input = keys.getInput(index); index++) {
        if(isRelease(*input)) {
            loop.nextRequested = true;
            break;
        }
    }
    const Controls::Input *action = keys.getInput(ACTION_INPUT);
    if(action != nullptr && isRelease(*action))
        exportOnScreen(options, run, loop);
}

// One radian a second about the vertical axis, from the moment the model was placed.
void turnModel(Run &run, LoopState &loop, float seconds) {
    loop.spinTime += seconds;
    const float half = loop.spinTime / 2.0f;
    run.instance->rotation = glm::quat(std::cos(half), 0.0f, std::sin(half), 0.0f);
    loop.stepCooldown -= seconds;
}

// The model type after index; past the largest int it goes negative, which
// no renderer holds, so the step wraps to model 0 as past the last model.
int32_t nextModelIndex(int32_t index) {
    return static_cast<int32_t>(static_cast<uint32_t>(index) + 1u);
}

// A deleted instance leaves a stale slot in its renderer's model array until
// the renderer is pruned.
void pruneRenderers(Graphics::Environment &environment) {
    Graphics::EnvironmentInternalData &renderers = environment.getInternalData();
    renderers.staticModelDraw.prune();
    renderers.morphModelDraw.prune();
    renderers.skeletalModelDraw.prune();
}

// Replaces the instance by one of the next model type, wrapping to model 0
// past the last one. Several releases during the cooldown give one step.
void stepModel(Run &run, LoopState &loop) {
    if(!loop.nextRequested || !(loop.stepCooldown < 0.0f))
        return;
    run.instance.reset();
    pruneRenderers(*run.environment);
    run.instance = std::make_unique<Graphics::ModelInstance>();
    run.modelIndex = nextModelIndex(run.modelIndex);
    loop.stepCooldown = STEP_COOLDOWN_SECONDS;
    loop.spinTime = 0.0f;
    if(run.environment->attachInstanceObj(run.modelIndex, *run.instance) != 1) {
        run.environment->attachInstanceObj(0, *run.instance);
        run.modelIndex = 0;
    }
    loop.nextRequested = false;
}

void printOverlay(const Options &options, Run &run) {
    Graphics::Text2DBuffer &text = *run.text;
    text.setFont(2);
    text.setColor(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    text.setPosition(glm::vec2(0.0f, 0.0f));
    // A negative index (from --start) shows as its unsigned 32-bit form.
    text.print("index = " + std::to_string(static_cast<uint32_t>(run.modelIndex)));
    if(options.exportFolder.empty())
        return;
    const std::string &action = run.input->getInputSet(0)->getInput(ACTION_INPUT)->getName();
    text.setColor(glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
    text.setPosition(glm::vec2(0.0f, 16.0f));
    text.print("PRESS the \"" + action + "\" button to export model.");
}

// The first frame's time runs from the end of the start-up, so it also
// covers the key prompts.
void runFrameLoop(const Options &options, Run &run) {
    LoopState loop;
    bool running = true;
    while(running) {
        const Clock::time_point now = Clock::now();
        run.input->advanceTime(0.0f);
        // The frame in which the window was closed is still completed.
        running = !run.input->isQuit();
        readKeys(options, run, loop);

        const std::chrono::nanoseconds frameTime = now - run.lastFrame;
        const float seconds = static_cast<float>(frameTime.count()) / 1e9f;
        turnModel(run, loop, seconds);
        stepModel(run, loop);
        printOverlay(options, run);

        run.environment->drawFrame();
        run.environment->advanceTime(seconds);
        run.text->reset();
        if(frameTime < SHORTEST_FRAME)
            std::this_thread::sleep_for(SHORTEST_FRAME - frameTime);
        run.lastFrame = now;
    }
}

int runViewer(const Options &options, Run &run) {
    int status = loadMissions(options, run);
    if(status == 0)
        status = openWindow(options, run);
    if(status != 0)
        return status;
    setUpScene(run);
    setUpCamera(options, run);
    run.lastFrame = Clock::now();
    if(!startInput(run))
        return 0;
    if(run.models.empty())
        showNotice(run);
    bindKeys(run);
    placeFirstModel(options, run);
    if(!run.models.empty() && !run.input->isQuit())
        runFrameLoop(options, run);
    return 0;
}

}

int main(int argc, char **argv) {
    // The run is released before a message is written, so that a failure
    // still closes the window and quits SDL in order.
    try {
        const Options options = readOptions(argc, argv);
        Run run;
        return runViewer(options, run);
    } catch(const std::exception &error) {
        std::cerr << "ZKModelViewer: stopped by an error: " << error.what() << std::endl;
    } catch(...) {
        std::cerr << "ZKModelViewer: stopped by an error of an unknown kind" << std::endl;
    }
    return STATUS_STOPPED_BY_ERROR;
}
