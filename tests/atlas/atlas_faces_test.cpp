// The faces of the atlas picture: their fills, their numbers, and whether the mesh's texture
// coordinates land on the face each triangle was cut from.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "atlas_test_support.h"

using polyorb::backgroundColour;
using polyorb::faceColour;
using polyorb::inkColour;
using polyorb::Rgb;

using namespace atlastest;

namespace {

// The level-0 faces as the flat level-1 mesh puts them on the atlas: triangle f is face f.
const std::vector<TexTriangle>& levelZeroFaces() {
    static const std::vector<TexTriangle> faces = texTriangles(Polyorb(1.0f, 1, false));
    return faces;
}

std::array<double, 2> centroid(const TexTriangle& triangle) {
    return blend(triangle, 1.0 / 3, 1.0 / 3, 1.0 / 3);
}

// A point of the face well away from its number and its edges.
Rgb plainFill(const Picture& picture, int face) {
    const std::array<double, 2> p = blend(levelZeroFaces()[face], 4.0 / 6, 1.0 / 6, 1.0 / 6);
    return picture.atTexCoord(p[0], p[1]);
}

}  // namespace

TEST(AtlasFaces, TwentyDistinctBrightFills) {
    const Picture& picture = atlasPicture();
    std::vector<Rgb> fills;
    for (int face = 0; face < 20; ++face) {
        const Rgb fill = plainFill(picture, face);
        EXPECT_GE(luma(fill), 64.0) << "face " << face << " " << fill;
        EXPECT_GT(colourDistance(fill, inkColour), 100) << "face " << face;
        EXPECT_GT(colourDistance(fill, backgroundColour), 100) << "face " << face;
        for (int other = 0; other < face; ++other) {
            EXPECT_GE(colourDistance(fill, fills[other]), 48)
                << "faces " << other << " and " << face << ": " << fills[other] << " " << fill;
        }
        fills.push_back(fill);
    }
}

// Near each centre there is ink on the plain fill, and the ink differs from face to face.
TEST(AtlasFaces, EachFaceShowsItsOwnNumberAtItsCentre) {
    const Picture& picture = atlasPicture();
    const int reach = 48;
    std::vector<std::vector<bool>> inkMasks;
    for (int face = 0; face < 20; ++face) {
        const std::array<double, 2> centre = centroid(levelZeroFaces()[face]);
        const int cx = static_cast<int>(centre[0] * picture.width);
        const int cy = static_cast<int>(centre[1] * picture.height);
        const Rgb fill = plainFill(picture, face);
        std::vector<bool> mask;
        int inked = 0;
        int strays = 0;
        for (int y = cy - reach; y <= cy + reach; ++y) {
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const Rgb colour = picture.at(x, y);
                mask.push_back(colour == inkColour);
                inked += colour == inkColour;
                strays += colour != inkColour && colour != fill;
            }
        }
        EXPECT_GE(inked, 300) << "face " << face;
        EXPECT_EQ(strays, 0) << "face " << face << ": the number sits on the plain fill";
        // The number is inside the box: its border rows and columns are bare.
        for (int i = 0; i <= 2 * reach; ++i) {
            const int last = 2 * reach;
            const int side = 2 * reach + 1;
            EXPECT_FALSE(mask[i] || mask[last * side + i] || mask[i * side] ||
                         mask[i * side + last])
                << "face " << face << ": number reaches the box border";
        }
        for (int other = 0; other < face; ++other) {
            EXPECT_NE(mask, inkMasks[other]) << "faces " << other << " and " << face;
        }
        inkMasks.push_back(mask);
    }
}

