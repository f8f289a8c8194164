// Great circle arcs and the graticule: every point on the sphere, every chord short enough to stay
// above the mesh, the arc on the plane of its ends and the short way round, across the
// antimeridian and over the poles alike.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "geo_layers.h"

namespace {

using polyorb::SphereLine;
using polyorb::SpherePoint;

constexpr double degree = 3.14159265358979323846 / 180;

double dot(const SpherePoint& a, const SpherePoint& b) {
    return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}
double angleBetween(const SpherePoint& a, const SpherePoint& b) {
    const double cx = double{a.y} * b.z - double{a.z} * b.y;
    const double cy = double{a.z} * b.x - double{a.x} * b.z;
    const double cz = double{a.x} * b.y - double{a.y} * b.x;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot(a, b));
}
double longitudeOf(const SpherePoint& p) {
    return std::atan2(p.y, p.x) / degree;
}
double latitudeOf(const SpherePoint& p) {
    return std::asin(std::max(-1.0, std::min(1.0, double{p.z}))) / degree;
}

// Every point on the unit sphere, every chord at most a degree (float rounding aside) and its
// middle no deeper than a 1-degree chord's sag; returns the summed chord angles.
double checkOnSphere(const SphereLine& line) {
    double length = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        EXPECT_NEAR(std::sqrt(dot(line[i], line[i])), 1.0, 1e-6) << "point " << i;
        if (i == 0) {
            continue;
        }
        const double chord = angleBetween(line[i - 1], line[i]);
        EXPECT_LE(chord, polyorb::arcStepDegrees * degree + 1e-6) << "chord " << i;
        const SpherePoint middle{(line[i - 1].x + line[i].x) / 2, (line[i - 1].y + line[i].y) / 2,
                                 (line[i - 1].z + line[i].z) / 2};
        // A 1-degree chord sags 1 - cos(0.5 degree), under the lift the drawers give the lines.
        EXPECT_GE(std::sqrt(dot(middle, middle)), std::cos(0.5 * degree) - 1e-6) << "chord " << i;
        EXPECT_LT(1 - std::cos(0.5 * degree), polyorb::layerLift - 1);
        length += chord;
    }
    return length;
}

struct ArcCase {
    const char* name;
    double latitudeA, longitudeA, latitudeB, longitudeB;
    double degrees;  // the arc's length; 0: the angle between its ends
    bool passes;     // whether it must pass the place below
    double throughLatitude, throughLongitude;
};

const ArcCase arcCases[] = {
    {"along the equator", 0, 0, 0, 90, 90, true, 0, 45},
    {"across the antimeridian, the short way", 0, 179, 0, -179, 2, true, 0, 180},
    {"across the antimeridian at a slant", 10, 170, -10, -170, 0, true, 0, 180},
    {"along a meridian", -60, 20, 60, 20, 120, true, 0, 20},
    {"over the north pole", 89, 0, 89, 180, 2, true, 90, 0},
    {"from the south pole", -90, 0, -45, 60, 45, true, -60, 60},
    {"pole to pole keeps its longitude", -90, 30, 90, 30, 180, true, 0, 30},
    {"opposite on the equator goes by the middle longitude", 0, -60, 0, 120, 180, true, 0, 30},
    {"a long slant", 40, -120, -35, 100, 0, false, 0, 0},
    {"a very short step", 45, 45, 45.000001, 45.000001, 0, false, 0, 0},
};

