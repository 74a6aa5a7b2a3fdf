/*
 * Defines the overlay lines declared in ViewerOverlays.h, each built from a number, four floats
 * and a pair of floats.
 */
#include "ViewerOverlays.h"

namespace Support {

const OverlayLine MapViewerOverlay::POSITION(5, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f});
const OverlayLine MapViewerOverlay::ROTATION(4, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 20.0f});
const OverlayLine MapViewerOverlay::SECTION(2, {0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 40.0f});
const OverlayLine MapViewerOverlay::PROMPT(0, {1.0f, 0.25f, 0.25f, 1.0f}, {0.0f, 20.0f});

const OverlayLine ModelViewerOverlay::INDEX(2, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f});
const OverlayLine ModelViewerOverlay::EXPORT(2, {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 16.0f});
// NOTICE has the same last pair as INDEX, {0, 0}, because the window shows it in place of the
// other lines.
const OverlayLine ModelViewerOverlay::NOTICE(0, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f});

}
