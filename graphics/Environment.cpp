#include "graphics/Environment.h"

#include "data/mission/BMPResource.h"
#include "graphics/Camera.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/sdl2/gles2/Internal/FontSystem.h"
#include "graphics/sdl2/gles2/Text2DBuffer.h"
#include "graphics/sdl2/gles2/Window.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstring>

namespace Graphics {

namespace {

using SDL2::GLES2::Internal::Texture2D;

// The shine texture is the 128 × 128 block at (0, 124) of its source texture.
constexpr unsigned short SHINE_X = 0;
constexpr unsigned short SHINE_Y = 124;
constexpr unsigned short SHINE_SIZE = 128;
constexpr uint32_t SHINE_SOURCE_ID = 10;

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
    if (left >= right || bottom >= top)
        return;

    const int width = right - left;
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    unsigned char *pixels = frame.getDirectGridData();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int y = bottom; y < top; y++) {
        glReadPixels(left, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        unsigned char *destination = pixels + (static_cast<size_t>(frameHeight - 1 - y) * frameWidth + left) * 3;
        for (int x = 0; x < width; x++)
            std::memcpy(destination + x * 3, row.data() + x * 4, 3);
    }
}

}

int Environment::initSystem() { return SDL_InitSubSystem(SDL_INIT_VIDEO); }

std::vector<std::string> Environment::getAvailableIdentifiers() { return {IDENTIFIER}; }

Environment *Environment::alloc(const std::string &identifier) {
    if (identifier != IDENTIFIER)
        return nullptr;
    return new Environment();
}

Environment::Environment() : internalData(new EnvironmentInternalData()) {}

Environment::~Environment() {
    delete fontSystem;
    for (auto &entry : internalData->textures)
        delete entry.second;
    internalData->textures.clear();
    delete internalData->world;
    internalData->world = nullptr;
    delete internalData;
    delete window;
}

std::string Environment::getEnvironmentIdentifier() const { return IDENTIFIER; }

int Environment::setupTextures(const std::vector<Data::Mission::BMPResource *> &textures) {
    const Data::Mission::BMPResource *shineSource = nullptr;
    const Data::Mission::BMPResource *lastTexture = nullptr;
    int uploaded = 0;
    for (const Data::Mission::BMPResource *resource : textures) {
        // Records kept raw and textures without a colour image have nothing to upload.
        if (resource == nullptr || resource->getImage() == nullptr)
            continue;
        auto *texture = new Texture2D();
        uploadRGBA(*texture, 0, toRGBA(*resource->getImage()));
        Texture2D *&slot = internalData->textures[resource->getResourceID()];
        delete slot;
        slot = texture;
        uploaded++;

        lastTexture = resource;
        if (resource->getResourceID() == SHINE_SOURCE_ID)
            shineSource = resource;
    }
    if (shineSource == nullptr)
        shineSource = lastTexture;
    if (shineSource == nullptr)
        return uploaded;

    Utilities::Image2D shine(SHINE_SIZE, SHINE_SIZE, Utilities::PixelFormatColor_R8G8B8A8(), Utilities::Buffer::NO_SWAP);
    if (shineSource->getImage()->subImage(SHINE_X, SHINE_Y, SHINE_SIZE, SHINE_SIZE, shine)) {
        uploadRGBA(internalData->shineTexture, 1, shine);
        internalData->hasShineTexture = true;
    }
    return uploaded;
}

// FIXME: the model renderers are being built.
int Environment::setModelTypes(const std::vector<Data::Mission::ObjResource *> &) { return 0; }

// FIXME: the terrain world is being built.
int Environment::setMap(const Data::Mission::PTCResource &, const std::vector<Data::Mission::TilResource *> &) {
    return 0;
}

std::size_t Environment::getTilAmount() const { return 0; }

int Environment::setTilBlink(int, float) { return internalData->world == nullptr ? BLINK_NO_WORLD : BLINK_INDEX_OUT_OF_RANGE; }

void Environment::drawCamera(const Camera &camera) const {
    const glm::i32vec4 &viewport = camera.getViewport();
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);

    if (internalData->world != nullptr)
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
    for (std::size_t index = 0; index < window->getCameras().size(); index++) {
        const Camera *camera = window->getCameras().at(index);
        if (camera != nullptr) {
            drawCamera(*camera);
            if (capture != nullptr)
                readViewport(camera->getViewport(), *capture);
        }
        SDL_GL_SwapWindow(sdlWindow->getSDLWindow());
    }
}

void Environment::drawFrame() const {
    if (window == nullptr)
        return;
    drawCameras(nullptr);
}

Utilities::Image2D Environment::drawAndReadFrame() const {
    const glm::u32vec2 size = window == nullptr ? glm::u32vec2(0, 0) : window->getDimensions();
    Utilities::Image2D frame(static_cast<unsigned short>(size.x), static_cast<unsigned short>(size.y),
                             Utilities::PixelFormatColor_R8G8B8(), Utilities::Buffer::NO_SWAP);
    if (window != nullptr)
        drawCameras(&frame);
    return frame;
}

void Environment::advanceTime(float seconds) {
    internalData->morphModelDraw.advanceTime(seconds);
    internalData->skeletalModelDraw.advanceTime(seconds);
    if (internalData->world != nullptr)
        internalData->world->advanceTime(seconds);
}

// FIXME: the instance registry is being built.
int Environment::attachInstanceObj(int, ModelInstance &) { return ATTACH_TYPE_OUT_OF_RANGE; }

}
