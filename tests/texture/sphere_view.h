// Where a point of an icosahedron face appears in the viewer's window and which point of the
// atlas it shows, worked out from the icosahedron, its unfolded net and the viewer's camera: the
// model the pictures are checked against.
#pragma once

#include <array>
#include <vector>

// The camera as the mouse leaves it: degrees of spin about the pole and tilt towards the viewer,
// and the distance of the sphere's centre from the eye.
struct Orbit {
    double yaw = 0;
    double pitch = 0;
    double distance = 3;
};

struct FaceSample {
    int face = 0;
    double screenX = 0;  // window pixels, origin at the top left, y down
    double screenY = 0;
    double atlasX = 0;  // atlas units: 2048 across and 1024 down whatever the picture's size
    double atlasY = 0;
    double facing = 0;  // cosine between the surface normal and the direction to the eye
};

// Where a point of the unit sphere (model coordinates, +Z the pole) appears in a width x height
// window; atlasX and atlasY are left 0 and face is -1.
FaceSample projectSpherePoint(const std::array<double, 3>& point, const Orbit& orbit, int width,
                              int height);

// The point with the given barycentric weights on the corners of face f (0 to 19, 4 * column +
// kind), pushed out onto the sphere, for a width x height window.
FaceSample sampleFace(int face, const std::array<double, 3>& weights, const Orbit& orbit, int width,
                      int height);

// Three points of every face, each closer to one corner (weights 0.6, 0.2, 0.2): inside the face
// and away from its edges and from the number at its centre.
std::vector<FaceSample> faceSamples(const Orbit& orbit, int width, int height);
