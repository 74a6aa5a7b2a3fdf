// The frames a second ZKMapViewer could draw on the generated data folder's
// default mission at 640 × 480, against the same map drawn by bare GL calls
// in the viewer's first view: per copy of a section one matrix upload, one
// buffer bind with its attribute pointers and one draw call per texture,
// then the swap. The viewer is run unchanged on a display of its own; a
// preloaded library counts its buffer swaps and the time it pauses between
// them. The viewer holds each frame to 17 ms, so its rate is taken from the
// time its frames take without the pauses: the ratio measures the viewer's
// own cost, not its pace. When no pause is seen (a viewer that no longer
// paces itself, or a counter that missed its sleeps) the drawn rate is the
// paced one, and the benchmark says so. Each side runs three times,
// alternating; the ratio is taken between the medians.
//   build-release/bench/map_viewer_benchmark
#include "data/mission/BMPResource.h"
#include "data/mission/IFF.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/sdl2/gles2/Window.h"

#include "tests/support/viewer/KeyBindings.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/viewer/SwapReport.h"
#include "tests/support/viewer/ViewerDriver.h"
#include "tests/support/viewer/ViewerWorkFolder.h"
#include "tests/support/viewer/VirtualDisplay.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Graphics::SDL2::GLES2::Internal::Mesh;
using Graphics::SDL2::GLES2::Internal::World;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned WIDTH = 640;
constexpr unsigned HEIGHT = 480;
constexpr auto RUN_TIME = 3s;
constexpr int ROUNDS = 3;
const std::string MISSION_FILE = "Data/Platform/Windows/missions/ConFt";

// The viewer's camera before the first key: at (16, 0, 16) turned 45
// degrees down, ten units back.
glm::mat4 viewerView() {
    glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -10.0f));
    view = glm::rotate(view, glm::pi<float>() / 4.0f, glm::vec3(1.0f, 0.0f, 0.0f));
    return glm::translate(view, glm::vec3(16.0f, 0.0f, 16.0f));
}

// What the swap counter saw of the viewer in RUN_TIME; no frames when it did not run.
Support::SwapReport viewerFrames(const Support::VirtualDisplay &display, const Support::ScratchFolder &work) {
    const std::string report = work.file("swaps.txt");
    std::remove(report.c_str());
    Support::ViewerDriver::Options options(ZK_MAP_VIEWER, {}, work.path());
    // In a sanitizer build the counter comes before the sanitizer runtime, which then has to be told that is fine.
    options.environment = {
        {"LD_PRELOAD", ZK_SWAP_COUNTER}, {"ZK_SWAP_REPORT", report}, {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}};
    options.timeout = RUN_TIME + 30s;
    Support::ViewerDriver viewer(display, options);
    if(!viewer.start() || !viewer.waitForWindow("Zarnock Map Viewer", 20s))
        return {};
    std::this_thread::sleep_for(RUN_TIME);
    if(!viewer.terminate() || !viewer.wait().exitedWith(0))
        return {};
    return Support::readSwapReport(report).value_or(Support::SwapReport());
}

// One round's line for the viewer: the drawn rate, or the paced one named as such.
std::string describeRates(const Support::SwapReport &viewer) {
    std::ostringstream text;
    if(viewer.pausesSeen())
        text << viewer.drawnRate() << " frames/s drawn (" << viewer.pacedRate() << " paced)";
    else
        text << viewer.pacedRate() << " frames/s paced; no pause seen, so the drawn rate is not known apart from it";
    return text.str();
}

// The mission loaded into an environment with the viewer's window size and camera.
struct Scene {
    Data::Mission::IFF mission;
    std::unique_ptr<Graphics::Environment> environment;
    Graphics::Camera *camera = nullptr;
    SDL_Window *window = nullptr;
    bool ready = false;

