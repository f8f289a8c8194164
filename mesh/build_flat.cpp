// The flat mesh: 20 atlas triangles, each with three vertices of its own.
#include "polyorb/polyorb.h"
#include "polyorb_inline.h"

void Polyorb::buildFlat() {
    const std::vector<float> base = icosahedronVertices();
    const RetiredArrays previous = clearArrays();  // freed when the build returns

    const float s = atlasHalfWidth;
    for (uint32_t c = 0; c < 5; ++c) {
        const float a = static_cast<float>(2 * c);
        const uint32_t u = 1 + c;
        const uint32_t un = 1 + (c + 1) % 5;
        const uint32_t l = 6 + c;
        const uint32_t ln = 6 + (c + 1) % 5;
        const float tex[6][2] = {{(a + 1) * s, atlasRows[0]}, {a * s, atlasRows[1]},
                                 {(a + 2) * s, atlasRows[1]}, {(a + 1) * s, atlasRows[2]},
                                 {(a + 3) * s, atlasRows[2]}, {(a + 2) * s, atlasRows[3]}};
        // F1 apex up, F2 inverted, F3 upright, F4 apex down: corners, then their atlas points.
        const uint32_t faces[4][6] = {
            {0, u, un, 0, 1, 2}, {u, l, un, 1, 3, 2}, {un, l, ln, 2, 3, 4}, {l, 11, ln, 3, 5, 4}};
        for (const uint32_t* face : faces) {
            const float* p[3] = {&base[face[0] * 3], &base[face[1] * 3], &base[face[2] * 3]};
            const Vec3 normal = faceNormal(p[0], p[1], p[2]);
            const uint32_t v = vertexCount();
            for (const float* corner : p) {
                appendFloats(positions, corner, 3);
            }
            for (int k = 0; k < 3; ++k) {
                appendFloats(normals, normal.data(), 3);
            }
            for (int k = 3; k < 6; ++k) {
                appendFloats(texCoords, tex[face[k]], 2);
            }
            appendTriangle(v, v + 1, v + 2);
        }
        // The six icosahedron edges this column owns, taken from F1, F2 and F4.
        const uint32_t b = 12 * c;
        appendWire(b, b + 1);
        appendWire(b + 3, b + 4);
        appendWire(b + 3, b + 5);
        appendWire(b + 4, b + 5);
        appendWire(b + 9, b + 10);
        appendWire(b + 9, b + 11);
    }

    // From level 2 on, the subdivision writes the drawing array along with the others.
    if (subdivision > 1) {
        subdivideFlat();
    } else {
        rebuildInterleaved();
    }
}
