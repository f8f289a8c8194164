/*
 * Computes an atlas texel's expected value by brute force. A texel is first matched to the mesh
 * face holding its centre; face weights then turn points of the texel into sphere directions,
 * picturePoint turns those into picture positions, and addBilinear adds what it reads there to a
 * running sum. cellMean owns that sum: it clears it, fills it from an n x n grid and divides at
 * the end. Nothing changes after construction, so calls may come in any order.
 */
#include "reference_resampler.h"

#include <algorithm>
#include <cmath>

namespace resampletest {

namespace {

const double pi = std::acos(-1.0);

// Where direction d falls in a width x height picture, in pixels.
void picturePoint(const Vec3& d, int width, int height, double& column, double& row) {
    const double longitude = std::atan2(d[1], d[0]);
    // d is taken to be of unit length; the clamp keeps a component that rounding pushed just past
    // 1 from making asin return NaN.
    const double latitude = std::asin(std::clamp(d[2], -1.0, 1.0));
    column = (longitude + pi) / (2.0 * pi) * width;
    row = (pi / 2.0 - latitude) / pi * height;
}

}  // namespace

ReferenceResampler::ReferenceResampler(const polyorb::EquirectPicture& picture, int width,
                                       int height)
    : picture_(picture), faces_(meshFaces(width, height)) {}

void ReferenceResampler::addBilinear(const Vec3& d, std::vector<double>& sum) const {
    double column, row;
    picturePoint(d, picture_.width, picture_.height, column, row);
    // Pixel centres lie at half-integers, so column 0.5 reads pixel 0 alone. In a picture 8 wide,
    // column 0.2 gives x = -0.3, left = -1 and across = 0.7: 0.3 of pixel 7 and 0.7 of pixel 0.
    const double x = column - 0.5;
    const double y = row - 0.5;
    const double left = std::floor(x);
    const double top = std::floor(y);
    const double across = x - left;
    const double down = y - top;
    const int w = picture_.width;
    // % keeps the sign of a negative left, hence the second wrap: -1 with w = 8 becomes 7.
    const int x0 = ((static_cast<int>(left) % w) + w) % w;
    const int x1 = (x0 + 1) % w;
    // Past a pole both rows clamp to the same one, so down no longer matters.
    const int y0 = std::clamp(static_cast<int>(top), 0, picture_.height - 1);
    const int y1 = std::clamp(static_cast<int>(top) + 1, 0, picture_.height - 1);
    const int channels = picture_.channels;
    auto at = [&](int px, int py, int c) {
        return static_cast<double>(
            picture_.pixels[(static_cast<size_t>(py) * w + px) * channels + c]);
    };
    for (int c = 0; c < channels; ++c) {
        const double upper = at(x0, y0, c) * (1 - across) + at(x1, y0, c) * across;
        const double lower = at(x0, y1, c) * (1 - across) + at(x1, y1, c) * across;
        sum[static_cast<size_t>(c)] += upper * (1 - down) + lower * down;
    }
}

const MeshFace* ReferenceResampler::faceOf(int x, int y) const {
    for (const MeshFace& face : faces_) {
        // On an edge shared by two faces, the first in faces_ wins.
        if (distanceToFace(face, x + 0.5, y + 0.5) == 0.0) {
            return &face;
        }
    }
    return nullptr;
}

bool ReferenceResampler::latitudeOf(int x, int y, double& latitude) const {
    const MeshFace* face = faceOf(x, y);
    if (face != nullptr) {
        latitude = latitudeDegrees(spherePoint(*face, weights(*face, x + 0.5, y + 0.5)));
    }
    return face != nullptr;
}

bool ReferenceResampler::texel(int x, int y, std::vector<double>& value) const {
    const MeshFace* face = faceOf(x, y);
    if (face == nullptr) {
        return false;
    }
    cellMean(*face, x, y, value);
    return true;
}

void ReferenceResampler::cellMean(const MeshFace& face, double x, double y,
                                  std::vector<double>& value) const {
    const Vec3 centre = spherePoint(face, weights(face, x + 0.5, y + 0.5));
    // How many picture pixels the cell spans: the farthest of its corners from its centre, in
    // columns (the shorter way round) and rows.
    double centreColumn, centreRow;
    picturePoint(centre, picture_.width, picture_.height, centreColumn, centreRow);
    double span = 0.0;
    for (int corner = 0; corner < 4; ++corner) {
        const Vec3 d = spherePoint(face, weights(face, x + corner % 2, y + corner / 2));
        double column, row;
        picturePoint(d, picture_.width, picture_.height, column, row);
        double across = std::fabs(column - centreColumn);
        // In a picture 100 wide, columns 99 and 1 are 98 apart directly but 2 across the cut.
        across = std::min(across, picture_.width - across);
        span = std::max({span, 2.0 * across, 2.0 * std::fabs(row - centreRow)});
    }
    // Four points a picture pixel each way, from 8 to 512 a side: near a pole, where a texel
    // spans hundreds of columns, so many points fall at so many places of each column that their
    // mean settles all the same.
    const int n = std::clamp(static_cast<int>(std::ceil(4.0 * span)), 8, 512);
    value.assign(static_cast<size_t>(picture_.channels), 0.0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            addBilinear(spherePoint(face, weights(face, x + (i + 0.5) / n, y + (j + 0.5) / n)),
                        value);
        }
    }
    for (double& v : value) {
        v /= static_cast<double>(n) * n;
    }
}

double ReferenceResampler::centreSample(int x, int y) const {
    const MeshFace* face = faceOf(x, y);
    // addBilinear writes every channel, so the sum needs room for them all though one is returned.
    std::vector<double> value(static_cast<size_t>(picture_.channels), 0.0);
    addBilinear(spherePoint(*face, weights(*face, x + 0.5, y + 0.5)), value);
    return value[0];
}

}  // namespace resampletest
