#include "MapViewPrediction.h"

#include "tests/support/mission/SampleData.h"
#include "tests/support/viewer/FrameInput.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace Support::MapView {

namespace {

// The section drawn over the world's point (x, z).
int sectionAt(float x, float z) {
    const float row = std::floor((x - SampleData::MAP_LOW_X) / SampleData::CELL_SIZE);
    const float column = std::floor((SampleData::MAP_HIGH_Z - z) / SampleData::CELL_SIZE);
    if(row < 0 || row >= SampleData::GRID_HEIGHT || column < 0 || column >= SampleData::GRID_WIDTH)
        return NO_SECTION;
    return SampleData::GRID_SECTIONS[static_cast<int>(row)][static_cast<int>(column)];
}

constexpr float MAP_LOWEST = *std::min_element(std::begin(SampleData::SECTION_LOWEST), std::end(SampleData::SECTION_LOWEST));
constexpr float MAP_HIGHEST = *std::max_element(std::begin(SampleData::SECTION_HIGHEST), std::end(SampleData::SECTION_HIGHEST));

// The section whose ground the ray from start first meets, at most one ray's
// length on: NO_SECTION when it meets none, UNSURE when the heights the
// ground may have leave that open.
int firstMet(const glm::vec3 &start, const glm::vec3 &ray) {
    if(std::abs(ray.y) < 1e-6f)
        return start.y > MAP_HIGHEST || start.y < MAP_LOWEST ? NO_SECTION : UNSURE;
    // Only between the highest and the lowest ground can the ray meet it.
    const float high = (MAP_HIGHEST - start.y) / ray.y, low = (MAP_LOWEST - start.y) / ray.y;
    const float from = std::max(0.0f, std::min(high, low)), to = std::min(1.0f, std::max(high, low));
    int met = NO_SECTION;
    bool overTerrain = false;
    glm::vec3 previous = start + ray * from;
    for(float along = from; along <= to; along += 0.05f / glm::length(ray)) {
        const glm::vec3 point = start + ray * along;
        const int section = sectionAt(point.x, point.z);
        // Come in from beside the map or from the empty cell below the
        // edges' height of 0, the ray is under the ground, which it would
        // show from below if at all.
        if(section != NO_SECTION && !overTerrain && point.y < 0)
            return UNSURE;
        overTerrain = section != NO_SECTION;
        // Where the ray may have met the ground and then passes over none, or another section, it is open.
        if(section == NO_SECTION || point.y > SampleData::SECTION_HIGHEST[section]) {
            if(met != NO_SECTION)
                return UNSURE;
            previous = point;
            continue;
        }
        if(met != NO_SECTION && met != section)
            return UNSURE;
        met = section;
        // Below the lowest the ground can be, it has met it, since the last
        // point at the latest: where that lies over another cell, the edge
        // between them may fall either way.
        if(point.y < SampleData::SECTION_LOWEST[section] ||
            SampleData::SECTION_LOWEST[section] == SampleData::SECTION_HIGHEST[section])
            return sectionAt(previous.x, previous.z) == section ? section : UNSURE;
        previous = point;
    }
    return met == NO_SECTION ? NO_SECTION : UNSURE;
}

// The viewer's projection: a field of view of 45 degrees upright, near and
// far planes at 0.1 and 200.
glm::mat4 projectionOf(unsigned width, unsigned height) {
    return glm::perspective(glm::pi<float>() / 4, static_cast<float>(width) / static_cast<float>(height), 0.1f, 200.0f);
}

// Whether a pixel shows what a sure prediction says: dark for no section;
// else not dark, and the section's hue or none (its digits in white, its
// darkened borders).
bool showsPrediction(const ScreenImage::Pixel &pixel, int seen) {
    if(seen == NO_SECTION)
        return ScreenImage::isDark(pixel);
    const Hue hue = Support::hueOf(pixel);
    return !ScreenImage::isDark(pixel) && (hue == SampleData::SECTION_HUES[seen] || hue == Hue::NONE);
}

}

float turned(float from, int motion, double seconds) {
    return static_cast<float>(static_cast<double>(from) + static_cast<double>(motion) * (secondsOf(seconds) / 3.14));
}

glm::vec3 flown(glm::vec3 position, float turn, float forward, float strafe, double seconds) {
    const float c = std::cos(turn), s = std::sin(turn), dt = secondsOf(seconds);
    position.x += dt * (strafe * c - forward * s);
    position.z += dt * (forward * c + strafe * s);
    return position;
}

std::string positionLine(const glm::vec3 &position) {
    return "Position = (" + std::to_string(position.x) + ", " + std::to_string(position.y) + ", " + std::to_string(position.z) +
        ")";
}

std::string rotationLine(const glm::vec2 &rotation) {
    return "Rotation = (" + std::to_string(rotation.x) + ", " + std::to_string(rotation.y) + ")";
}

bool readPosition(const std::string &line, glm::vec3 &position) {
    int end = 0;
    return std::sscanf(line.c_str(), "Position = (%f, %f, %f)%n", &position.x, &position.y, &position.z, &end) == 3 &&
        end == static_cast<int>(line.size());
}

bool readRotation(const std::string &line, glm::vec2 &rotation) {
    int end = 0;
    return std::sscanf(line.c_str(), "Rotation = (%f, %f)%n", &rotation.x, &rotation.y, &end) == 2 &&
        end == static_cast<int>(line.size());
}

std::string nameOf(Build build) {
    switch(build) {
    case Build::VIEWER:
        return "the viewer's view";
    case Build::TURN_REVERSED:
        return "the view turned the other way";
    case Build::ROTATIONS_SWAPPED:
        return "the view with the rotations in the other order";
    case Build::POSITION_AFTER_ROTATIONS:
        return "the view moved by the position after the rotations";
    case Build::ZOOM_REVERSED:
        return "the view zoomed the other way";
    }
    return "";
}

