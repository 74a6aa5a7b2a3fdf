#ifndef TESTS_SUPPORT_MAP_VIEW_PREDICTION_H
#define TESTS_SUPPORT_MAP_VIEW_PREDICTION_H

#include "tests/support/viewer/PixelHue.h"
#include "tests/support/viewer/ScreenImage.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

// What the map viewer's frame tests expect of its lines, its camera and its
// picture over the generated data, computed in the test. Where a value is
// not a whole number, the expectations are computed with the viewer's float
// operations in its order, so that they hold to the digit.
namespace Support::MapView {

// The state the loop starts with.
const glm::vec3 START_POSITION(16.0f, 0.0f, 16.0f);
const glm::vec2 START_ROTATION(0.0f, 0.7853982f);
constexpr double START_ZOOM = -10.0;
const std::string START_POSITION_LINE = "Position = (16.000000, 0.000000, 16.000000)";
const std::string START_ROTATION_LINE = "Rotation = (0.000000, 0.785398)";

// A turn by motion pixels over a frame with the middle button held: in
// double, stored as float.
float turned(float from, int motion, double seconds);
// Flown for a frame at those speeds (16, -16 or 0) with the turn about the vertical axis.
glm::vec3 flown(glm::vec3 position, float turn, float forward, float strafe, double seconds);

// The overlay's lines for a position and a rotation, as the viewer prints them.
std::string positionLine(const glm::vec3 &position);
std::string rotationLine(const glm::vec2 &rotation);
// The x, y and z of a position line; false when it does not read so to its end.
bool readPosition(const std::string &line, glm::vec3 &position);
// The turn and the tilt of a rotation line; false when it does not read so to its end.
bool readRotation(const std::string &line, glm::vec2 &rotation);

// How a view can be built from the zoom, the rotation and the position: the
// viewer's way, back along the view's axis by the zoom, tilted about the x
// axis, turned about the y axis and moved by the position; and three ways a
// wrong build would show.
enum class Build {
    VIEWER,
    TURN_REVERSED,
    ROTATIONS_SWAPPED,
    POSITION_AFTER_ROTATIONS,
    // The zoom changed the other way from the start's.
    ZOOM_REVERSED
};

// "the viewer's view", "the view turned the other way", for messages.
std::string nameOf(Build build);
glm::mat4 viewOf(Build build, double zoom, const glm::vec2 &rotation, const glm::vec3 &position);
// The largest difference between two matrices' entries.
float largestDifference(const glm::mat4 &a, const glm::mat4 &b);
// The matrix row by row, each row on a line of its own.
std::string describe(const glm::mat4 &matrix);

// The lines print six decimals, so a view built from them is this close to the viewer's.
constexpr float LINE_PRECISION = 1e-4f;

// What a view of the generated terrain shows, from a ray cast through each
// point of the picture.

// What a point shows when it shows none of the sections, the grid's value for
// its empty cell; and when the terrain's heights leave open what it shows.
constexpr int NO_SECTION = -1;
constexpr int UNSURE = -2;

// The points judged in a picture: every eighth pixel of every eighth row.
constexpr unsigned SPACING = 8;

// What the view shows at the judged points of a window of that size, row by
// row: a section, NO_SECTION or UNSURE.
std::vector<int> predictView(const glm::mat4 &view, unsigned width, unsigned height);
// The judged points at which both predictions are sure and differ.
unsigned surelyDiffer(const std::vector<int> &a, const std::vector<int> &b);
// "nothing" or the section's hue, for messages.
std::string nameOfSeen(int seen);
// "black" or the pixel's hue, for messages.
std::string describe(const ScreenImage::Pixel &pixel);

// How a picture agrees with a prediction at the points where it is sure.
struct Agreement {
    unsigned sure = 0;
    unsigned wrong = 0;
    // The first point that differs, for the message.
    std::string first;
};

Agreement agreementOf(const ScreenImage &picture, const std::vector<int> &seen);
// Points of a picture that may differ from a sure prediction, one in 500,
// for the odd pixel at an edge of what the view shows, where rounding may
// fall either way: well below the points a wrong build differs by.
unsigned allowedWrong(const Agreement &agreement);

// The judged points at which a wrong build's view has to differ from the
// viewer's for a picture to tell them apart.
constexpr unsigned LEAST_TELLING = 50;

// Empty when the 21 by 21 patch at the picture's centre shows the section:
// its hue and none else (its digits in white, its darkened borders), or all
// dark for NO_SECTION. Else the first pixel that does not.
std::string centreMismatch(const ScreenImage &picture, int section);
// The dark pixels of the rows [top, bottom).
unsigned darkPixels(const ScreenImage &picture, unsigned top, unsigned bottom);
// The pixels in the section's hue.
unsigned sectionPixels(const ScreenImage &picture, unsigned section);

}

#endif // TESTS_SUPPORT_MAP_VIEW_PREDICTION_H
