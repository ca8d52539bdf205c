// The depth-only and anti-aliasing scenes against values worked out outside this code (a separate
// script of the generator and the matrix products, in double precision).
#include <gtest/gtest.h>

#include <algorithm>

#include "gpu/instruments/MsaaScene.h"
#include "gpu/instruments/ShadowScene.h"

using namespace QRVNativeInternal;

namespace {

// The tolerance is 2e-5 for values up to 1 in size and grows with larger ones: an expected
// -13.253504 may be off by about 2.7e-4. The translation sits at floats 3, 7 and 11, the transpose
// of the row-vector matrices that the corner check below multiplies by.
void ExpectColumns(const GpuMatrix& got, const std::array<double, 16>& expected, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], expected[i], 2e-5 * std::max(1.0, std::abs(expected[i])))
        << what << ", float " << i;
}

// Vertices come four to a face and indices six to a face, so face f starts at vertex 4f and index
// 6f. The test relies on that layout when it jumps straight to face 3 at vertex 12 and face 5 at
// index 30.
TEST(ShadowScene, CubeCornersFacesAndWinding) {
    const CubeMesh cube = BuildCube();
    // Face 0 is corners (0, 1, 3, 2): x = −0.5 throughout; z follows bit 0, y bit 1.
    const float face0[4][3] = {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(cube.Vertices[k].X, face0[k][0]);
        EXPECT_EQ(cube.Vertices[k].Y, face0[k][1]);
        EXPECT_EQ(cube.Vertices[k].Z, face0[k][2]);
    }
    // Face 3 is corners (4, 6, 7, 5): x = +0.5.
    for (int k = 12; k < 16; ++k) EXPECT_EQ(cube.Vertices[k].X, 0.5f);
    // Face 5 starts at vertex 4 · 5 = 20 and uses its corners in the order 0, 2, 1 and 0, 3, 2.
    // Swapping two indices of a triangle would turn it inside out.
    const uint16_t face5[6] = {20, 22, 21, 20, 23, 22};
    EXPECT_TRUE(std::equal(face5, face5 + 6, cube.Indices.begin() + 30));
    // Every triangle faces outwards under the pipeline's clockwise-front rule: its normal, taken
    // with the winding seen from outside as clockwise, points away from the centre.
    for (int t = 0; t < 12; ++t) {
        const Position3 &a = cube.Vertices[cube.Indices[3 * t]], &b = cube.Vertices[cube.Indices[3 * t + 1]],
                        &c = cube.Vertices[cube.Indices[3 * t + 2]];
        const float u[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z}, v[3] = {c.X - a.X, c.Y - a.Y, c.Z - a.Z};
        // This is the cross product u × v, which points inwards when the corners run clockwise as
        // seen from outside. On face 0 the order 0, 2, 1 gives u = (0, 1, 1), v = (0, 0, 1) and n
        // = (1, 0, 0); the centre has x = -0.5, so the dot product is -0.5. That is why the check
        // asks for a negative value.
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float centre[3] = {(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3, (a.Z + b.Z + c.Z) / 3};
        EXPECT_LT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f) << "triangle " << t;
    }
}

// The grid has 64 × 64 vertices one unit apart, with x rising from -32 to 31 and z falling from 32
// to -31. A zero tolerance makes the x and z checks exact, while the heights get 1e-5.
TEST(ShadowScene, HeightFieldIsOneStripOverEveryVertex) {
    const HeightFieldMesh field = BuildHeightField();
    ASSERT_EQ(field.Vertices.size(), 4096u);
    ASSERT_EQ(field.Indices.size(), kHeightFieldIndexCount);
    EXPECT_EQ(*std::max_element(field.Indices.begin(), field.Indices.end()), 4095u);
    EXPECT_NEAR(field.Vertices[0].X, -32, 0);
    EXPECT_NEAR(field.Vertices[0].Y, 0.03178085, 1e-5);
    EXPECT_NEAR(field.Vertices[0].Z, 32, 0);
    EXPECT_NEAR(field.Vertices[4095].X, 31, 0);
    EXPECT_NEAR(field.Vertices[4095].Y, 0.10455072, 1e-5);
    EXPECT_NEAR(field.Vertices[4095].Z, -31, 0);
    // Row 0's pairs, then the two joining indices, then row 1 begins.
    const uint32_t start[4] = {0, 64, 1, 65};
    EXPECT_TRUE(std::equal(start, start + 4, field.Indices.begin()));
    // Row 0 fills indices 0 to 127 and ends with vertex 127. Repeating 127 and then 64 yields
    // triangles without area, so the strip moves to row 1 without drawing across the field.
    const uint32_t join[4] = {127, 127, 64, 64};
    EXPECT_TRUE(std::equal(join, join + 4, field.Indices.begin() + 127));
    EXPECT_EQ(field.Indices.back(), 4095u);
}

// The expected numbers describe an eye at (0, 0.7, 3.5) looking down -z and slightly downwards. In
// the projection, w = -z, and depth runs from 0 at z = -0.01 to 1 at z = -100: (0.010001 -
// 0.010001) / 0.01 = 0 and (100.01 - 0.010001) / 100 = 1. The equal x and y factors mean a square
// picture.
TEST(ShadowScene, CameraMatricesColumnByColumn) {
    const CameraConstants camera = BuildCameraConstants();
    ExpectColumns(camera.View, {1, 0, 0, 0, 0, 0.97485851, -0.22282480, 0.097485851, 0, 0.22282480, 0.97485851,
                                -3.5679821, 0, 0, 0, 1},
                  "view");
    ExpectColumns(camera.Projection, {1.4281478, 0, 0, 0, 0, 1.4281478, 0, 0, 0, 0, -1.0001000, -0.010001000, 0, 0,
                                      -1, 0},
                  "projection");
}

