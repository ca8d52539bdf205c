// The vertex-throughput scene against values worked out by hand, outside this code (a separate
// script of the generator, the ring blends and the rotations, in double precision).
#include <gtest/gtest.h>

#include <algorithm>

#include "gpu/instruments/SphereScene.h"

using namespace QRVNativeInternal;

namespace {

// Alpha is not a parameter because the sphere colours tested here are all opaque, so 255 is
// required in every call.
void ExpectColour(const uint8_t* colour, uint8_t r, uint8_t g, uint8_t b, const char* what) {
    EXPECT_EQ(colour[0], r) << what;
    EXPECT_EQ(colour[1], g) << what;
    EXPECT_EQ(colour[2], b) << what;
    EXPECT_EQ(colour[3], 255) << what;
}

// Twenty random keys sit five entries apart, and the four between two keys are blends rounded
// down. Entry 1 has red 8 + (91 - 8) · 51 / 256 = 24.5, stored as 24, and blue 20 + 187 · 51 / 256
// = 57.3, stored as 57. Twenty keys of three draws make the 60 draws of one table.
TEST(SphereScene, ColourTableStartsWithTheFirstKeysAndTheirBlends) {
    SceneColourGenerator generator;
    const std::array<Rgba8, 100> table = BuildColourTable(generator);
    struct Entry {
        int Index;
        uint8_t R, G, B;
    };
    // Keys 0 and 1 are (8, 35, 20) and (91, 31, 207); entries 1 to 4 blend with weights 51 to 204.
    const Entry expected[] = {{0, 8, 35, 20}, {1, 24, 34, 57}, {2, 41, 33, 94}, {3, 57, 32, 131},
                              {4, 74, 31, 169}, {5, 91, 31, 207}, {6, 120, 75, 211}};
    for (const Entry& e : expected) {
        const uint8_t colour[4] = {table[e.Index].R, table[e.Index].G, table[e.Index].B, table[e.Index].A};
        ExpectColour(colour, e.R, e.G, e.B, std::to_string(e.Index).c_str());
    }
    // The next table begins where the first one's 60 draws end.
    EXPECT_EQ(BuildColourTable(generator)[0].B, 241);
}

// The mesh is 98 rings of 100 vertices followed by the two poles, so vertex 9800 is the north pole
// and 9801 the south. Rings fade from one colour table to the next: vertex 0 has red 8 + (98 - 8)
// · 10 / 256 = 11.5, stored as 11. The poles take their colours from later draws, so a change in
// the number of tables would show there too.
TEST(SphereScene, VerticesRingsAndPoles) {
    const SphereMesh mesh = BuildSphere();
    ASSERT_EQ(mesh.Vertices.size(), kSphereVertexCount);
    struct Expected {
        uint32_t Index;
        float X, Y, Z;
        uint8_t R, G, B;
        const char* What;
    };
    const Expected expected[] = {
        {0, 0.0f, 0.99950285f, -0.031528475f, 11, 34, 28, "first ring, blended 10/256 toward table B"},
        {1, 0.0019799457f, 0.99950285f, -0.031466244f, 26, 34, 63, "second vertex of the first ring"},
        {2399, -0.042770216f, 0.72380644f, -0.68867623f, 106, 60, 204, "last vertex before the first restart"},
        {2400, 0.0f, 0.70154673f, -0.71262345f, 98, 23, 241, "ring 25: the former table B, unblended"},
        {2401, 0.044751791f, 0.70154673f, -0.71121689f, 99, 49, 224, "ring 25, second vertex"},
        {9799, -0.0019543097f, -0.99950285f, -0.031467847f, 199, 74, 87, "last ring"},
        {9800, 0, 1, 0, 205, 64, 45, "north pole, a random colour"},
        {9801, 0, -1, 0, 144, 128, 26, "south pole, the next random colour"},
    };
    for (const Expected& e : expected) {
        const SphereVertex& v = mesh.Vertices[e.Index];
        EXPECT_NEAR(v.Position[0], e.X, 2e-5) << e.What;
        EXPECT_NEAR(v.Position[1], e.Y, 2e-5) << e.What;
        EXPECT_NEAR(v.Position[2], e.Z, 2e-5) << e.What;
        ExpectColour(v.Color, e.R, e.G, e.B, e.What);
    }
}

// Index order matters here, not just the set of triangles. Each of the 100 segments adds a north
// and then a south triangle, which makes 100 · 6 = 600 cap indices before the bands.
TEST(SphereScene, IndicesCapsThenBands) {
    const SphereMesh mesh = BuildSphere();
    ASSERT_EQ(mesh.Indices.size(), kSphereIndexCount);
    EXPECT_EQ(*std::max_element(mesh.Indices.begin(), mesh.Indices.end()), 9801);
    // Segment 0 joins the last vertex of a ring to the first, 99 to 0 in the north and 9799 to
    // 9700 in the south. The wrap therefore comes first, and segment 1 goes on with 0 to 1.
    const std::vector<uint16_t> firstCaps = {9800, 99, 0, 9801, 9799, 9700, 9800, 0, 1, 9801, 9700, 9701};
    EXPECT_EQ(std::vector<uint16_t>(mesh.Indices.begin(), mesh.Indices.begin() + 12), firstCaps);
    // The first band after the 600 cap indices, and the last band's last two triangles.
    const std::vector<uint16_t> firstBand = {99, 0, 199, 199, 0, 100};
    EXPECT_EQ(std::vector<uint16_t>(mesh.Indices.begin() + 600, mesh.Indices.begin() + 606), firstBand);
    const std::vector<uint16_t> lastBand = {9698, 9699, 9798, 9798, 9699, 9799};
    EXPECT_EQ(std::vector<uint16_t>(mesh.Indices.end() - 6, mesh.Indices.end()), lastBand);
}

TEST(SphereScene, InstanceGridAndInstances) {
    struct Grid {
        uint32_t Count, Columns, Rows;
    };
    // The expected sizes follow the square root rounded up for the columns, then just enough rows.
    // For 128, the root 11.3 gives 12 columns and 128 / 12 = 10.7 gives 11 rows; for 2, the result
    // is 2 by 1.
    for (const Grid g : {Grid{128, 12, 11}, Grid{1, 1, 1}, Grid{2, 2, 1}, Grid{5, 3, 2}, Grid{9, 3, 3}, Grid{10, 4, 3}}) {
        uint32_t columns = 0, rows = 0;
        InstanceGrid(g.Count, columns, rows);
        EXPECT_EQ(columns, g.Columns) << g.Count;
        EXPECT_EQ(rows, g.Rows) << g.Count;
    }

    const std::vector<SphereInstance> instances = BuildSphereInstances();
    ASSERT_EQ(instances.size(), kSphereInstanceCount);
    struct Expected {
        uint32_t Index;
        float Centre[4];
        float Dents[4][3];
    };
    const float u = 0.57735027f;
    // Centres are cell middles in a square from -1 to 1. Instance 127 is column 7 of row 10, so x
    // = -1 + 15 / 12 = 0.25 and y = -1 + 21 / 11 = 0.909. The fourth float fits 0.98 / 12 =
    // 0.0817, a little under half a column's width of 2 / 12. Dent directions have unit length.
    const Expected expected[] = {
        {0, {-0.91666667f, -0.90909091f, -2, 0.081666667f}, {{u, u, u}, {-u, u, u}, {u, -u, u}, {-u, -u, u}}},
        {127,
         {0.25f, 0.90909091f, -2, 0.081666667f},
         {{0.91188165f, -0.21095003f, -0.35209650f},
          {-0.37201227f, -0.78877548f, -0.48932619f},
          {0.37201227f, 0.78877548f, -0.48932619f},
          {-0.91188165f, 0.21095003f, -0.35209650f}}},
    };
    const float depths[4] = {0.5f, 0.25f, 0.3f, 0.45f};
    for (const Expected& e : expected) {
        const SphereInstance& instance = instances[e.Index];
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(instance.Centre[c], e.Centre[c], 1e-6) << e.Index << " centre " << c;
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(instance.Dents[k][c], e.Dents[k][c], 2e-5) << e.Index << " dent " << k;
            // The fourth float is the dent's depth, which is the same in both instances and
            // untouched by the turning of the directions, so it is compared exactly.
            EXPECT_EQ(instance.Dents[k][3], depths[k]);
        }
    }
}

}  // namespace
