// The camera of the tiles mode: the eye on a line through the sphere's centre, at an altitude
// above the unit sphere that the wheel and right drags change in steps proportional to it, from
// far out down to a ten-thousandth of the radius. Orbit angles are the viewer's own (orbitYaw,
// orbitPitch); what they mean is the same as for the mesh.
#pragma once

#include <array>

namespace polyorb {

using Vec3 = std::array<double, 3>;

struct TileCamera {
    static constexpr double lowestAltitude = 1e-4;
    static constexpr double highestAltitude = 30.0;
    static constexpr double fieldOfViewDegrees = 45.0;

    double altitude = 2.0;  // eye above the surface, radii: the mesh view's distance of 3

    // One wheel notch in (true) or out, a step of the altitude itself.
    void wheel(bool in);
    // A right drag of dy window pixels, down (positive) bringing the ground nearer.
    void rightDrag(double dy);
    // Degrees of orbit per window pixel so that the ground under the middle of a window of the
    // given height follows the pointer; never more than the mesh view's one degree.
    double degreesPerPixel(int windowHeight) const;

    // Near and far planes: near a fraction of the altitude, far just past the horizon, so the
    // ground is never clipped and the depth buffer keeps its precision close to the ground.
    double nearPlane() const;
    double farPlane() const;
    // Screen pixels per model unit at distance 1 from the eye, for a window of that height.
    static double focalPixels(int windowHeight);
};

// The view's rotation, model to eye, for the orbit angles: the same as the mesh view's
// glRotatef(pitch, 1,0,0) glRotatef(yaw, 0,1,0) glRotatef(-90, 1,0,0). Row-major 3x3.
using Rotation = std::array<double, 9>;
Rotation viewRotation(double yawDegrees, double pitchDegrees);
// The eye in model coordinates at distance from the centre, for that rotation.
Vec3 eyePosition(const Rotation& rotation, double distance);
Vec3 rotate(const Rotation& rotation, const Vec3& v);

}  // namespace polyorb
