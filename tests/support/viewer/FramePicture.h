#ifndef TESTS_SUPPORT_FRAME_PICTURE_H
#define TESTS_SUPPORT_FRAME_PICTURE_H

#include "tests/support/viewer/ScreenImage.h"

namespace Utilities {
class Image2D;
}

namespace Support {

// A frame read back from the environment as the viewer tests compare
// pictures, the same way as a screenshot or a capture of the window.
class FramePicture {
public:
    // Top row first, each channel rounded to a byte.
    static ScreenImage of(const Utilities::Image2D &frame);
};

}

#endif // TESTS_SUPPORT_FRAME_PICTURE_H
