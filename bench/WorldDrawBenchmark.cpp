// One frame of a map of 16 × 16 terrain sections at 640 × 480, drawn by
// Environment::drawFrame against the same vertex buffers drawn with the same
// program by bare GL calls: per mesh one matrix upload, one buffer bind with
// its attribute pointers and one draw call. Needs a display:
//   SDL_VIDEODRIVER=x11 xvfb-run -a build-release/bench/world_draw_benchmark
#include "data/mission/PTCResource.h"
#include "data/mission/TagID.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/sdl2/gles2/Window.h"

#include "tests/support/mission/ByteWriter.h"
#include "tests/support/mission/SectionFixture.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Data::Mission::PTCResource;
using Data::Mission::TilResource;
using Graphics::SDL2::GLES2::Internal::World;
using Utilities::Buffer;

constexpr unsigned MAP_SIDE = 16;
constexpr unsigned WIDTH = 640;
constexpr unsigned HEIGHT = 480;

Data::Mission::Resource::ParseSettings littleEndian() {
    Data::Mission::Resource::ParseSettings settings;
    settings.endian = Buffer::LITTLE;
    return settings;
}

// A section of low hills, different for every index, covered by one quad per cell.
std::unique_ptr<TilResource> makeSection(unsigned index) {
    Support::SectionFixture fixture = Support::flatSection();
    for(int y = 0; y < 17; y++) {
        for(int x = 0; x < 17; x++)
            fixture.heights[y][x][0] = static_cast<int8_t>(((x + index) * (y + 3 * index)) % 32 - 16);
    }
    const Support::Bytes payload = fixture.payload(Buffer::LITTLE);
    auto section = std::make_unique<TilResource>();
    section->setIndexWithinTag(static_cast<int32_t>(index));
    Buffer data(payload.data(), payload.size());
    section->setMemory(nullptr, &data);
    section->parse(littleEndian());
    return section;
}

// Every cell selects a section of its own.
std::unique_ptr<PTCResource> makeGrid(const std::vector<TilResource *> &sections) {
    Support::ByteWriter payload(Buffer::LITTLE);
    payload.u32(0).u32(0).u32(MAP_SIDE).u32(MAP_SIDE).zeros(20);
    for(unsigned cell = 0; cell < MAP_SIDE * MAP_SIDE; cell++)
        payload.u32((cell + 1) << 2);
    const Support::Bytes chunk = Support::ByteWriter(Buffer::LITTLE).chunk(Data::Mission::tagID("GRDB"), payload.take()).take();
    auto grid = std::make_unique<PTCResource>();
    Buffer data(chunk.data(), chunk.size());
    grid->setMemory(nullptr, &data);
    grid->parse(littleEndian());
    grid->setSections(sections);
    return grid;
}

// The window, the environment with its world and one camera over the whole map.
struct Scene {
    std::unique_ptr<Graphics::Environment> environment;
    std::vector<std::unique_ptr<TilResource>> sections;
    std::unique_ptr<PTCResource> grid;
    Graphics::Camera *camera = nullptr;
    bool ready = false;
};