    explicit Scene(const std::string &missionPath) {
        if(SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        std::ostringstream quiet;
        std::streambuf *original = std::cout.rdbuf(quiet.rdbuf());
        mission.open(missionPath.c_str());
        environment = std::make_unique<Graphics::Environment>();
        auto *sdlWindow = new Graphics::SDL2::GLES2::Window(*environment);
        sdlWindow->setDimensions(glm::u32vec2(WIDTH, HEIGHT));
        const int attached = sdlWindow->attach();
        if(attached != Graphics::Window::DONE) {
            std::cout.rdbuf(original);
            delete sdlWindow;
            return;
        }
        window = sdlWindow->getSDLWindow();
        environment->setupTextures(Data::Mission::BMPResource::getVector(mission));
        const auto grids = Data::Mission::PTCResource::getVector(mission);
        if(!grids.empty() && grids.front() != nullptr)
            environment->setMap(*grids.front(), Data::Mission::TilResource::getVector(mission));
        std::cout.rdbuf(original);

        camera = new Graphics::Camera();
        camera->setViewport(0, 0, WIDTH, HEIGHT);
        camera->setProjection3D(glm::perspective(glm::pi<float>() / 4.0f, float(WIDTH) / HEIGHT, 0.1f, 200.0f));
        camera->setView3D(viewerView());
        sdlWindow->attachCamera(*camera);
        ready = environment->getTilAmount() > 0;
    }

    ~Scene() {
        environment.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The world's meshes drawn with its program by plain GL calls, in the frame
// the viewer's drawFrame makes: clear, the same state, the same draws, the swap.
class BareWorldDraw {
public:
    explicit BareWorldDraw(const Scene &scene) : camera(*scene.camera), window(scene.window) {
        const World &world = *scene.environment->getInternalData().world;
        program = world.getProgram().getID();
        transformUniform = glGetUniformLocation(program, "Transform");
        textureUniform = glGetUniformLocation(program, "Texture");
        for(const World::MeshDraw &meshDraw : world.getMeshDraws()) {
            if(meshDraw.mesh == nullptr)
                continue;
            attributes = meshDraw.mesh->getAttributes().getAttributes();
            for(const glm::i32vec2 &position : meshDraw.positions)
                draws.push_back({meshDraw.mesh.get(), position});
        }
    }

    void drawFrame() const {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const glm::i32vec4 &viewport = camera.getViewport();
        glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(textureUniform, 0);
        for(const auto &attribute : attributes)
            glEnableVertexAttribArray(attribute.location);
        for(const Draw &draw : draws)
            drawCopy(draw);
        for(const auto &attribute : attributes)
            glDisableVertexAttribArray(attribute.location);
        SDL_GL_SwapWindow(window);
    }

private:
    struct Draw {
        const Mesh *mesh;
        glm::i32vec2 position;
    };

    void drawCopy(const Draw &draw) const {
        const glm::vec3 offset(16.0f * draw.position.x, 0.0f, 16.0f * draw.position.y);
        const glm::mat4 transform = glm::translate(camera.getProjectionView3D(), offset);
        glUniformMatrix4fv(transformUniform, 1, GL_FALSE, glm::value_ptr(transform));
        glBindBuffer(GL_ARRAY_BUFFER, draw.mesh->getBuffer());
        for(const auto &attribute : attributes)
            glVertexAttribPointer(
                attribute.location, attribute.size, attribute.type, attribute.normalized, attribute.stride, attribute.offset);
        for(const Mesh::DrawCommand &command : draw.mesh->getDrawCommands()) {
            if(command.texture != nullptr)
                glBindTexture(GL_TEXTURE_2D, command.texture->getID());
            glDrawArrays(GL_TRIANGLES, command.first, command.count);
        }
    }

    const Graphics::Camera &camera;
    SDL_Window *window;
    GLuint program = 0;
    GLint transformUniform = -1;
    GLint textureUniform = -1;
    std::vector<Graphics::SDL2::GLES2::Internal::VertexAttributeArray::AttributeType> attributes;
    std::vector<Draw> draws;
};

double bareFramesPerSecond(const BareWorldDraw &bare) {
    unsigned long frames = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    while(now - start < RUN_TIME) {
        bare.drawFrame();
        frames++;
        now = Clock::now();
    }
    return frames / std::chrono::duration<double>(now - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main() {
    // Every input bound, so that the viewer goes straight to its frame loop.
    Support::ScratchFolder work;
    const std::string failure = Support::ViewerWorkFolder::fill(work, Support::KeyBindings::fileText());
    if(!failure.empty()) {
        std::cerr << "Cannot run the viewer: " << failure << std::endl;
        return 1;
    }
    Support::VirtualDisplay display;
    if(display.start() != Support::VirtualDisplay::STARTED) {
        std::cerr << "Cannot start Xvfb" << std::endl;
        return 1;
    }
    setenv("DISPLAY", display.getName().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);

    const Scene scene(work.file(MISSION_FILE));
    if(!scene.ready) {
        std::cerr << "Cannot draw the generated map" << std::endl;
        return 1;
    }
    const BareWorldDraw bare(scene);
    std::vector<double> viewerRates, bareRates;
    bool pausesSeen = true;
    for(int round = 0; round < ROUNDS; round++) {
        const Support::SwapReport viewer = viewerFrames(display, work);
        pausesSeen = pausesSeen && viewer.pausesSeen();
        viewerRates.push_back(viewer.drawnRate());
        bareRates.push_back(bareFramesPerSecond(bare));
        std::cout << "round " << round + 1 << ": ZKMapViewer " << describeRates(viewer) << ", bare GL " << bareRates.back()
                  << " frames/s" << std::endl;
    }
    const double viewerRate = median(viewerRates);
    const double bareRate = median(bareRates);
    if(viewerRate <= 0.0) {
        std::cerr << "The viewer did not run" << std::endl;
        return 1;
    }
    std::cout << "ZKMapViewer median: " << viewerRate << " frames/s "
              << (pausesSeen ? "drawn" : "paced (in some round no pause was seen; the ratio then compares the pace)")
              << std::endl;
    std::cout << "bare GL median: " << bareRate << " frames/s" << std::endl;
    std::cout << "bare GL / ZKMapViewer frame rate: " << bareRate / viewerRate << std::endl;
    return 0;
}
