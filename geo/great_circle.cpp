// Great circle arcs cut into chords, and the graticule.
#include <algorithm>
#include <cmath>

#include "geo_layers.h"

namespace polyorb {

namespace {

constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;

struct Vector {
    double x, y, z;
};

// Unit vector with x towards latitude 0, longitude 0 and z towards the north pole: latitude 0,
// longitude 90 gives about (0, 1, 0).
Vector vectorOf(double latitude, double longitude) {
    const double phi = latitude * radiansPerDegree;
    const double lambda = longitude * radiansPerDegree;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

SpherePoint pointOf(const Vector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

SpherePoint spherePointOf(double latitude, double longitude) {
    return pointOf(vectorOf(latitude, longitude));
}

// The line must already end with A: only the points after it are added, B included.
void appendArc(SphereLine& line, double latitudeA, double longitudeA, double latitudeB,
               double longitudeB) {
    const Vector a = vectorOf(latitudeA, longitudeA);
    const Vector b = vectorOf(latitudeB, longitudeB);
    const Vector normal = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    // For unit vectors the cross product's length is the sine of the angle between them and the
    // dot product its cosine. A sine near 0 means the same place or opposite ends; the cosine's
    // sign decides.
    const double sine = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    const double cosine = a.x * b.x + a.y * b.y + a.z * b.z;
    if (sine < 1e-12) {
        if (cosine > 0) {
            return;  // the same place: no arc
        }
        // Opposite ends: through the middle of their latitudes and longitudes, two quarter turns.
        const double middleLatitude = (latitudeA + latitudeB) / 2;
        const double middleLongitude = (longitudeA + longitudeB) / 2;
        appendArc(line, latitudeA, longitudeA, middleLatitude, middleLongitude);
        appendArc(line, middleLatitude, middleLongitude, latitudeB, longitudeB);
        return;
    }
    const double angle = std::atan2(sine, cosine);
    // Taking off 1e-9 keeps rounding from adding a chord: a quotient of 10.0000000000001 gives 10,
    // not 11. The floor of 1 serves very short arcs.
    const int chords = std::max(
        1, static_cast<int>(std::ceil(angle / (arcStepDegrees * radiansPerDegree) - 1e-9)));
    for (int i = 1; i < chords; ++i) {
        const double t = static_cast<double>(i) / chords;
        // Weights that keep the point on the sphere at even angles: halfway along 90 degrees both
        // are 0.7071.
        const double wa = std::sin((1 - t) * angle) / sine;
        const double wb = std::sin(t * angle) / sine;
        line.push_back(pointOf({wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z}));
    }
    line.push_back(pointOf(b));
}

SphereLine greatCircleArc(double latitudeA, double longitudeA, double latitudeB,
                          double longitudeB) {
    SphereLine line{spherePointOf(latitudeA, longitudeA)};
    appendArc(line, latitudeA, longitudeA, latitudeB, longitudeB);
    return line;
}

// The step must be positive, or the loops do not advance. A step of 30 gives meridians -150 to 180
// and parallels -60 to 60. The marked lines, longitude 180 and the equator, appear only when the
// step lands on them: 20 skips latitude 0.
Graticule makeGraticule(int stepDegrees) {
    Graticule graticule;
    const int steps = static_cast<int>(std::ceil(1 / arcStepDegrees - 1e-9));
    // Meridians point by point along their longitude: pole to pole is no single great circle.
    for (int longitude = -180 + stepDegrees; longitude <= 180; longitude += stepDegrees) {
        SphereLine meridian;
        for (int i = -90 * steps; i <= 90 * steps; ++i) {
            // Dividing a whole-number counter avoids the drift of adding up fractions.
            meridian.push_back(spherePointOf(static_cast<double>(i) / steps, longitude));
        }
        (longitude == 180 ? graticule.marked : graticule.lines).push_back(std::move(meridian));
    }
    // Parallels are small circles: their chords, a degree of longitude, sag less than a great
    // circle's.
    for (int latitude = -90 + stepDegrees; latitude < 90; latitude += stepDegrees) {
        SphereLine parallel;
        for (int i = -180 * steps; i <= 180 * steps; ++i) {
            parallel.push_back(spherePointOf(latitude, static_cast<double>(i) / steps));
        }
        (latitude == 0 ? graticule.marked : graticule.lines).push_back(std::move(parallel));
    }
    return graticule;
}

}  // namespace polyorb
