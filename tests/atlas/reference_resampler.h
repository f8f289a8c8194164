// The resampling written the plain way, to hold the fast resampler to: a texel's value is the
// mean of the picture over the texel's footprint on the sphere, from a dense grid of points across
// the texel, each mapped through its face onto the sphere and read bilinearly (longitude wrapping
// around, rows clamped at the poles). Double precision throughout; no vectors, tables or threads.
#pragma once

#include <vector>

#include "equirect_picture.h"
#include "resample_test_support.h"

namespace resampletest {

class ReferenceResampler {
  public:
    // A width x height atlas of picture, which must outlive this.
    ReferenceResampler(const polyorb::EquirectPicture& picture, int width, int height);

    // Texel (x, y)'s centre's latitude in degrees, when its centre lies inside a face.
    bool latitudeOf(int x, int y, double& latitude) const;

    // Texel (x, y)'s channels into value, when its centre lies inside a face; false in the
    // gutters, which the reference leaves alone.
    bool texel(int x, int y, std::vector<double>& value) const;

    // The mean over the unit square (x, y) to (x + 1, y + 1) of face's plane, in the face's own
    // units (face.atlas), extended past its edges: a texel of another grid, such as a tile's
    // lattice cell.
    void cellMean(const MeshFace& face, double x, double y, std::vector<double>& value) const;

    // One bilinear read at texel (x, y)'s centre, of the first channel: the resampler at its
    // plainest, to show the bound catches it. The centre must lie inside a face.
    double centreSample(int x, int y) const;

  private:
    const MeshFace* faceOf(int x, int y) const;
    // The bilinear read of the picture at sphere direction d, channel by channel, added to sum.
    void addBilinear(const Vec3& d, std::vector<double>& sum) const;

    polyorb::EquirectPicture picture_;
    std::vector<MeshFace> faces_;
};

}  // namespace resampletest
