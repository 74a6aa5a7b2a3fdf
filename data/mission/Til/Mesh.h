#ifndef DATA_MISSION_TIL_MESH_H
#define DATA_MISSION_TIL_MESH_H

#include "data/mission/TilResource.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace Data::Mission::Til::Mesh {

// A tile's corners: 0 is the height point (x, y) of its cell, 1 is (x, y + 1),
// 2 is (x + 1, y) and 3 is (x + 1, y + 1). The local frame is centred on the
// tile; local x falls as y grows and local z falls as x grows.
extern const float TILE_CORNER_POSITION_X[4];
extern const float TILE_CORNER_POSITION_Z[4];

// What the caller knows about one tile.
struct Input {
    const TilResource::HeightmapPixel *pixels[4]; // corners 0 to 3; null reads as height 0
    glm::vec3 colors[4]; // for the shape's vertices A, B, C, D
    uint32_t coordIndex; // the tile word's first texture coordinate
    uint32_t coordCount;
    const TilResource::TextureCoordinate *coords;
};

// One triangle to build: each vertex is a corner, a height channel and a
// texture coordinate index.
struct Polygon {
    struct Vertex {
        uint32_t corner;
        uint32_t heightChannel;
        uint32_t coordIndex;
    };
    bool flip;
    Vertex points[3];
};

// Where the vertices go; the caller owns the arrays.
struct VertexData {
    glm::vec3 *positions;
    TilResource::TextureCoordinate *coords;
    glm::vec3 *colors; // six entries, one per vertex of the tile
    uint32_t count;
    uint32_t capacity;
};

// Writes the triangles of mesh type (taken modulo 128) into data; the number
// of vertices written: 0, 3 or 6.
uint32_t createTile(const Input &input, VertexData &data, uint32_t meshType);
// The number of vertices createTile writes for mesh type (taken modulo 128)
// into room for six: 0, 3 or 6.
uint32_t vertexCount(uint32_t meshType);
// 3 when the triangle was written, 0 when data has no room for 3 more vertices.
uint32_t BuildTriangle(const Input &input, const Polygon &polygon, VertexData &data);

}

#endif // DATA_MISSION_TIL_MESH_H
