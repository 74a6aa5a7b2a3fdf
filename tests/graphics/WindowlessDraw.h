/*
 * Renders an environment's world and model draws with a temporary camera into the current GL
 * context, then reads the pixels back as an R8G8B8 image with the top row first. The camera lives
 * on the stack for the call only and is never attached to a window.
 */
#ifndef TESTS_GRAPHICS_WINDOWLESS_DRAW_H
#define TESTS_GRAPHICS_WINDOWLESS_DRAW_H

#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/EnvironmentInternalData.h"
#include "utilities/Image2D.h"
#include "utilities/PixelFormatColor_R8G8B8.h"

#include <GLES2/gl2.h>
#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstring>
#include <vector>

namespace Support {

// Draws the world and models of an environment that has no window of its
// own into the current context's window, as drawFrame draws one camera over
// a size × size viewport, and returns the frame as drawAndReadFrame does.
inline Utilities::Image2D drawWithoutWindow(const Graphics::Environment &scene, int size,
    const glm::mat4 &projection = glm::mat4(1.0f), const glm::mat4 &view = glm::mat4(1.0f)) {
    Graphics::Camera camera;
    camera.setViewport(0, 0, size, size);
    camera.setProjection3D(projection);
    camera.setView3D(view);
    glViewport(0, 0, size, size);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // The alpha factors ONE and ZERO store each fragment's own alpha instead of blending it.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    const Graphics::EnvironmentInternalData &data = scene.getInternalData();
    // An environment without a world still draws its models.
    if(data.world != nullptr)
        data.world->draw(camera);
    data.staticModelDraw.draw(camera);
    data.morphModelDraw.draw(camera);
    data.skeletalModelDraw.draw(camera);

    std::vector<unsigned char> rows(static_cast<std::size_t>(size) * size * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL returns rows bottom first, four bytes a pixel.
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const auto side = static_cast<unsigned short>(size);
    Utilities::Image2D frame(side, side, Utilities::PixelFormatColor_R8G8B8(), Utilities::Buffer::NO_SWAP);
    unsigned char *pixels = frame.getDirectGridData();
    // Flips rows and drops alpha: with size 4, GL row 0 goes to image row 3, and only the first
    // three bytes of each pixel are copied.
    for(std::size_t y = 0; y < side; y++) {
        for(std::size_t x = 0; x < side; x++)
            std::memcpy(pixels + ((side - 1 - y) * side + x) * 3, rows.data() + (y * side + x) * 4, 3);
    }
    return frame;
}

}

#endif // TESTS_GRAPHICS_WINDOWLESS_DRAW_H