Scene &scene() {
    static Scene built;
    if(built.environment != nullptr)
        return built;
    if(SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return built;
    built.environment = std::make_unique<Graphics::Environment>();
    auto *window = new Graphics::SDL2::GLES2::Window(*built.environment);
    window->setDimensions(glm::u32vec2(WIDTH, HEIGHT));
    std::ostringstream quiet;
    std::streambuf *original = std::cout.rdbuf(quiet.rdbuf());
    const int attached = window->attach();
    if(attached != Graphics::Window::DONE) {
        std::cout.rdbuf(original);
        delete window;
        return built;
    }

    // Texture slot 0 of every section is texture resource 1.
    auto *texture = new Graphics::SDL2::GLES2::Internal::Texture2D();
    const std::array<uint8_t, 16> pixels = {200, 150, 100, 0, 90, 160, 60, 0, 120, 110, 70, 0, 180, 170, 160, 0};
    texture->setFilters(0);
    texture->setImage(0, GL_RGBA, 2, 2, pixels.data());
    built.environment->getInternalData().textures[1] = texture;

    std::vector<TilResource *> list;
    for(unsigned index = 0; index < MAP_SIDE * MAP_SIDE; index++) {
        built.sections.push_back(makeSection(index));
        list.push_back(built.sections.back().get());
    }
    built.grid = makeGrid(list);
    built.environment->setMap(*built.grid, list);
    std::cout.rdbuf(original);

    built.camera = new Graphics::Camera();
    built.camera->setViewport(0, 0, WIDTH, HEIGHT);
    built.camera->setProjection3D(glm::perspective(glm::radians(60.0f), float(WIDTH) / HEIGHT, 1.0f, 1000.0f));
    built.camera->setView3D(glm::lookAt(glm::vec3(0.0f, 170.0f, -190.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    window->attachCamera(*built.camera);
    built.ready = true;
    return built;
}

// The world's meshes drawn with its program by plain GL calls, in the frame
// drawFrame makes: clear, the same state, the same draws, the swap.
class BareWorldDraw {
public:
    explicit BareWorldDraw(const Scene &scene) : camera(*scene.camera) {
        const World &world = *scene.environment->getInternalData().world;
        program = world.getProgram().getID();
        transformUniform = glGetUniformLocation(program, "Transform");
        textureUniform = glGetUniformLocation(program, "Texture");
        texture = scene.environment->getInternalData().textures.at(1)->getID();
        window = static_cast<Graphics::SDL2::GLES2::Window *>(scene.environment->getWindow())->getSDLWindow();
        for(const World::MeshDraw &meshDraw : world.getMeshDraws()) {
            if(meshDraw.mesh == nullptr)
                continue;
            attributes = meshDraw.mesh->getAttributes().getAttributes();
            const auto &command = meshDraw.mesh->getDrawCommands().front();
            for(const glm::i32vec2 &position : meshDraw.positions)
                draws.push_back({meshDraw.mesh->getBuffer(), command.first, command.count, position});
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
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(textureUniform, 0);
        for(const auto &attribute : attributes)
            glEnableVertexAttribArray(attribute.location);
        for(const Draw &draw : draws) {
            const glm::vec3 offset(16.0f * draw.position.x, 0.0f, 16.0f * draw.position.y);
            const glm::mat4 transform = glm::translate(camera.getProjectionView3D(), offset);
            glUniformMatrix4fv(transformUniform, 1, GL_FALSE, glm::value_ptr(transform));
            glBindBuffer(GL_ARRAY_BUFFER, draw.buffer);
            for(const auto &attribute : attributes)
                glVertexAttribPointer(
                    attribute.location, attribute.size, attribute.type, attribute.normalized, attribute.stride, attribute.offset);
            glDrawArrays(GL_TRIANGLES, draw.first, draw.count);
        }
        for(const auto &attribute : attributes)
            glDisableVertexAttribArray(attribute.location);
        SDL_GL_SwapWindow(window);
    }

    std::size_t drawCount() const { return draws.size(); }

private:
    struct Draw {
        GLuint buffer;
        GLint first;
        GLsizei count;
        glm::i32vec2 position;
    };

    const Graphics::Camera &camera;
    GLuint program = 0;
    GLint transformUniform = -1;
    GLint textureUniform = -1;
    GLuint texture = 0;
    SDL_Window *window = nullptr;
    std::vector<Graphics::SDL2::GLES2::Internal::VertexAttributeArray::AttributeType> attributes;
    std::vector<Draw> draws;
};

// glFinish after each frame, so that the time covers the drawing itself and
// not only the queuing of the calls.
void BM_BareGL(benchmark::State &state) {
    Scene &built = scene();
    if(!built.ready) {
        state.SkipWithError("no window: run under xvfb-run with SDL_VIDEODRIVER=x11");
        return;
    }
    const BareWorldDraw bare(built);
    for(auto _ : state) {
        bare.drawFrame();
        glFinish();
    }
    state.counters["draws"] = static_cast<double>(bare.drawCount());
}

void BM_EnvironmentDrawFrame(benchmark::State &state) {
    Scene &built = scene();
    if(!built.ready) {
        state.SkipWithError("no window: run under xvfb-run with SDL_VIDEODRIVER=x11");
        return;
    }
    // The share of the frame the terrain covers, which shows the map is in view.
    const Utilities::Image2D frame = built.environment->drawAndReadFrame();
    std::size_t lit = 0;
    for(unsigned short y = 0; y < frame.getHeight(); y++) {
        for(unsigned short x = 0; x < frame.getWidth(); x++) {
            const auto colour = frame.readPixel(x, y);
            lit += colour.red + colour.green + colour.blue > 0.0f ? 1 : 0;
        }
    }
    for(auto _ : state) {
        built.environment->drawFrame();
        glFinish();
    }
    state.counters["sections"] = static_cast<double>(built.environment->getTilAmount());
    state.counters["covered"] = static_cast<double>(lit) / (static_cast<double>(WIDTH) * HEIGHT);
}

// Times on a shared machine vary from run to run: the ratio is taken between
// the medians of five repetitions.
BENCHMARK(BM_BareGL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EnvironmentDrawFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override {
        for(const Run &run : runs) {
            if(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}

int main(int argc, char **argv) {
    // Keep freed memory in the process: the GL driver allocates and frees
    // large blocks while drawing, and whether glibc maps fresh pages for them
    // each time depends on what was freed before, which would decide the
    // comparison rather than the drawing.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto bare = reporter.times.find("BM_BareGL");
    auto environment = reporter.times.find("BM_EnvironmentDrawFrame");
    if(bare != reporter.times.end() && environment != reporter.times.end())
        std::cout << "Environment::drawFrame / bare GL = " << environment->second / bare->second << " (target at most 1.3)"
                  << std::endl;
    benchmark::Shutdown();
    // The environment releases its GL objects while its window's context lives.
    scene().environment.reset();
    SDL_Quit();
    return 0;
}
