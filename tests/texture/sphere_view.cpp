#include "sphere_view.h"

#include <cmath>

namespace {

using Vec = std::array<double, 3>;

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * pi / 180.0;
}

// The 12 corners for radius 1: the poles on the z axis, two rings of five between them at
// 26.57 degrees of latitude, the upper ring starting at -126 degrees of longitude and the lower
// at -90.
std::array<Vec, 12> icosahedron() {
    const double elevation = std::atan(0.5);
    const double ring = std::cos(elevation);
    const double z = std::sin(elevation);
    std::array<Vec, 12> v{};
    v[0] = {0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        const double upper = radians(-126.0 + 72.0 * i);
        const double lower = radians(-90.0 + 72.0 * i);
        v[1 + i] = {ring * std::cos(upper), ring * std::sin(upper), z};
        v[6 + i] = {ring * std::cos(lower), ring * std::sin(lower), -z};
    }
    v[11] = {0, 0, -1};
    return v;
}

struct NetFace {
    std::array<int, 3> corners;
    std::array<std::array<double, 2>, 3> atlas;  // atlas units, in the corners' order
};

// Column c of the net holds faces 4c to 4c + 3: apex up at the north pole, inverted, upright,
// apex down at the south pole. Each atlas triangle is 372 units wide, rows lie at 0, 322, 644
// and 966.
NetFace netFace(int face) {
    const int c = face / 4;
    const int u = 1 + c;
    const int un = 1 + (c + 1) % 5;
    const int l = 6 + c;
    const int ln = 6 + (c + 1) % 5;
    const double s = 186.0;
    const double a = 2.0 * c;
    const std::array<double, 2> t0 = {(a + 1) * s, 0};
    const std::array<double, 2> t1 = {a * s, 322};
    const std::array<double, 2> t2 = {(a + 2) * s, 322};
    const std::array<double, 2> t3 = {(a + 1) * s, 644};
    const std::array<double, 2> t4 = {(a + 3) * s, 644};
    const std::array<double, 2> t5 = {(a + 2) * s, 966};
    switch (face % 4) {
        case 0:
            return {{0, u, un}, {t0, t1, t2}};
        case 1:
            return {{u, l, un}, {t1, t3, t2}};
        case 2:
            return {{un, l, ln}, {t2, t3, t4}};
        default:
            return {{l, 11, ln}, {t3, t5, t4}};
    }
}

// The viewer turns the mesh's pole up the screen (-90 degrees about x), spins it by the yaw
// about the screen's vertical, tilts it by the pitch about the screen's horizontal and moves
// it away from the eye.
Vec rotate(const Vec& p, const Orbit& orbit) {
    Vec v = {p[0], p[2], -p[1]};
    const double cy = std::cos(radians(orbit.yaw));
    const double sy = std::sin(radians(orbit.yaw));
    v = {v[0] * cy + v[2] * sy, v[1], -v[0] * sy + v[2] * cy};
    const double cp = std::cos(radians(orbit.pitch));
    const double sp = std::sin(radians(orbit.pitch));
    return {v[0], v[1] * cp - v[2] * sp, v[1] * sp + v[2] * cp};
}

}  // namespace

FaceSample sampleFace(int face, const std::array<double, 3>& weights, const Orbit& orbit, int width,
                      int height) {
    static const std::array<Vec, 12> corners = icosahedron();
    const NetFace net = netFace(face);
    Vec point = {0, 0, 0};
    double atlasX = 0;
    double atlasY = 0;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            point[k] += weights[i] * corners[net.corners[i]][k];
        }
        atlasX += weights[i] * net.atlas[i][0];
        atlasY += weights[i] * net.atlas[i][1];
    }
    const double length =
        std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
    FaceSample sample = projectSpherePoint(
        {point[0] / length, point[1] / length, point[2] / length}, orbit, width, height);
    sample.face = face;
    sample.atlasX = atlasX;
    sample.atlasY = atlasY;
    return sample;
}

FaceSample projectSpherePoint(const std::array<double, 3>& point, const Orbit& orbit, int width,
                              int height) {
    FaceSample sample;
    sample.face = -1;
    const Vec normal = rotate(point, orbit);
    const Vec eye = {normal[0], normal[1], normal[2] - orbit.distance};
    const double eyeLength = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    sample.facing = -(normal[0] * eye[0] + normal[1] * eye[1] + normal[2] * eye[2]) / eyeLength;
    // 45 degrees of vertical field of view.
    const double focal = height / 2.0 / std::tan(radians(22.5));
    sample.screenX = width / 2.0 + focal * eye[0] / -eye[2];
    sample.screenY = height / 2.0 - focal * eye[1] / -eye[2];
    return sample;
}

std::vector<FaceSample> faceSamples(const Orbit& orbit, int width, int height) {
    std::vector<FaceSample> samples;
    for (int face = 0; face < 20; ++face) {
        for (const std::array<double, 3>& weights :
             {std::array<double, 3>{0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}}) {
            samples.push_back(sampleFace(face, weights, orbit, width, height));
        }
    }
    return samples;
}