glm::mat4 viewOf(Build build, double zoom, const glm::vec2 &rotation, const glm::vec3 &position) {
    if(build == Build::ZOOM_REVERSED)
        zoom = START_ZOOM - (zoom - START_ZOOM);
    const glm::vec3 across(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    const glm::mat4 back = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, static_cast<float>(zoom)));
    switch(build) {
    case Build::VIEWER:
    case Build::ZOOM_REVERSED:
        break;
    case Build::TURN_REVERSED:
        return glm::translate(glm::rotate(glm::rotate(back, rotation.y, across), -rotation.x, up), position);
    case Build::ROTATIONS_SWAPPED:
        return glm::translate(glm::rotate(glm::rotate(back, rotation.x, up), rotation.y, across), position);
    case Build::POSITION_AFTER_ROTATIONS:
        return glm::rotate(glm::rotate(glm::translate(back, position), rotation.y, across), rotation.x, up);
    }
    return glm::translate(glm::rotate(glm::rotate(back, rotation.y, across), rotation.x, up), position);
}

float largestDifference(const glm::mat4 &a, const glm::mat4 &b) {
    float largest = 0.0f;
    for(int column = 0; column < 4; column++) {
        for(int row = 0; row < 4; row++)
            largest = std::max(largest, std::abs(a[column][row] - b[column][row]));
    }
    return largest;
}

std::string describe(const glm::mat4 &matrix) {
    std::string text;
    for(int row = 0; row < 4; row++) {
        text += "\n  (";
        for(int column = 0; column < 4; column++)
            text += std::to_string(matrix[column][row]) + (column < 3 ? ", " : ")");
    }
    return text;
}

std::vector<int> predictView(const glm::mat4 &view, unsigned width, unsigned height) {
    const glm::mat4 projection = projectionOf(width, height);
    const glm::vec4 viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    std::vector<int> seen;
    for(unsigned row = SPACING / 2; row < height; row += SPACING) {
        for(unsigned column = SPACING / 2; column < width; column += SPACING) {
            // OpenGL counts the rows from the bottom; the ray goes through the pixel's middle.
            const float x = static_cast<float>(column) + 0.5f, y = static_cast<float>(height - row) - 0.5f;
            const glm::vec3 start = glm::unProject(glm::vec3(x, y, 0.0f), view, projection, viewport);
            seen.push_back(firstMet(start, glm::unProject(glm::vec3(x, y, 1.0f), view, projection, viewport) - start));
        }
    }
    return seen;
}

unsigned surelyDiffer(const std::vector<int> &a, const std::vector<int> &b) {
    unsigned differing = 0;
    for(size_t point = 0; point < a.size(); point++)
        differing += a[point] != UNSURE && b[point] != UNSURE && a[point] != b[point] ? 1 : 0;
    return differing;
}

std::string nameOfSeen(int seen) {
    return seen == NO_SECTION ? "nothing" : nameOf(SampleData::SECTION_HUES[seen]);
}

std::string describe(const ScreenImage::Pixel &pixel) {
    return ScreenImage::isDark(pixel) ? "black" : nameOf(Support::hueOf(pixel));
}

Agreement agreementOf(const ScreenImage &picture, const std::vector<int> &seen) {
    Agreement agreement;
    size_t point = 0;
    for(unsigned row = SPACING / 2; row < picture.height; row += SPACING) {
        for(unsigned column = SPACING / 2; column < picture.width; column += SPACING, point++) {
            if(seen[point] == UNSURE)
                continue;
            agreement.sure++;
            if(showsPrediction(picture.at(column, row), seen[point]))
                continue;
            if(agreement.wrong++ == 0)
                agreement.first = "at (" + std::to_string(column) + ", " + std::to_string(row) + ") " + nameOfSeen(seen[point]) +
                    " expected, " + describe(picture.at(column, row)) + " shown";
        }
    }
    return agreement;
}

unsigned allowedWrong(const Agreement &agreement) {
    return agreement.sure / 500;
}

std::string centreMismatch(const ScreenImage &picture, int section) {
    const unsigned middleX = picture.width / 2, middleY = picture.height / 2;
    bool hueSeen = false;
    for(unsigned y = middleY - 10; y <= middleY + 10; y++) {
        for(unsigned x = middleX - 10; x <= middleX + 10; x++) {
            const ScreenImage::Pixel pixel = picture.at(x, y);
            const Hue hue = Support::hueOf(pixel);
            const bool shown = section == NO_SECTION
                ? ScreenImage::isDark(pixel)
                : !ScreenImage::isDark(pixel) && (hue == SampleData::SECTION_HUES[section] || hue == Hue::NONE);
            if(!shown)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + describe(pixel);
            hueSeen = hueSeen || section == NO_SECTION || hue == SampleData::SECTION_HUES[section];
        }
    }
    return hueSeen ? "" : "no pixel of the centre shows " + nameOfSeen(section);
}

unsigned darkPixels(const ScreenImage &picture, unsigned top, unsigned bottom) {
    unsigned dark = 0;
    for(unsigned y = top; y < bottom; y++) {
        for(unsigned x = 0; x < picture.width; x++)
            dark += ScreenImage::isDark(picture.at(x, y)) ? 1 : 0;
    }
    return dark;
}

unsigned sectionPixels(const ScreenImage &picture, unsigned section) {
    return Support::countHue(picture, SampleData::SECTION_HUES[section]);
}

}
