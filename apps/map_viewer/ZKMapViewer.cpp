// ZKMapViewer: shows the terrain of a whole mission map, found through the
// mission catalogue below "Data/Platform/" or given by path, with a camera
// flown over it, a blinking highlight stepped from one terrain section to
// the next, and screenshots.
#include "apps/common/KeyPrompts.h"
#include "apps/common/ViewerUsage.h"
#include "apps/map_viewer/FrameLoop.h"
#include "apps/map_viewer/Options.h"

#include "controls/CursorInputSet.h"
#include "controls/StandardInputSet.h"
#include "controls/System.h"
#include "data/Manager.h"
#include "data/mission/BMPResource.h"
#include "data/mission/FontResource.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"

#include <SDL.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cassert>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Apps::MapViewer::FrameLoop;
using Apps::MapViewer::Options;

const std::string WINDOW_TITLE = "Zarnock Map Viewer";
const std::string DATA_FOLDER = "Data/Platform/";
const std::string KEYBOARD_SET_NAME = "Player 1";
const std::string CURSOR_SET_NAME = "The Cursor";

// Exit statuses of the viewer.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_UNKNOWN_ID = -1;
constexpr int EXIT_TOO_FEW_FILES = -3;
constexpr int EXIT_NO_WINDOW = -40;
constexpr int EXIT_ERROR = 1;
// A start-up step that lets the viewer go on.
constexpr int GO_ON = 1;

// The catalogue needs the mission and the global file.
constexpr int FILES_NEEDED = 2;

// The camera's 3D view: 45 degrees high, from 0.1 to 200 units.
constexpr float FIELD_OF_VIEW = glm::pi<float>() / 4.0f;
constexpr float NEAR_PLANE = 0.1f;
constexpr float FAR_PLANE = 200.0f;

[[noreturn]] void helpExit(std::ostream &stream) {
    Apps::Common::ViewerUsage::print(stream);
    std::exit(EXIT_DONE);
}

// Everything the viewer holds. The destructor releases it in the one safe
// order: the input system, then the overlay text (its GL buffers need the
// context), then the environment with its window and camera, then SDL, and
// the catalogue with its containers last.
struct Session {
    std::unique_ptr<Data::Manager> catalogue;
    std::unique_ptr<Graphics::Environment> environment;
    std::unique_ptr<Graphics::Text2DBuffer> overlay;
    std::unique_ptr<Controls::System> controls;
    Data::Mission::IFF *mission = nullptr;
    Data::Mission::IFF *global = nullptr;
    // Owned by the environment and the window.
    Graphics::Window *window = nullptr;
    Graphics::Camera *camera = nullptr;

    ~Session() {
        controls.reset();
        overlay.reset();
        environment.reset();
        SDL_Quit();
        catalogue.reset();
    }
};

// The window is open, empty, while the mission files load. Returns attach's result.
int openWindow(Session &session, const Options &options) {
    std::unique_ptr<Graphics::Window> window(Graphics::Window::alloc(*session.environment));
    window->setWindowTitle(WINDOW_TITLE);
    window->setDimensions(glm::u32vec2(options.width, options.height));
    const int attached = window->attach();
    if(attached != Graphics::Window::DONE)
        return attached;
    // The environment owns the window from now on.
    session.window = window.release();
    const int centred = session.window->center();
    if(centred != Graphics::Window::DONE)
        std::cout << "The window had failed to center! " << centred << std::endl;
    return attached;
}

void setEntryPath(Data::Manager &catalogue, const std::string &id, int platform, const std::string &path) {
    Data::Manager::IFFEntry entry = catalogue.getIFFEntry(id);
    entry.loadPriority = 0;
    entry.paths[platform] = path;
    catalogue.setIFFEntry(id, entry);
}

void markForLoading(Data::Manager &catalogue, const std::string &id) {
    Data::Manager::IFFEntry entry = catalogue.getIFFEntry(id);
    entry.loadPriority = 0;
    catalogue.setIFFEntry(id, entry);
}

