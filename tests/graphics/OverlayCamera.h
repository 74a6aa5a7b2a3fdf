#ifndef TESTS_GRAPHICS_OVERLAY_CAMERA_H
#define TESTS_GRAPHICS_OVERLAY_CAMERA_H

#include "graphics/Camera.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"
#include "utilities/Image2D.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <cstdint>

namespace Support {

// A camera over a whole window with the viewers' overlay projection (pen
// positions in pixels from the top-left corner), listing one text buffer.
// The window owns it while it lives; it is removed, and so deleted, with this object.
class OverlayCamera {
public:
    OverlayCamera(Graphics::Window &window, Graphics::Text2DBuffer &buffer) : window(window), camera(new Graphics::Camera()) {
        const glm::u32vec2 size = window.getDimensions();
        camera->setViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
        camera->setProjection2D(glm::ortho(0.0f, static_cast<float>(size.x), -static_cast<float>(size.y), 0.0f));
        camera->attachText2DBuffer(buffer);
        window.attachCamera(*camera);
    }
    ~OverlayCamera() { window.removeCamera(camera); }
    OverlayCamera(const OverlayCamera &) = delete;
    OverlayCamera &operator=(const OverlayCamera &) = delete;

private:
    Graphics::Window &window;
    Graphics::Camera *camera;
};

using Rgb = std::array<int, 3>;

// The pixel of a frame read back by the environment (top row first) as bytes.
inline Rgb pixelAt(const Utilities::Image2D &frame, unsigned short x, unsigned short y) {
    const auto colour = frame.readPixel(x, y);
    const auto toByte = [](float channel) { return static_cast<int>(std::lround(channel * 255.0f)); };
    return {toByte(colour.red), toByte(colour.green), toByte(colour.blue)};
}

inline bool near(const Rgb &found, const Rgb &expected, int tolerance = 3) {
    for(std::size_t channel = 0; channel < 3; channel++) {
        if(std::abs(found[channel] - expected[channel]) > tolerance)
            return false;
    }
    return true;
}

}

#endif // TESTS_GRAPHICS_OVERLAY_CAMERA_H
