// The tests' one way into single build steps of Polyorb, which callers of the class cannot reach.
#pragma once

#include <cstdint>
#include <vector>

#include "polyorb/polyorb.h"
#include "polyorb_inline.h"

class PolyorbTestPeer {
  public:
    static uint32_t addSharedVertex(Polyorb& mesh, const Polyorb::Vec3& position,
                                    const Polyorb::Vec3& normal, const Polyorb::Vec2& texCoord) {
        return mesh.addSharedVertex(position.data(), normal.data(), texCoord.data());
    }
    static bool onSeam(const Polyorb::Vec2& texCoord) {
        return Polyorb::onSeam(texCoord[0], texCoord[1]);
    }
    static std::vector<float> icosahedronVertices() { return Polyorb::icosahedronVertices(); }
    static Polyorb::Vec3 faceNormal(const Polyorb::Vec3& p1, const Polyorb::Vec3& p2,
                                    const Polyorb::Vec3& p3) {
        return Polyorb::faceNormal(p1.data(), p2.data(), p3.data());
    }
};