void printMapIds() {
    std::cout << "Printing all map IDs" << std::endl;
    for(const std::string *id : Data::Manager::map_iffs)
        std::cout << " " << *id << std::endl;
}

// Fills the catalogue, loads the mission and the global file, and finds
// their containers. GO_ON, or the viewer's exit status.
int loadMissions(Session &session, const Options &options) {
    session.catalogue = std::make_unique<Data::Manager>();
    Data::Manager &catalogue = *session.catalogue;
    catalogue.autoSetEntries(DATA_FOLDER);

    if(!options.globalPath.empty())
        setEntryPath(catalogue, Data::Manager::global, options.platform, options.globalPath);
    // A mission file given by path replaces whatever "--id" named.
    std::string missionId = options.missionId;
    if(!options.missionPath.empty()) {
        missionId = Options::CUSTOM_MISSION_ID;
        setEntryPath(catalogue, missionId, options.platform, options.missionPath);
    }

    if(!catalogue.hasIFFEntry(missionId)) {
        printMapIds();
        return EXIT_UNKNOWN_ID;
    }
    markForLoading(catalogue, missionId);
    catalogue.enablePlatform(options.platform);
    if(options.allPlatforms) {
        for(int platform = 0; platform < Data::Manager::PLATFORM_COUNT; platform++)
            catalogue.enablePlatform(platform);
    }

    const int count = catalogue.load(options.loadLevel);
    if(count < FILES_NEEDED) {
        std::cout << "The number IFF " << count << " is not enough." << std::endl;
        return EXIT_TOO_FEW_FILES;
    }
    // Both entries have load priority 0 and their platform is enabled, so the pass opened both.
    session.mission = catalogue.getIFFEntry(missionId).containers[options.platform];
    session.global = catalogue.getIFFEntry(Data::Manager::global).containers[options.platform];
    assert(session.mission != nullptr && session.global != nullptr);
    return GO_ON;
}

// The font resources that decoded; a font kept as raw bytes has no glyphs.
std::vector<Data::Mission::FontResource *> decodedFonts(Data::Mission::IFF &container) {
    std::vector<Data::Mission::FontResource *> fonts;
    for(Data::Mission::FontResource *font : Data::Mission::FontResource::getVector(container)) {
        if(font != nullptr)
            fonts.push_back(font);
    }
    return fonts;
}

// The mission's fonts, or the global file's when the mission has none.
void loadFonts(Session &session) {
    std::vector<Data::Mission::FontResource *> fonts = decodedFonts(*session.mission);
    if(fonts.empty()) {
        fonts = decodedFonts(*session.global);
        for(const Data::Mission::FontResource *font : fonts)
            std::cout << "Pointer " << static_cast<const void *>(font) << std::endl;
    }
    Graphics::Text2DBuffer::loadFonts(*session.environment, fonts);
    if(fonts.empty())
        std::cout << " general fonts had failed to load out of " << fonts.size() << std::endl;
}

// The terrain world of the mission's first map tile grid. A mission without
// one (a missing or unreadable file among them) shows an empty world.
void loadTerrain(Session &session) {
    const std::vector<Data::Mission::PTCResource *> grids = Data::Mission::PTCResource::getVector(*session.mission);
    if(grids.empty() || grids.front() == nullptr)
        return;
    session.environment->setMap(*grids.front(), Data::Mission::TilResource::getVector(*session.mission));
}

void setupScene(Session &session) {
    // Only the mission's own textures: terrain and models refer to them by id.
    session.environment->setupTextures(Data::Mission::BMPResource::getVector(*session.mission));
    loadFonts(session);
    loadTerrain(session);
}

// One camera over the whole window. The overlay's pen counts pixels from the
// top-left corner, x to the right and y downwards.
void setupCamera(Session &session, const Options &options) {
    session.overlay.reset(Graphics::Text2DBuffer::alloc(*session.environment));
    auto camera = std::make_unique<Graphics::Camera>();
    camera->attachText2DBuffer(*session.overlay);
    session.camera = camera.get();
    session.window->attachCamera(*camera.release());

    const float width = static_cast<float>(options.width);
    const float height = static_cast<float>(options.height);
    session.camera->setViewport(0, 0, options.width, options.height);
    session.camera->setProjection2D(glm::ortho(0.0f, width, -height, 0.0f));
    session.camera->setProjection3D(glm::perspective(FIELD_OF_VIEW, width / height, NEAR_PLANE, FAR_PLANE));
}

