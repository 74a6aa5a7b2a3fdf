/*
 * Tests createTile, which writes the triangles of one terrain tile shape into caller-provided
 * vertex arrays, and vertexCount, which predicts how many vertices that is. TileFixture supplies
 * four corner points with distinct heights per layer, a colour per corner, twelve texture
 * coordinates and room for six vertices. expectVertex then checks a written vertex's corner,
 * height layer and texture coordinate.
 */
#include "data/mission/Til/Mesh.h"

#include <gtest/gtest.h>

#include <vector>

using Data::Mission::TilResource;
namespace Mesh = Data::Mission::Til::Mesh;

namespace {

// Four corner points whose layers are distinct, and twelve coordinates (i, 100 + i).
struct TileFixture {
    // Corner c holds the heights 10c, 10c + 1 and 10c + 2, so a height identifies both the corner
    // and the layer.
    TilResource::HeightmapPixel points[4] = {{{0, 1, 2}}, {{10, 11, 12}}, {{20, 21, 22}}, {{30, 31, 32}}};
    std::vector<TilResource::TextureCoordinate> coords;
    glm::vec3 positions[6];
    TilResource::TextureCoordinate written[6];
    glm::vec3 colors[6];
    // Output starts at count 0 with room for 6 vertices, one quad.
    Mesh::VertexData data = {positions, written, colors, 0, 6};
    Mesh::Input input = {};

    TileFixture() {
        for(uint8_t i = 0; i < 12; i++)
            coords.push_back({i, static_cast<uint8_t>(100 + i)});
        for(int corner = 0; corner < 4; corner++) {
            input.pixels[corner] = &points[corner];
            // The red channel equals the corner number, so a vertex's colour shows which corner it
            // came from.
            input.colors[corner] = glm::vec3(corner, 0, 0);
        }
        input.coordCount = static_cast<uint32_t>(coords.size());
        input.coords = coords.data();
    }

    uint32_t build(uint32_t meshType) { return Mesh::createTile(input, data, meshType); }

    void expectVertex(uint32_t v, int corner, int layer, uint8_t coord) const {
        SCOPED_TRACE(testing::Message() << "vertex " << v);
        EXPECT_FLOAT_EQ(positions[v].x, Mesh::TILE_CORNER_POSITION_X[corner]);
        EXPECT_FLOAT_EQ(positions[v].z, Mesh::TILE_CORNER_POSITION_Z[corner]);
        // The height is the layer's value times 0.046875, which is 3/64.
        EXPECT_FLOAT_EQ(positions[v].y, points[corner].channel[layer] * 0.046875f);
        EXPECT_EQ(written[v].u, coord);
    }
};

TEST(TilMeshTest, EmptyShapesWriteNothing) {
    // Shapes with no triangles return 0 and leave the count at 0.
    for(uint32_t type : {88u, 95u, 101u, 111u, 120u, 127u}) {
        TileFixture tile;
        EXPECT_EQ(tile.build(type), 0u) << type;
        EXPECT_EQ(tile.data.count, 0u);
    }
}

// The count a section asks for without building tells what building writes.
TEST(TilMeshTest, VertexCountIsWhatEveryShapeWrites) {
    for(uint32_t type = 0; type < 256; type++) {
        TileFixture tile;
        // vertexCount must agree with what createTile returns for all 256 types.
        EXPECT_EQ(Mesh::vertexCount(type), tile.build(type)) << type;
    }
}

TEST(TilMeshTest, OneTriangleShapeWrapsTextureCoordinates) {
    TileFixture tile;
    // Coordinates start at slot 10 and wrap at coordCount 12.
    tile.input.coordIndex = 10;
    ASSERT_EQ(tile.build(7), 3u);
    tile.expectVertex(0, 0, 0, 10);
    tile.expectVertex(1, 2, 0, 11);
    tile.expectVertex(2, 3, 0, 0); // 12 mod 12
}

TEST(TilMeshTest, QuadShapeWritesTwoTrianglesWithTheirColours) {
    TileFixture tile;
    ASSERT_EQ(tile.build(60), 6u);
    // (A, B, C) then (C, D, A): A = 0,1,0  B = 2,1,1  C = 3,0,2  D = 1,0,3.
    tile.expectVertex(0, 0, 1, 0);
    tile.expectVertex(1, 2, 1, 1);
    tile.expectVertex(2, 3, 0, 2);
    tile.expectVertex(3, 3, 0, 2);
    tile.expectVertex(4, 1, 0, 3);
    tile.expectVertex(5, 0, 1, 0);
    // Each vertex carries the colour of its corner.
    const float expected[6] = {0, 1, 2, 2, 3, 0};
    for(int v = 0; v < 6; v++)
        EXPECT_FLOAT_EQ(tile.colors[v].x, expected[v]) << v;
}

TEST(TilMeshTest, FlipSwapsTheFirstTwoVertices) {
    TileFixture tile;
    // Type 0 writes corners 2, 3 and 1, in that order.
    ASSERT_EQ(tile.build(0), 3u);
    tile.expectVertex(0, 2, 0, 0);
    tile.expectVertex(1, 3, 0, 1);
    tile.expectVertex(2, 1, 0, 2);
}

TEST(TilMeshTest, HeightsAreThreeSixtyFourthsOfAUnit) {
    TileFixture tile;
    tile.points[0].channel[0] = -128;
    tile.points[2].channel[0] = 64;
    tile.points[3].channel[0] = 127;
    ASSERT_EQ(tile.build(7), 3u);
    // -128 × 3/64 = -6, 64 × 3/64 = 3, and 127 × 3/64 = 5.953125.
    EXPECT_FLOAT_EQ(tile.positions[0].y, -6.0f);
    EXPECT_FLOAT_EQ(tile.positions[1].y, 3.0f);
    EXPECT_FLOAT_EQ(tile.positions[2].y, 5.953125f);
}

TEST(TilMeshTest, WithoutCoordinatesSlotsStayUnwrappedAndReadAsZero) {
    TileFixture tile;
    // With no coordinates, no wrap is done and every written u and v is 0.
    tile.input.coordCount = 0;
    tile.input.coordIndex = 5;
    ASSERT_EQ(tile.build(68), 6u);
    for(int v = 0; v < 6; v++) {
        EXPECT_EQ(tile.written[v].u, 0);
        EXPECT_EQ(tile.written[v].v, 0);
    }
}

TEST(TilMeshTest, BuildTriangleNeedsRoomForThree) {
    TileFixture tile;
    // Room for 5 vertices: the second triangle of type 60 would need 6.
    tile.data.capacity = 5;
    // The first triangle fits, the second does not.
    EXPECT_EQ(tile.build(60), 3u);
    EXPECT_EQ(tile.data.count, 3u);
}

}
