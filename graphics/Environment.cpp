#include "graphics/Environment.h"

#include "data/mission/BMPResource.h"
#include "data/mission/ObjResource.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/ModelInstance.h"
#include "graphics/sdl2/gles2/Internal/FontSystem.h"
#include "graphics/sdl2/gles2/Text2DBuffer.h"
#include "graphics/sdl2/gles2/Window.h"
#include "utilities/ModelBuilder.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <array>
#include <cstring>
#include <memory>

namespace Graphics {

namespace {

using SDL2::GLES2::Internal::StaticModelDraw;
using SDL2::GLES2::Internal::Texture2D;

// The shine texture is the 128 × 128 block at (0, 124) of its source texture.
constexpr unsigned short SHINE_X = 0;
constexpr unsigned short SHINE_Y = 124;
constexpr unsigned short SHINE_SIZE = 128;
constexpr uint32_t SHINE_SOURCE_ID = 10;

// Models and terrain are built without export switches.
const std::vector<std::string> *const NO_ARGUMENTS = nullptr;

std::array<StaticModelDraw *, 3> renderersOf(EnvironmentInternalData &data) {
    return {&data.staticModelDraw, &data.morphModelDraw, &data.skeletalModelDraw};
}

// Models with joints are drawn by the skeletal renderer, else those with
// morph frames by the morph renderer, else by the static one.
StaticModelDraw &rendererFor(EnvironmentInternalData &data, const Utilities::ModelBuilder &builder) {
    if(!builder.getJoints().empty())
        return data.skeletalModelDraw;
    if(builder.getNumMorphFrames() != 0)
        return data.morphModelDraw;
    return data.staticModelDraw;
}

Utilities::Image2D toRGBA(const Utilities::Image2D &image) {
    return Utilities::Image2D(image, Utilities::PixelFormatColor_R8G8B8A8());
}

void uploadRGBA(Texture2D &texture, GLuint unit, const Utilities::Image2D &image) {
    texture.setFilters(unit);
    texture.setImage(unit, GL_RGBA, image.getWidth(), image.getHeight(), image.getDirectGridData());
}

// Reads a rectangle of the back buffer (GL counts rows from the bottom) into
// frame, whose rows run from the top.
void readViewport(const glm::i32vec4 &viewport, Utilities::Image2D &frame) {
    const int frameWidth = frame.getWidth();
    const int frameHeight = frame.getHeight();
    const int left = std::max(viewport.x, 0);
    const int bottom = std::max(viewport.y, 0);
    const int right = std::min(viewport.x + viewport.z, frameWidth);
    const int top = std::min(viewport.y + viewport.w, frameHeight);
    if(left >= right || bottom >= top)
        return;

    const int width = right - left;
    const int height = top - bottom;
    // One read of the whole rectangle; RGBA is the one format ES 2.0 always reads.
    std::vector<unsigned char> rectangle(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rectangle.data());
    unsigned char *pixels = frame.getDirectGridData();
    for(int row = 0; row < height; row++) {
        const unsigned char *source = rectangle.data() + static_cast<size_t>(row) * width * 4;
        const int y = bottom + row;
        unsigned char *destination = pixels + (static_cast<size_t>(frameHeight - 1 - y) * frameWidth + left) * 3;
        for(int x = 0; x < width; x++)
            std::memcpy(destination + x * 3, source + x * 4, 3);
    }
}

}

int Environment::initSystem() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

std::vector<std::string> Environment::getAvailableIdentifiers() {
    return {IDENTIFIER};
}

Environment *Environment::alloc(const std::string &identifier) {
    if(identifier != IDENTIFIER)
        return nullptr;
    return new Environment();
}

Environment::Environment() : internalData(new EnvironmentInternalData()) {}

Environment::~Environment() {
    delete fontSystem;
    for(auto &entry : internalData->textures)
        delete entry.second;
    internalData->textures.clear();
    delete internalData->world;
    internalData->world = nullptr;
    delete internalData;
    delete window;
}

std::string Environment::getEnvironmentIdentifier() const {
    return IDENTIFIER;
}

int Environment::setupTextures(const std::vector<Data::Mission::BMPResource *> &textures) {
    const Data::Mission::BMPResource *shineSource = nullptr;
    const Data::Mission::BMPResource *lastTexture = nullptr;
    int uploaded = 0;
    for(const Data::Mission::BMPResource *resource : textures) {
        // Records kept raw and textures without a colour image have nothing to upload.
        if(resource == nullptr || resource->getImage() == nullptr)
            continue;
        const Utilities::Image2D image = toRGBA(*resource->getImage());
        // A later texture of an id already filed is uploaded into the texture
        // of that id: meshes made before draw through it, so it must live on,
        // and they then show the later image, as meshes made now would.
        Texture2D *&slot = internalData->textures[resource->getResourceID()];
        if(slot == nullptr)
            slot = new Texture2D();
        uploadRGBA(*slot, 0, image);
        uploaded++;

        lastTexture = resource;
        if(resource->getResourceID() == SHINE_SOURCE_ID)
            shineSource = resource;
    }
    if(shineSource == nullptr)
        shineSource = lastTexture;
    if(shineSource == nullptr)
        return uploaded;

    Utilities::Image2D shine(SHINE_SIZE, SHINE_SIZE, Utilities::PixelFormatColor_R8G8B8A8(), Utilities::Buffer::NO_SWAP);
    if(shineSource->getImage()->subImage(SHINE_X, SHINE_Y, SHINE_SIZE, SHINE_SIZE, shine)) {
        uploadRGBA(internalData->shineTexture, 1, shine);
        internalData->hasShineTexture = true;
    }
    return uploaded;
}

int Environment::setModelTypes(const std::vector<Data::Mission::ObjResource *> &models) {
    EnvironmentInternalData &data = *internalData;
    for(StaticModelDraw *renderer : renderersOf(data)) {
        renderer->setupProgram();
        // Also before, or without, any texture upload: an uncreated shine
        // texture binds no texture, which adds nothing to shiny faces.
        renderer->setShineTexture(&data.shineTexture);
        renderer->setNumModelTypes(models.size());
    }
    int made = 0;
    for(std::size_t modelType = 0; modelType < models.size(); modelType++) {
        if(models[modelType] == nullptr)
            continue;
        const std::unique_ptr<Utilities::ModelBuilder> builder(models[modelType]->createModel(NO_ARGUMENTS));
        if(builder == nullptr)
            continue;
        StaticModelDraw &renderer = rendererFor(data, *builder);
        if(renderer.inputModel(builder.get(), static_cast<int>(modelType), data.textures) == StaticModelDraw::DONE)
            made++;
    }
    return made;
}

int Environment::setMap(const Data::Mission::PTCResource &grid, const std::vector<Data::Mission::TilResource *> &sections) {
    delete internalData->world;
    internalData->world = new SDL2::GLES2::Internal::World();
    internalData->world->setupProgram();
    const int made = internalData->world->setSections(sections, internalData->textures);
    internalData->world->placeSections(grid);
    return made;
}

std::size_t Environment::getTilAmount() const {
    return internalData->world == nullptr ? 0 : internalData->world->getMeshDraws().size();
}

int Environment::setTilBlink(int index, float seconds) {
    if(internalData->world == nullptr)
        return BLINK_NO_WORLD;
    if(index < 0 || !internalData->world->setBlinkPeriod(static_cast<std::size_t>(index), seconds))
        return BLINK_INDEX_OUT_OF_RANGE;
    return BLINK_SET;
}

void Environment::drawCamera(const Camera &camera) const {
    const glm::i32vec4 &viewport = camera.getViewport();
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);