namespace {

// Face (4 * column + kind) of each level-0 triangle of the smooth build, in its order.
constexpr int smoothTriangleFace[20] = {0,  4,  8,  12, 16, 1, 2, 5,  6,  9,
                                        10, 13, 14, 17, 18, 3, 7, 11, 15, 19};

struct MeshCase {
    int level;
    bool smooth;
};

void PrintTo(const MeshCase& mesh, std::ostream* out) {
    *out << (mesh.smooth ? "smooth" : "flat") << " level " << mesh.level;
}

std::string meshCaseName(const testing::TestParamInfo<MeshCase>& info) {
    return std::string(info.param.smooth ? "Smooth" : "Flat") + "Level" +
           std::to_string(info.param.level);
}

class AtlasMapping : public testing::TestWithParam<MeshCase> {};

int sourceFace(int triangle, const MeshCase& mesh) {
    const int perFace = mesh.level >= 2 ? mesh.level * mesh.level : 1;
    const int levelZero = triangle / perFace;
    return mesh.smooth ? smoothTriangleFace[levelZero] : levelZero;
}

// Samples each triangle at its centroid and half-way from there to each corner. Ink is skipped
// (edges and numbers); every other sample must be the fill of the triangle's face. A triangle
// that is ink at every sample must lie under the face's number, close to the face's centre.
std::string wrongTriangles(const Picture& picture, const MeshCase& meshCase) {
    const Polyorb mesh(1.0f, meshCase.level, meshCase.smooth);
    const std::vector<TexTriangle> triangles = texTriangles(mesh);
    const double weights[4][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3},
                                  {4.0 / 6, 1.0 / 6, 1.0 / 6},
                                  {1.0 / 6, 4.0 / 6, 1.0 / 6},
                                  {1.0 / 6, 1.0 / 6, 4.0 / 6}};
    std::ostringstream report;
    int wrong = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const int face = sourceFace(static_cast<int>(i), meshCase);
        const Rgb fill = faceColour(face);
        const std::array<double, 2> c = centroid(triangles[i]);
        int fills = 0;
        bool good = true;
        for (const auto& w : weights) {
            const std::array<double, 2> p = blend(triangles[i], w[0], w[1], w[2]);
            const Rgb colour = picture.atTexCoord(p[0], p[1]);
            fills += colour == fill;
            good = good && (colour == fill || colour == inkColour);
        }
        if (fills == 0 && good) {
            const std::array<double, 2> centre = centroid(levelZeroFaces()[face]);
            good = std::hypot((c[0] - centre[0]) * 2048, (c[1] - centre[1]) * 1024) < 80.0;
        }
        if (!good && ++wrong <= 5) {
            report << "triangle " << i << " of face " << face << " at (" << c[0] * 2048 << ", "
                   << c[1] * 1024 << ") shows " << picture.atTexCoord(c[0], c[1])
                   << ", its face is " << fill << "\n";
        }
    }
    if (wrong > 0) {
        report << wrong << " of " << triangles.size() << " triangles wrong\n";
    }
    return report.str();
}

}  // namespace

// The same template drawn at another size, with another aspect, must fit the mesh as well.
TEST_P(AtlasMapping, EveryTriangleShowsTheFaceItWasCutFrom) {
    EXPECT_EQ(wrongTriangles(atlasPicture(), GetParam()), "");
    EXPECT_EQ(wrongTriangles(atlasPicture("1000x700"), GetParam()), "") << "at 1000x700";
}

INSTANTIATE_TEST_SUITE_P(Levels, AtlasMapping,
                         testing::Values(MeshCase{1, false}, MeshCase{2, false}, MeshCase{3, false},
                                         MeshCase{7, false}, MeshCase{20, false}, MeshCase{1, true},
                                         MeshCase{2, true}, MeshCase{3, true}, MeshCase{7, true},
                                         MeshCase{20, true}),
                         meshCaseName);

namespace {

struct Pixel {
    double x, y;
};

Pixel atlasPixel(const std::array<double, 2>& texCoord, const Picture& picture) {
    return {texCoord[0] * picture.width, texCoord[1] * picture.height};
}

}  // namespace

// The outline runs a few pixels inside each face, not on its edges: along every edge the face's
// fill reaches the cut, then comes the ink, then the fill again; and at every corner, where the
// mesh's points sit, the face shows its fill.
TEST(AtlasFaces, OutlineLiesInsideEachFaceClearOfTheCuts) {
    const Picture& picture = atlasPicture();
    struct Step {
        double inside;  // pixels from the edge; a sampled pixel's centre is within 0.71 of it
        bool ink;
    };
    const Step across[] = {{1.2, false}, {2.0, false}, {4.0, true}, {6.5, false}, {9.0, false}};
    for (int face = 0; face < 20; ++face) {
        const Rgb fill = faceColour(face);
        std::array<Pixel, 3> corner;
        for (int i = 0; i < 3; ++i) {
            corner[i] = atlasPixel(levelZeroFaces()[face][i], picture);
        }
        const Pixel centre = {(corner[0].x + corner[1].x + corner[2].x) / 3,
                              (corner[0].y + corner[1].y + corner[2].y) / 3};
        for (int i = 0; i < 3; ++i) {
            const Pixel a = corner[i];
            const Pixel b = corner[(i + 1) % 3];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            double nx = -(b.y - a.y) / length;
            double ny = (b.x - a.x) / length;
            if (nx * (centre.x - a.x) + ny * (centre.y - a.y) < 0) {
                nx = -nx;
                ny = -ny;
            }
            for (const double along : {0.2, 0.5, 0.8}) {
                const Pixel onEdge = {a.x + along * (b.x - a.x), a.y + along * (b.y - a.y)};
                for (const Step& step : across) {
                    const Rgb seen =
                        picture.at(onEdge.x + step.inside * nx, onEdge.y + step.inside * ny);
                    EXPECT_EQ(seen, step.ink ? inkColour : fill)
                        << "face " << face << ", edge " << i << " at " << along << ", "
                        << step.inside << " px inside";
                }
            }
            // Towards the centre from the corner: the first pixels are the face's fill.
            const double toCentre = std::hypot(centre.x - a.x, centre.y - a.y);
            for (const double distance : {1.5, 3.0, 4.5}) {
                const Rgb seen = picture.at(a.x + distance * (centre.x - a.x) / toCentre,
                                            a.y + distance * (centre.y - a.y) / toCentre);
                EXPECT_EQ(seen, fill)
                    << "face " << face << ", corner " << i << ", " << distance << " px in";
            }
        }
    }
}