TEST(GreatCircleArc, StaysOnTheSphereAlongItsGreatCircleTheShortWay) {
    for (const ArcCase& c : arcCases) {
        SCOPED_TRACE(c.name);
        const SphereLine line =
            polyorb::greatCircleArc(c.latitudeA, c.longitudeA, c.latitudeB, c.longitudeB);
        ASSERT_GE(line.size(), 2u);
        const SpherePoint a = polyorb::spherePointOf(c.latitudeA, c.longitudeA);
        const SpherePoint b = polyorb::spherePointOf(c.latitudeB, c.longitudeB);
        EXPECT_EQ(line.front().x, a.x);
        EXPECT_EQ(line.back().z, b.z);
        EXPECT_EQ(line.back().y, b.y);
        const double length = checkOnSphere(line);
        // The chords together are as long as the arc: no detour, no way round the long side.
        const double expected = c.degrees != 0 ? c.degrees * degree : angleBetween(a, b);
        EXPECT_NEAR(length, expected, 1e-4);
        // At most a degree a chord, and not many more chords than that needs.
        EXPECT_LE(line.size(), static_cast<std::size_t>(length / degree) + 3);
        if (c.passes) {
            const SpherePoint through =
                polyorb::spherePointOf(c.throughLatitude, c.throughLongitude);
            double nearest = 10;
            for (std::size_t i = 1; i < line.size(); ++i) {
                // The distance from the place to the chord's arc, within the chord's span.
                const double toEnds =
                    angleBetween(line[i - 1], through) + angleBetween(through, line[i]);
                nearest = std::min(nearest, toEnds - angleBetween(line[i - 1], line[i]));
            }
            EXPECT_LT(nearest, 1e-4)
                << "does not pass " << c.throughLatitude << ", " << c.throughLongitude;
        }
    }
}

TEST(GreatCircleArc, MeridianAndEquatorKeepTheirCoordinates) {
    for (const SpherePoint& p : polyorb::greatCircleArc(-80, -75, 80, -75)) {
        EXPECT_NEAR(longitudeOf(p), -75, 1e-4);
    }
    for (const SpherePoint& p : polyorb::greatCircleArc(0, -170, 0, 170)) {
        EXPECT_NEAR(latitudeOf(p), 0, 1e-5);
        // The short way, 20 degrees over the antimeridian, not 340 through Greenwich.
        EXPECT_GE(std::abs(longitudeOf(p)), 170 - 1e-4);
    }
}

TEST(GreatCircleArc, TheSamePlaceTwiceIsOnePoint) {
    EXPECT_EQ(polyorb::greatCircleArc(12, 34, 12, 34).size(), 1u);
    // At a pole every longitude is the same place.
    EXPECT_EQ(polyorb::greatCircleArc(90, 0, 90, 135).size(), 1u);
}

TEST(Graticule, EveryFifteenDegreesWithTheEquatorAndTheDateLineMarked) {
    const polyorb::Graticule graticule = polyorb::makeGraticule(15);
    std::set<long> meridians;
    std::set<long> parallels;
    for (const SphereLine& line : graticule.lines) {
        checkOnSphere(line);
        const SpherePoint& first = line.front();
        const SpherePoint& middle = line[line.size() / 2];
        if (std::abs(latitudeOf(first) + 90) < 1e-3) {
            EXPECT_NEAR(latitudeOf(line.back()), 90, 1e-3);
            meridians.insert(std::lround(longitudeOf(middle)));
            for (const SpherePoint& p : line) {
                EXPECT_NEAR(p.x * std::sin(longitudeOf(middle) * degree),
                            p.y * std::cos(longitudeOf(middle) * degree), 1e-6);
            }
        } else {
            parallels.insert(std::lround(latitudeOf(first)));
            for (const SpherePoint& p : line) {
                EXPECT_NEAR(latitudeOf(p), latitudeOf(first), 1e-4);
            }
            EXPECT_NEAR(angleBetween(line.front(), line.back()), 0, 1e-6) << "closed";
        }
    }
    std::set<long> expectedMeridians;
    for (long longitude = -165; longitude <= 165; longitude += 15) {
        expectedMeridians.insert(longitude);
    }
    EXPECT_EQ(meridians, expectedMeridians);
    EXPECT_EQ(parallels, (std::set<long>{-75, -60, -45, -30, -15, 15, 30, 45, 60, 75}));

    ASSERT_EQ(graticule.marked.size(), 2u);
    checkOnSphere(graticule.marked[0]);
    checkOnSphere(graticule.marked[1]);
    for (const SpherePoint& p : graticule.marked[0]) {
        EXPECT_NEAR(p.y, 0, 1e-6) << "the date line";
        EXPECT_LE(p.x, 1e-6);
    }
    EXPECT_NEAR(latitudeOf(graticule.marked[0].front()), -90, 1e-3);
    EXPECT_NEAR(latitudeOf(graticule.marked[0].back()), 90, 1e-3);
    for (const SpherePoint& p : graticule.marked[1]) {
        EXPECT_NEAR(p.z, 0, 1e-6) << "the equator";
    }
}

}  // namespace