    if(internalData->world != nullptr)
        internalData->world->draw(camera);
    internalData->staticModelDraw.draw(camera);
    internalData->morphModelDraw.draw(camera);
    internalData->skeletalModelDraw.draw(camera);

    SDL2::GLES2::Text2DBuffer::draw(camera);
}

void Environment::drawCameras(Utilities::Image2D *capture) const {
    auto *sdlWindow = static_cast<SDL2::GLES2::Window *>(window);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The list is read again for every index: a camera's pass may not change
    // it, but nothing here relies on that.
    for(std::size_t index = 0; index < window->getCameras().size(); index++) {
        const Camera *camera = window->getCameras().at(index);
        if(camera != nullptr) {
            drawCamera(*camera);
            if(capture != nullptr)
                readViewport(camera->getViewport(), *capture);
        }
        SDL_GL_SwapWindow(sdlWindow->getSDLWindow());
    }
}

void Environment::drawFrame() const {
    if(window == nullptr)
        return;
    drawCameras(nullptr);
}

Utilities::Image2D Environment::drawAndReadFrame() const {
    const glm::u32vec2 size = window == nullptr ? glm::u32vec2(0, 0) : window->getDimensions();
    Utilities::Image2D frame(static_cast<unsigned short>(size.x), static_cast<unsigned short>(size.y),
        Utilities::PixelFormatColor_R8G8B8(), Utilities::Buffer::NO_SWAP);
    if(window != nullptr)
        drawCameras(&frame);
    return frame;
}

void Environment::advanceTime(float seconds) {
    internalData->morphModelDraw.advanceTime(seconds);
    internalData->skeletalModelDraw.advanceTime(seconds);
    if(internalData->world != nullptr)
        internalData->world->advanceTime(seconds);
}

// The morph renderer when it has a mesh of the type, else the skeletal one
// when it has, else the static one; the chosen one tests the type's range.
int Environment::attachInstanceObj(int modelType, ModelInstance &instance) {
    EnvironmentInternalData &data = *internalData;
    const auto type = static_cast<uint32_t>(modelType);
    StaticModelDraw *renderer = &data.staticModelDraw;
    if(data.morphModelDraw.hasModel(type))
        renderer = &data.morphModelDraw;
    else if(data.skeletalModelDraw.hasModel(type))
        renderer = &data.skeletalModelDraw;
    if(renderer->attachInstance(type, instance) != StaticModelDraw::DONE)
        return ATTACH_TYPE_OUT_OF_RANGE;
    return 1;
}

}
