/*
 * Builds the triangles of one terrain tile. createTile picks a shape from a 128-entry table by
 * mesh type and shifts its texture slots by the input's coordinate index. It then writes one
 * colour per vertex at offsets from data.count and hands one or two triangles to BuildTriangle,
 * which fills positions and coordinates and advances data.count by 3 for each triangle that fits.
 * vertexCount reads the same table to predict 0, 3 or 6 vertices, so a caller can size VertexData
 * before building.
 */
#include "Mesh.h"

#include <utility>

namespace Data::Mission::Til::Mesh {

// Corners 0 to 3 are (0.5, 0.5), (-0.5, 0.5), (0.5, -0.5) and (-0.5, -0.5) in x and z: a unit
// square centred on the origin.
const float TILE_CORNER_POSITION_X[4] = {0.5f, -0.5f, 0.5f, -0.5f};
const float TILE_CORNER_POSITION_Z[4] = {0.5f, 0.5f, -0.5f, -0.5f};

namespace {

// A height step is 3/64 of a unit.
constexpr float HEIGHT_UNIT = 0.046875f;
// A height channel of 3 marks a missing vertex.
constexpr uint32_t NO_VERTEX = 3;
// Mesh types wrap modulo this count, so type 130 builds shape 2.
constexpr uint32_t MESH_TYPES = 128;

// A tile shape: the flip flag and the vertices A, B, C, D, each a corner, a
// height channel and a texture coordinate slot (0 to 3). A missing A makes
// the shape empty, a missing D a single triangle (A, B, C); otherwise it is
// (A, B, C) and (C, D, A).
struct Shape {
    // When set, BuildTriangle swaps the first two vertices of each triangle.
    bool flip;
    Polygon::Vertex vertices[4];
};

// Its A vertex has height channel 3, so createTile returns 0 and vertexCount 0 for it.
const Shape EMPTY = {false, {{0, NO_VERTEX, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};

// Entries 0–59 and 71–102, except the EMPTY ones, have a missing D and give one triangle. Entries
// 60–70 and 103–110 have all four vertices and give two. Entries 88, 95, 101 and 111–127 give
// nothing. The flip flag is set only in entries 0–5, 103, 104 and 108.
const Shape DEFAULT_MESH[MESH_TYPES] = {
    {true, {{3, 0, 1}, {2, 0, 0}, {1, 0, 2}, {0, 3, 0}}}, // 0
    {true, {{0, 0, 0}, {1, 0, 2}, {2, 0, 1}, {0, 3, 0}}}, // 1
    {true, {{3, 1, 1}, {2, 1, 0}, {1, 1, 2}, {0, 3, 0}}}, // 2
    {true, {{0, 1, 0}, {1, 1, 2}, {2, 1, 1}, {0, 3, 0}}}, // 3
    {true, {{1, 2, 2}, {3, 2, 1}, {2, 2, 0}, {0, 3, 0}}}, // 4
    {true, {{1, 2, 2}, {0, 2, 0}, {2, 2, 1}, {0, 3, 0}}}, // 5
    {false, {{3, 0, 1}, {1, 0, 2}, {0, 0, 0}, {0, 3, 0}}}, // 6
    {false, {{0, 0, 0}, {2, 0, 1}, {3, 0, 2}, {0, 3, 0}}}, // 7
    {false, {{3, 1, 1}, {1, 1, 2}, {0, 1, 0}, {0, 3, 0}}}, // 8
    {false, {{0, 1, 0}, {2, 1, 1}, {3, 1, 2}, {0, 3, 0}}}, // 9
    {false, {{0, 2, 0}, {1, 2, 2}, {3, 2, 1}, {0, 3, 0}}}, // 10
    {false, {{0, 2, 0}, {2, 2, 1}, {3, 2, 2}, {0, 3, 0}}}, // 11
    {false, {{0, 1, 0}, {1, 0, 2}, {3, 0, 1}, {0, 3, 0}}}, // 12
    {false, {{0, 1, 0}, {2, 1, 1}, {3, 0, 2}, {0, 3, 0}}}, // 13
    {false, {{3, 1, 0}, {1, 1, 1}, {0, 2, 2}, {0, 3, 0}}}, // 14
    {false, {{0, 2, 0}, {2, 2, 1}, {3, 1, 2}, {0, 3, 0}}}, // 15
    {false, {{3, 0, 1}, {1, 0, 2}, {2, 1, 0}, {0, 3, 0}}}, // 16
    {false, {{0, 1, 0}, {2, 1, 1}, {1, 0, 2}, {0, 3, 0}}}, // 17
    {false, {{3, 1, 1}, {1, 1, 0}, {2, 2, 2}, {0, 3, 0}}}, // 18
    {false, {{2, 2, 1}, {1, 1, 2}, {0, 2, 0}, {0, 3, 0}}}, // 19
    {false, {{0, 0, 0}, {2, 0, 1}, {3, 1, 2}, {0, 3, 0}}}, // 20
    {false, {{3, 1, 1}, {1, 1, 2}, {0, 0, 0}, {0, 3, 0}}}, // 21
    {false, {{0, 1, 0}, {2, 1, 1}, {3, 2, 2}, {0, 3, 0}}}, // 22
    {false, {{3, 2, 1}, {1, 2, 2}, {0, 1, 0}, {0, 3, 0}}}, // 23
    {false, {{0, 0, 0}, {2, 0, 1}, {1, 1, 2}, {0, 3, 0}}}, // 24
    {false, {{3, 1, 1}, {1, 1, 2}, {2, 0, 0}, {0, 3, 0}}}, // 25
    {false, {{2, 1, 1}, {0, 1, 0}, {1, 2, 2}, {0, 3, 0}}}, // 26
    {false, {{1, 2, 2}, {3, 2, 1}, {2, 1, 0}, {0, 3, 0}}}, // 27
    {false, {{1, 0, 2}, {3, 1, 1}, {0, 0, 0}, {0, 3, 0}}}, // 28
    {false, {{0, 0, 0}, {3, 1, 2}, {2, 1, 1}, {0, 3, 0}}}, // 29
    {false, {{3, 2, 1}, {0, 1, 0}, {1, 1, 2}, {0, 3, 0}}}, // 30
    {false, {{0, 1, 0}, {3, 2, 2}, {2, 2, 1}, {0, 3, 0}}}, // 31
    {false, {{0, 0, 0}, {1, 0, 2}, {2, 1, 1}, {0, 3, 0}}}, // 32
    {false, {{3, 1, 1}, {1, 0, 2}, {2, 1, 0}, {0, 3, 0}}}, // 33
    {false, {{2, 2, 1}, {0, 1, 0}, {1, 1, 2}, {0, 3, 0}}}, // 34
    {false, {{1, 1, 2}, {3, 2, 1}, {2, 2, 0}, {0, 3, 0}}}, // 35
    {false, {{1, 1, 2}, {3, 0, 1}, {2, 0, 0}, {0, 3, 0}}}, // 36
    {false, {{1, 1, 2}, {0, 1, 0}, {2, 0, 1}, {0, 3, 0}}}, // 37
    {false, {{2, 1, 0}, {3, 1, 1}, {1, 2, 2}, {0, 3, 0}}}, // 38
    {false, {{0, 2, 0}, {1, 2, 2}, {2, 1, 1}, {0, 3, 0}}}, // 39
    {false, {{0, 1, 0}, {2, 0, 1}, {3, 0, 2}, {0, 3, 0}}}, // 40
    {false, {{1, 1, 2}, {0, 1, 0}, {3, 0, 1}, {0, 3, 0}}}, // 41
    {false, {{2, 1, 1}, {3, 1, 2}, {0, 2, 0}, {0, 3, 0}}}, // 42
    {false, {{0, 2, 0}, {3, 1, 1}, {1, 2, 2}, {0, 3, 0}}}, // 43
    {false, {{1, 1, 2}, {3, 0, 1}, {2, 1, 0}, {0, 3, 0}}}, // 44
    {false, {{1, 1, 1}, {0, 0, 0}, {2, 1, 2}, {0, 3, 0}}}, // 45
    {false, {{2, 2, 0}, {3, 1, 2}, {1, 2, 1}, {0, 3, 0}}}, // 46
    {false, {{2, 2, 1}, {0, 1, 0}, {1, 2, 2}, {0, 3, 0}}}, // 47
    {false, {{1, 0, 2}, {3, 1, 1}, {0, 1, 0}, {0, 3, 0}}}, // 48
    {false, {{0, 1, 0}, {3, 1, 2}, {2, 0, 1}, {0, 3, 0}}}, // 49
    {false, {{3, 2, 1}, {0, 2, 0}, {1, 1, 2}, {0, 3, 0}}}, // 50
    {false, {{3, 2, 2}, {0, 2, 0}, {2, 1, 1}, {0, 3, 0}}}, // 51
    {false, {{1, 0, 2}, {0, 1, 0}, {2, 0, 1}, {0, 3, 0}}}, // 52
    {false, {{1, 0, 2}, {3, 1, 1}, {2, 0, 0}, {0, 3, 0}}}, // 53
    {false, {{2, 1, 2}, {0, 2, 0}, {1, 1, 1}, {0, 3, 0}}}, // 54
    {false, {{2, 1, 0}, {1, 1, 2}, {3, 2, 1}, {0, 3, 0}}}, // 55
    {false, {{0, 0, 0}, {1, 1, 2}, {3, 0, 1}, {0, 3, 0}}}, // 56
    {false, {{0, 0, 0}, {2, 1, 1}, {3, 0, 2}, {0, 3, 0}}}, // 57
    {false, {{3, 1, 1}, {1, 2, 2}, {0, 1, 0}, {0, 3, 0}}}, // 58
    {false, {{0, 1, 0}, {2, 2, 1}, {3, 1, 2}, {0, 3, 0}}}, // 59
    {false, {{0, 1, 0}, {2, 1, 1}, {3, 0, 2}, {1, 0, 3}}}, // 60
    {false, {{0, 2, 0}, {2, 2, 1}, {3, 1, 2}, {1, 1, 3}}}, // 61
    {false, {{0, 0, 0}, {2, 0, 1}, {3, 1, 2}, {1, 1, 3}}}, // 62
    {false, {{0, 1, 0}, {2, 1, 1}, {3, 2, 2}, {1, 2, 3}}}, // 63
    {false, {{0, 0, 0}, {2, 1, 1}, {3, 1, 2}, {1, 0, 3}}}, // 64
    {false, {{0, 1, 0}, {2, 2, 1}, {3, 2, 2}, {1, 1, 3}}}, // 65
    {false, {{0, 1, 0}, {2, 0, 1}, {3, 0, 2}, {1, 1, 3}}}, // 66
    {false, {{0, 2, 0}, {2, 1, 1}, {3, 1, 2}, {1, 2, 3}}}, // 67
    {false, {{1, 0, 3}, {0, 0, 0}, {2, 0, 1}, {3, 0, 2}}}, // 68
    {false, {{1, 1, 3}, {0, 1, 0}, {2, 1, 1}, {3, 1, 2}}}, // 69
    {false, {{1, 2, 3}, {0, 2, 0}, {2, 2, 1}, {3, 2, 2}}}, // 70
    {false, {{0, 0, 0}, {1, 0, 2}, {0, 1, 1}, {0, 3, 0}}}, // 71
    {false, {{0, 1, 0}, {1, 1, 1}, {1, 0, 2}, {0, 3, 0}}}, // 72
    {false, {{1, 1, 2}, {0, 1, 0}, {0, 2, 1}, {0, 3, 0}}}, // 73
    {false, {{1, 1, 0}, {0, 2, 1}, {1, 2, 2}, {0, 3, 0}}}, // 74
    {false, {{1, 1, 1}, {1, 0, 0}, {0, 0, 2}, {0, 3, 0}}}, // 75
    {false, {{0, 1, 1}, {1, 1, 2}, {0, 0, 0}, {0, 3, 0}}}, // 76
    {false, {{0, 1, 1}, {1, 1, 2}, {1, 2, 0}, {0, 3, 0}}}, // 77
    {false, {{0, 1, 0}, {0, 2, 1}, {1, 2, 2}, {0, 3, 0}}}, // 78
    {false, {{0, 0, 0}, {2, 0, 2}, {2, 1, 1}, {0, 3, 0}}}, // 79
    {false, {{0, 1, 1}, {2, 1, 2}, {0, 0, 0}, {0, 3, 0}}}, // 80
    {false, {{0, 1, 0}, {2, 2, 1}, {2, 1, 2}, {0, 3, 0}}}, // 81
    {false, {{0, 2, 1}, {2, 2, 2}, {0, 1, 0}, {0, 3, 0}}}, // 82
    {false, {{0, 1, 1}, {2, 0, 2}, {0, 0, 0}, {0, 3, 0}}}, // 83
    {false, {{0, 1, 0}, {2, 1, 1}, {2, 0, 2}, {0, 3, 0}}}, // 84
    {false, {{0, 2, 0}, {2, 1, 1}, {0, 1, 2}, {0, 3, 0}}}, // 85
    {false, {{0, 2, 0}, {2, 1, 2}, {2, 2, 1}, {0, 3, 0}}}, // 86
    {false, {{1, 0, 1}, {2, 0, 0}, {2, 1, 2}, {0, 3, 0}}}, // 87
    EMPTY, // 88
    {false, {{1, 1, 2}, {2, 1, 1}, {2, 2, 0}, {0, 3, 0}}}, // 89
    {false, {{1, 1, 0}, {2, 2, 1}, {1, 2, 2}, {0, 3, 0}}}, // 90
    {false, {{2, 0, 1}, {1, 0, 0}, {1, 1, 2}, {0, 3, 0}}}, // 91
    {false, {{1, 0, 0}, {2, 0, 1}, {2, 1, 2}, {0, 3, 0}}}, // 92
    {false, {{1, 2, 2}, {1, 1, 0}, {2, 1, 1}, {0, 3, 0}}}, // 93
    {false, {{1, 2, 2}, {2, 2, 0}, {2, 1, 1}, {0, 3, 0}}}, // 94
    EMPTY, // 95
    {false, {{3, 1, 2}, {0, 1, 0}, {0, 0, 1}, {0, 3, 0}}}, // 96
    {false, {{0, 1, 2}, {3, 1, 0}, {3, 2, 1}, {0, 3, 0}}}, // 97
    {false, {{0, 1, 2}, {3, 2, 0}, {0, 2, 1}, {0, 3, 0}}}, // 98
    {false, {{3, 0, 2}, {0, 0, 0}, {0, 1, 1}, {0, 3, 0}}}, // 99
    {false, {{3, 1, 0}, {3, 0, 1}, {0, 1, 2}, {0, 3, 0}}}, // 100
    EMPTY, // 101
    {false, {{3, 2, 0}, {3, 1, 2}, {0, 2, 1}, {0, 3, 0}}}, // 102
    {true, {{1, 1, 1}, {2, 1, 2}, {2, 0, 3}, {1, 0, 0}}}, // 103
    {true, {{1, 2, 1}, {2, 2, 2}, {2, 1, 3}, {1, 1, 0}}}, // 104
    {false, {{0, 1, 1}, {3, 1, 2}, {3, 0, 3}, {0, 0, 0}}}, // 105
    {false, {{0, 2, 1}, {3, 2, 2}, {3, 1, 3}, {0, 1, 0}}}, // 106
    {false, {{0, 1, 1}, {1, 1, 2}, {1, 0, 3}, {0, 0, 0}}}, // 107
    {true, {{0, 0, 0}, {0, 1, 1}, {2, 1, 2}, {2, 0, 3}}}, // 108
    {false, {{0, 2, 1}, {1, 2, 2}, {1, 1, 3}, {0, 1, 0}}}, // 109
    {false, {{0, 2, 2}, {0, 1, 3}, {2, 1, 0}, {2, 2, 1}}}, // 110
    EMPTY, // 111
    EMPTY, // 112
    EMPTY, // 113
    EMPTY, // 114
    EMPTY, // 115
    EMPTY, // 116
    EMPTY, // 117
    EMPTY, // 118
    EMPTY, // 119
    EMPTY, // 120
    EMPTY, // 121
    EMPTY, // 122
    EMPTY, // 123
    EMPTY, // 124
    EMPTY, // 125
    EMPTY, // 126
    EMPTY, // 127
};

// Writes past the capacity are dropped. Colours go in before BuildTriangle advances the count, so
// offsets 0–5 land on the vertices the next one or two triangles take.
void setColor(VertexData &data, uint32_t offset, const glm::vec3 &color) {
    if(data.count + offset < data.capacity)
        data.colors[data.count + offset] = color;
}

// A missing table or an index past its end gives (0, 0).
TilResource::TextureCoordinate coordinateAt(const Input &input, uint32_t index) {
    if(input.coords == nullptr || index >= input.coordCount)
        return {0, 0};
    return input.coords[index];
}

// The corner is masked to 0–3; a null pixel or channel 3 gives height 0, and a channel value of 64
// gives 64 × 0.046875 = 3.0.
float heightAt(const Input &input, const Polygon::Vertex &vertex) {
    const TilResource::HeightmapPixel *pixel = input.pixels[vertex.corner & 3];
    if(pixel == nullptr || vertex.heightChannel >= NO_VERTEX)
        return 0.0f;
    return pixel->channel[vertex.heightChannel] * HEIGHT_UNIT;
}

}

uint32_t createTile(const Input &input, VertexData &data, uint32_t meshType) {
    // The shape is taken by value so that its slots can be shifted without touching the shared
    // table.
    Shape shape = DEFAULT_MESH[meshType % MESH_TYPES];
    for(Polygon::Vertex &vertex : shape.vertices) {
        // For example, slot 2 with coordIndex 5 and 4 coordinates gives 7 % 4 = 3. With no
        // coordinates the modulo is skipped, and coordinateAt then returns (0, 0) for every slot.
        vertex.coordIndex += input.coordIndex;
        if(input.coordCount != 0)
            vertex.coordIndex %= input.coordCount;
    }
    const Polygon::Vertex &a = shape.vertices[0], &b = shape.vertices[1];
    const Polygon::Vertex &c = shape.vertices[2], &d = shape.vertices[3];
    // An empty shape returns here, before any colour or vertex is written.
    if(a.heightChannel == NO_VERTEX)
        return 0;

    // Colours follow each vertex's place in the shape (A, B, C), not its corner.
    setColor(data, 0, input.colors[0]);
    setColor(data, 1, input.colors[1]);
    setColor(data, 2, input.colors[2]);
    if(d.heightChannel == NO_VERTEX)
        return BuildTriangle(input, {shape.flip, {a, b, c}}, data);

    // The second triangle (C, D, A) takes colours 2, 3 and 0, so C and A keep the colours they had
    // in the first triangle.
    setColor(data, 3, input.colors[2]);
    setColor(data, 4, input.colors[3]);
    setColor(data, 5, input.colors[0]);
    // This gives 6 when both triangles fit and 3 when only the first does.
    uint32_t written = BuildTriangle(input, {shape.flip, {a, b, c}}, data);
    return written + BuildTriangle(input, {shape.flip, {c, d, a}}, data);
}

// Uses the same two tests as createTile but no capacity check, so it gives the count createTile
// produces when there is room.
uint32_t vertexCount(uint32_t meshType) {
    const Shape &shape = DEFAULT_MESH[meshType % MESH_TYPES];
    if(shape.vertices[0].heightChannel == NO_VERTEX)
        return 0;
    return shape.vertices[3].heightChannel == NO_VERTEX ? 3 : 6;
}

uint32_t BuildTriangle(const Input &input, const Polygon &polygon, VertexData &data) {
    // Testing count against capacity first keeps the unsigned subtraction from wrapping. With
    // capacity 5 and count 4, only 1 slot is left, so nothing is written and 0 is returned.
    if(data.capacity < data.count || data.capacity - data.count < 3)
        return 0;
    const uint32_t first = data.count;
    for(const Polygon::Vertex &vertex : polygon.points) {
        // Masking keeps a corner above 3 inside the four-entry position tables.
        const uint32_t corner = vertex.corner & 3;
        data.positions[data.count] =
            glm::vec3(TILE_CORNER_POSITION_X[corner], heightAt(input, vertex), TILE_CORNER_POSITION_Z[corner]);
        data.coords[data.count] = coordinateAt(input, vertex.coordIndex);
        data.count++;
    }
    // The flag turns the winding: the colours stay, one per tile anyway.
    if(polygon.flip) {
        // The swap turns (A, B, C) into (B, A, C), both in position and in texture coordinate.
        std::swap(data.positions[first], data.positions[first + 1]);
        std::swap(data.coords[first], data.coords[first + 1]);
    }
    return 3;
}

}