// The height-field matrices accumulate, so an error in one carries into the next. From field 0 to
// field 1 the position moves by (0, 2, -2); the next move is that same offset turned by field 1's
// rotation, (-0.397, 2.504, -1.254), which takes y from -3 to -0.496.
TEST(ShadowScene, InstanceMatricesFromTheSeedAndTheStep) {
    const std::vector<GpuMatrix> fields = GpuMatrices(BuildHeightFieldWorlds());
    ASSERT_EQ(fields.size(), kHeightFieldCount);
    ExpectColumns(fields[0], {1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1, -10, 0, 0, 0, 1}, "height field 0");
    ExpectColumns(fields[1], {0.98006658, 0, 0.19866933, 0, 0.060838465, 0.95195763, -0.30012557, -3, -0.18912478,
                              0.30622978, 0.93298185, -12, 0, 0, 0, 1},
                  "height field 1");
    ExpectColumns(fields[2], {0.92295720, 0.060838465, 0.38006405, -0.39733866, 0.17430257, 0.81431594, -0.55363180,
                              -0.49583361, -0.34317432, 0.57722459, 0.74097446, -13.253504, 0, 0, 0, 1},
                  "height field 2");

    const std::vector<VectorMath::Matrix> worlds = BuildCubeWorlds();
    ASSERT_EQ(worlds.size(), kCubeCount);
    const std::vector<GpuMatrix> cubes = GpuMatrices(worlds);
    ExpectColumns(cubes[0], {0.16742727, 0, -0.13778641, 8.3762322, 0.050451735, 0.20177539, 0.061305004, -1.6204108,
                             0.12821746, -0.079395724, 0.15579984, -11.562548, 0, 0, 0, 1},
                  "cube 0");
    ExpectColumns(cubes[1], {0.58363394, 0, -0.43879700, -5.1261330, -0.41230951, -0.24985157, -0.54840354, 2.0208136,
                             -0.15014550, 0.68610902, -0.19970512, -10.897488, 0, 0, 0, 1},
                  "cube 1");
    // A corner of cube 0 through its world matrix (p·M).
    const VectorMath::Vector corner = VectorMath::Transform3(VectorMath::Set(0.5f, 0.5f, 0.5f, 1), worlds[0]);
    // By hand: x = 8.3762322 + 0.5 · (0.16742727 + 0 - 0.13778641) = 8.3910526. Taking the matrix
    // the wrong way round would mix the translation into w instead.
    EXPECT_NEAR(corner[0], 8.3910526, 2e-5);
    EXPECT_NEAR(corner[1], -1.4636447, 2e-5);
    EXPECT_NEAR(corner[2], -11.460237, 2e-5);
    // Scales lie in [0, 1]: the upper-left 3 × 3 block's rows have length s.
    for (const VectorMath::Matrix& m : worlds) {
        // The first row is enough when the scale is the same on all three axes. The square root
        // cannot be negative, so the upper bound alone needs an assertion, with 1e-5 left for
        // rounding.
        const float s = std::sqrt(VectorMath::Dot3(m.Row[0], m.Row[0]));
        ASSERT_LE(s, 1.0f + 1e-5f);
    }
    // A second build must reproduce the last cube checked here, which fails if the random sequence
    // carries on from the first call instead of starting again.
    EXPECT_EQ(GpuMatrices(BuildCubeWorlds())[9999], cubes[9999]);
}

// The colours show the order of the draws. SceneTablesTest lists the same sequence as 8, 35, 20,
// 91, 31, 207, 240, 252, 232, 93: a vertex takes two draws for x and y, then three for its colour,
// so vertex 0 gets (20, 91, 31) and vertex 1 gets (252, 232, 93). An extra or reordered draw
// shifts all that follows.
TEST(MsaaScene, TrianglesAndRotationsFromTheFixedSeed) {
    const auto triangles = MsaaTriangles();
    struct Expected {
        int Index;
        float X, Y;
        uint8_t R, G, B;
    };
    for (const Expected& e : {Expected{0, -0.92980743f, -0.72099979f, 20, 91, 31},
                              Expected{1, 0.62926115f, 0.88677633f, 252, 232, 93}}) {
        const MsaaVertex& v = triangles[e.Index];
        EXPECT_NEAR(v.Position[0], e.X, 1e-6);
        EXPECT_NEAR(v.Position[1], e.Y, 1e-6);
        EXPECT_EQ(v.Position[2], 0.0f);
        EXPECT_EQ(v.Colour[0], e.R);
        EXPECT_EQ(v.Colour[1], e.G);
        EXPECT_EQ(v.Colour[2], e.B);
    }
    for (const MsaaVertex& v : triangles) ASSERT_EQ(v.Colour[3], 204);
    const auto rotations = MsaaRotationTable();
    // Entry 0 must be the exact identity. The other values checked fit a turn of (16 - i) ·
    // 0.39275 with its sine in M[1]: entry 1 turns by 5.89125, whose sine is -0.38197769, and
    // entry 15 by 0.39275.
    EXPECT_EQ(rotations[0].M[0], 1.0f);
    EXPECT_EQ(rotations[0].M[1], 0.0f);
    EXPECT_NEAR(rotations[1].M[0], 0.92417155, 1e-6);
    EXPECT_NEAR(rotations[1].M[1], -0.38197769, 1e-6);
    EXPECT_NEAR(rotations[1].M[2], 0.38197769, 1e-6);
    EXPECT_NEAR(rotations[15].M[1], std::sin(0.39275), 1e-6);
}

}  // namespace
