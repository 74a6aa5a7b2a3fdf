#ifndef TESTS_SUPPORT_VIEWER_OVERLAYS_H
#define TESTS_SUPPORT_VIEWER_OVERLAYS_H

#include "tests/support/viewer/OverlayLine.h"

namespace Support {

// The lines of the map viewer's overlay, in the order a frame prints them.
struct MapViewerOverlay {
    static const OverlayLine POSITION;
    static const OverlayLine ROTATION;
    static const OverlayLine SECTION;
    // The three lines take the top rows, down to this one.
    static constexpr unsigned BOTTOM = 60;
    // The key prompts' line naming the input asked for.
    static const OverlayLine PROMPT;
};

// The lines of the model viewer's overlay: the index of the model on
// screen, and below it the export line, shown when there is an export folder.
struct ModelViewerOverlay {
    static const OverlayLine INDEX;
    static const OverlayLine EXPORT;
    // What the window shows instead, for a mission without models.
    static const OverlayLine NOTICE;
};

}

#endif // TESTS_SUPPORT_VIEWER_OVERLAYS_H
