/*
 * Gives each vertex that a mesh's triangles use a unit normal, keeping the good ones and repairing
 * the others. unitNormalsOf first refuses values that are not finite, then works on a copy of the
 * mesh's normals: a smooth vertex takes the direction of its position, a flat one the face normal
 * of its triangle. Both repairs end in storeUnit, whose refusal becomes the error.
 */
#include "export_normals.h"

#include <cmath>

namespace polyorb {

namespace {

// Within what a float vector rounded from an exact unit one can be off.
bool isUnit(const float* n) {
    const double length2 = double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2];
    // A normal of (0, 0, 0) is off by 1, and an infinite or NaN one fails the comparison, so these
    // count as not unit.
    return std::fabs(length2 - 1.0) <= 1e-5;
}

// v scaled to length 1 and rounded into out; false when v has no length.
bool storeUnit(const double (&v)[3], float* out) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negation so that a NaN length is refused too; "length <= 0.0" would let it
    // through.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<float>(v[k] / length);
    }
    return true;
}

// Takes the cross product of the edges from a to b and from a to c, so the corner order sets the
// side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). The corners are widened before subtracting,
// because at a radius of 1e-22 the products are near 1e-44, where float has hardly a digit left.
bool faceNormalInto(const float* a, const float* b, const float* c, float* out) {
    const double e1[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const double e2[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
    return storeUnit(cross, out);
}

}  // namespace

bool unitNormalsOf(const Polyorb& mesh, std::vector<float>& normals, std::string& error) {
    for (const std::vector<float>* values : {&mesh.positions, &mesh.texCoords}) {
        for (const float value : *values) {
            if (!std::isfinite(value)) {
                error = "a position or texture coordinate is not a finite number";
                return false;
            }
        }
    }
    normals = mesh.normals;
    const float* positions = mesh.positions.data();
    if (mesh.smooth) {
        for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
            const float* p = &positions[3 * v];
            // The centre is the origin, so a position is its own direction; a vertex at (0, 0, 0)
            // has none and fails in storeUnit.
            const double direction[3] = {p[0], p[1], p[2]};
            if (!isUnit(&normals[3 * v]) && !storeUnit(direction, &normals[3 * v])) {
                error = "a vertex lies at the centre";
                return false;
            }
        }
        return true;
    }
    const std::vector<uint32_t>& corners = mesh.triangleIndices;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        const uint32_t a = corners[t];
        const uint32_t b = corners[t + 1];
        const uint32_t c = corners[t + 2];
        // A triangle whose three normals are good is passed over before its area is looked at.
        if (isUnit(&normals[3 * a]) && isUnit(&normals[3 * b]) && isUnit(&normals[3 * c])) {
            continue;
        }
        float face[3];
        if (!faceNormalInto(&positions[3 * a], &positions[3 * b], &positions[3 * c], face)) {
            error = "some triangles have no area in single precision";
            return false;
        }
        for (const uint32_t v : {a, b, c}) {
            // Good corners keep their normals even when a neighbour in the same triangle is
            // repaired.
            if (!isUnit(&normals[3 * v])) {
                std::copy(face, face + 3, &normals[3 * v]);
            }
        }
    }
    return true;
}

}  // namespace polyorb