// The mouse set's bindings are fixed: the three buttons, then the wheel and
// the motion axes.
void bindCursor(Controls::CursorInputSet &cursor) {
    using Controls::CursorInputSet;
    const unsigned int buttons[] = {CursorInputSet::LEFT_BUTTON, CursorInputSet::MIDDLE_BUTTON, CursorInputSet::RIGHT_BUTTON};
    for(unsigned int index : buttons) {
        SDL_Event &bound = cursor.getInput(index)->getInternalData().eventTemplate;
        bound.type = SDL_MOUSEBUTTONDOWN;
        // SDL numbers the left, middle and right buttons 1, 2 and 3.
        bound.button.button = static_cast<Uint8>(index + 1);
    }
    const struct {
        unsigned int index;
        Uint32 type;
        int32_t axis;
    } axes[] = {
        {CursorInputSet::WHEEL_X, SDL_MOUSEWHEEL, 0},
        {CursorInputSet::WHEEL_Y, SDL_MOUSEWHEEL, 1},
        {CursorInputSet::MOTION_X, SDL_MOUSEMOTION, 0},
        {CursorInputSet::MOTION_Y, SDL_MOUSEMOTION, 1},
    };
    for(const auto &axis : axes) {
        Controls::InputInternalData &data = cursor.getInput(axis.index)->getInternalData();
        data.eventTemplate.type = axis.type;
        data.axis = axis.axis;
    }
}

// The input system with the keyboard set "Player 1" and the cursor set, its
// keys read from the key-binding file or asked for. False when there is no
// input system or the window was closed while the keys were asked for.
bool setupControls(Session &session) {
    Controls::System *system = Controls::System::getSingleton();
    if(system == nullptr)
        return false;
    session.controls.reset(system);
    system->addInputSet(std::make_unique<Controls::StandardInputSet>(KEYBOARD_SET_NAME));
    if(system->getCursorInputSet() == nullptr) {
        system->setCursorInputSet(std::make_unique<Controls::CursorInputSet>(CURSOR_SET_NAME));
        bindCursor(*system->getCursorInputSet());
    }
    return Apps::Common::KeyPrompts::setUpKeyBindings(*system, *session.environment, *session.overlay,
               Apps::Common::KeyPromptOptions::forMapViewer()) != Apps::Common::KeyPrompts::WINDOW_CLOSED;
}

int run(const Options &options) {
    Session session;
    Graphics::Environment::initSystem();
    session.environment.reset(Graphics::Environment::alloc(Graphics::Environment::IDENTIFIER));
    if(openWindow(session, options) != Graphics::Window::DONE)
        return EXIT_NO_WINDOW;

    const int loaded = loadMissions(session, options);
    if(loaded != GO_ON)
        return loaded;
    setupScene(session);
    setupCamera(session, options);
    const FrameLoop::Clock::time_point lastFrame = FrameLoop::Clock::now();

    if(setupControls(session))
        FrameLoop(*session.environment, *session.camera, *session.overlay, *session.controls).run(lastFrame);
    return EXIT_DONE;
}

// The first line of an exception's text.
std::string firstLine(const char *text) {
    const std::string whole = text;
    return whole.substr(0, whole.find('\n'));
}

}

int main(int argc, char **argv) {
    try {
        Options options;
        if(options.parse(std::vector<std::string>(argv + 1, argv + argc)) != Options::PARSED)
            helpExit(std::cout);
        return run(options);
    } catch(const std::exception &error) {
        std::cerr << "ZKMapViewer: stopped by an error: " << firstLine(error.what()) << std::endl;
    } catch(...) {
        // The model builder's exceptions have no common base.
        std::cerr << "ZKMapViewer: stopped by an unexpected error" << std::endl;
    }
    return EXIT_ERROR;
}
