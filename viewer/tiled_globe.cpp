#include "tiled_globe.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "tile_pyramid.h"

namespace polyorb {

namespace {

constexpr int grid = 16;  // cells a patch side
constexpr int uploadsPerFrame = 4;
constexpr int workerCount = 2;
constexpr std::size_t decodedQueueLimit = 8;
// A mipmapped RGBA tile as drivers store it.
constexpr double tileBytes = 256.0 * 256.0 * 4.0 * 4.0 / 3.0;

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 minus(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}

// What the walk needs of a tile: the cap of the sphere that holds it and its texel spacing.
struct TileBounds {
    Vec3 centre;       // on the sphere
    double angle = 0;  // the cap about centre that holds the tile, radians
    double chord = 0;  // the same cap as a ball about centre
    double texel = 0;  // largest texel spacing, model units
};

TileBounds boundsOf(const TileId& key) {
    const double n = std::ldexp(1.0, key.level);
    Vec3 points[9];
    Vec3 sum{0, 0, 0};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const Vec3 p = directionOf(key.diamond, (key.x + i * 0.5) / n, (key.y + j * 0.5) / n);
            points[j * 3 + i] = p;
            for (int c = 0; c < 3; ++c) {
                sum[c] += p[c];
            }
        }
    }
    TileBounds bounds;
    const double sumLength = length(sum);
    bounds.centre = {sum[0] / sumLength, sum[1] / sumLength, sum[2] / sumLength};
    double largestAngle = 0;
    for (const Vec3& p : points) {
        largestAngle = std::max(largestAngle, std::acos(std::min(1.0, dot(p, bounds.centre))));
    }
    // The edges between the samples are arcs of great circles (straight in a face), held by the
    // cap of their ends; the margin covers rounding.
    bounds.angle = largestAngle * 1.02 + 1e-9;
    bounds.chord = 2 * std::sin(std::min(bounds.angle, 3.0) / 2);
    const double edges[4] = {
        length(minus(points[2], points[0])), length(minus(points[8], points[6])),
        length(minus(points[6], points[0])), length(minus(points[8], points[2]))};
    bounds.texel = *std::max_element(edges, edges + 4) / tileStep;
    return bounds;
}

// Whether the ball about centre meets the view's pyramid (eye at the origin, looking down -z).
bool inFrustum(const Vec3& centre, double radius, double tanHalfHeight, double tanHalfWidth) {
    const double scaleY = std::sqrt(1 + tanHalfHeight * tanHalfHeight);
    const double scaleX = std::sqrt(1 + tanHalfWidth * tanHalfWidth);
    const double x = centre[0];
    const double y = centre[1];
    const double z = centre[2];
    return y + z * tanHalfHeight <= radius * scaleY && -y + z * tanHalfHeight <= radius * scaleY &&
           x + z * tanHalfWidth <= radius * scaleX && -x + z * tanHalfWidth <= radius * scaleX &&
           z <= radius;
}

int readDelayMilliseconds() {
    static const int delay = [] {
        const char* text = std::getenv("POLYORB_TILE_READ_DELAY_MS");
        return text == nullptr ? 0 : std::max(0, std::atoi(text));
    }();
    return delay;
}

// A reader for one loading thread, on a connection of its own so that threads decode side by
// side. With POLYORB_TILE_READ_DELAY_MS set (a test hook) each read takes that much longer, as
// from a slow disk.
TileReadFunction makeTileReader(const std::string& path) {
    auto file = std::make_shared<TilePyramidFile>();
    std::string failure;
    const bool opened = file->open(path, failure);
    return [file, opened, failure](DecodedTile& tile) {
        if (readDelayMilliseconds() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMilliseconds()));
        }
        if (!opened) {
            tile.failure = failure;
        } else if (!file->readTile(tile.key, tile.rgb, tile.failure)) {
            tile.rgb.clear();
        }
    };
}

bool statsWanted() {
    static const bool wanted = std::getenv("POLYORB_TILE_STATS") != nullptr;
    return wanted;
}

}  // namespace

bool TiledGlobe::open(const std::string& path, int textureMegabytes, std::string& failure) {
    TilePyramidFile file;
    if (!file.open(path, failure)) {
        return false;
    }
    maxLevel_ = file.info().maxZoom;
    budget_ = static_cast<std::size_t>(textureMegabytes * 1048576.0 / tileBytes);
    // Level 0 before the first frame: every later tile has an ancestor to stand in for it.
    TileReadFunction read = makeTileReader(path);
    for (int d = 0; d < diamondCount; ++d) {
        DecodedTile tile;
        tile.key = {0, d, 0, 0};
        read(tile);
        if (tile.rgb.empty()) {
            failure = tile.failure;
            return false;
        }
        upload(tile);
    }
    loader_ = std::make_unique<TileLoader>([path] { return makeTileReader(path); }, workerCount,
                                           decodedQueueLimit);

    // One patch's grid, shared by every tile: texture coordinates are fractions of the patch,
    // turned into the texture's own by the texture matrix. Cells split along u + v = const so
    // that a diamond's diagonal, where its two faces meet, lies on cell edges.
    for (int j = 0; j <= grid; ++j) {
        for (int i = 0; i <= grid; ++i) {
            texCoords_.push_back(static_cast<float>(i) / grid);
            texCoords_.push_back(static_cast<float>(j) / grid);
        }
    }
    // Counter-clockwise seen from outside, whichever way the diamond's axes turn.
    const Vec3 p00 = directionOf(0, 0.25, 0.25);
    const Vec3 p10 = directionOf(0, 0.26, 0.25);
    const Vec3 p01 = directionOf(0, 0.25, 0.26);
    const Vec3 du = minus(p10, p00);
    const Vec3 dv = minus(p01, p00);
    const Vec3 normal = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                         du[0] * dv[1] - du[1] * dv[0]};
    const bool outward = dot(normal, p00) > 0;
    for (int j = 0; j < grid; ++j) {
        for (int i = 0; i < grid; ++i) {
            const unsigned int a = static_cast<unsigned int>(j * (grid + 1) + i);
            const unsigned int b = a + 1;
            const unsigned int c = a + grid + 1;
            const unsigned int d = c + 1;
            const unsigned int triangles[2][3] = {{a, b, c}, {b, d, c}};
            for (const auto& t : triangles) {
                indices_.push_back(t[0]);
                indices_.push_back(outward ? t[1] : t[2]);
                indices_.push_back(outward ? t[2] : t[1]);
            }
        }
    }
    positions_.resize((grid + 1) * (grid + 1) * 3);
    normals_.resize(positions_.size());
    return true;
}

// The workers stop before the globe goes; the textures go with the window's context.
TiledGlobe::~TiledGlobe() {
    loader_.reset();
}

void TiledGlobe::upload(const DecodedTile& tile) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tileSize, tileSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 tile.rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    resident_[tile.key] = {name, frame_};
}

// Drops the least recently used texture that neither the last frame nor this one drew; level 0
// stays, the last ancestor of all. False when nothing may go.
bool TiledGlobe::makeRoom() {
    auto oldest = resident_.end();
    for (auto it = resident_.begin(); it != resident_.end(); ++it) {
        if (it->first.level > 0 && it->second.lastUsed + 1 < frame_ &&
            (oldest == resident_.end() || it->second.lastUsed < oldest->second.lastUsed)) {
            oldest = it;
        }
    }
    if (oldest == resident_.end()) {
        return false;
    }
    glDeleteTextures(1, &oldest->second.texture);
    resident_.erase(oldest);
    return true;
}

void TiledGlobe::uploadArrived() {
    std::vector<DecodedTile> arrived;
    loader_->take(uploadsPerFrame, arrived);
    for (const DecodedTile& tile : arrived) {
        // A tile that cannot be read keeps its ancestor in its place.
        if (tile.rgb.empty() || resident_.count(tile.key) != 0) {
            continue;
        }
        if (resident_.size() >= budget_ && !makeRoom()) {
            continue;
        }
        upload(tile);
    }
}

TileId TiledGlobe::residentAncestor(const TileId& key) const {
    TileId k = key;
    while (k.level > 0 && resident_.count(k) == 0) {
        k = {k.level - 1, k.diamond, k.x / 2, k.y / 2};
    }
    return k;
}

void TiledGlobe::choose(const TileId& key, const Vec3& eye, const Rotation& rotation, double focal,
                        double aspect, std::vector<Chosen>& chosen) {
    const TileBounds bounds = boundsOf(key);
    const double eyeDistance = length(eye);
    const Vec3 eyeDirection = {eye[0] / eyeDistance, eye[1] / eyeDistance, eye[2] / eyeDistance};
    // Behind the horizon: the cap lies wholly past the circle the eye sees.
    const double fromEye =
        std::acos(std::max(-1.0, std::min(1.0, dot(bounds.centre, eyeDirection))));
    if (fromEye - bounds.angle > std::acos(1 / eyeDistance)) {
        return;
    }
    const Vec3 centreInView = rotate(rotation, minus(bounds.centre, eye));
    const double tanHalfHeight = std::tan(TileCamera::fieldOfViewDegrees * M_PI / 360);
    if (!inFrustum(centreInView, bounds.chord, tanHalfHeight, tanHalfHeight * aspect)) {
        return;
    }
    // The cap's nearest point to the eye: the point straight below when the cap holds it, else
    // its edge towards that point.
    const double toNadir = std::max(0.0, fromEye - bounds.angle);
    const double nearest = std::sqrt(
        std::max(0.0, 1 + eyeDistance * eyeDistance - 2 * eyeDistance * std::cos(toNadir)));
    if (key.level < maxLevel_ && bounds.texel / nearest * focal > 1.0) {
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                choose({key.level + 1, key.diamond, key.x * 2 + i, key.y * 2 + j}, eye, rotation,
                       focal, aspect, chosen);
            }
        }
        return;
    }
    chosen.push_back({key, residentAncestor(key)});
}

void TiledGlobe::drawPatch(const Chosen& chosen, const Vec3& eye) {
    const TileId& key = chosen.key;
    const TileId& shown = chosen.texture;
    const double n = std::ldexp(1.0, key.level);
    for (int j = 0; j <= grid; ++j) {
        for (int i = 0; i <= grid; ++i) {
            const Vec3 p = directionOf(key.diamond, (key.x + static_cast<double>(i) / grid) / n,
                                       (key.y + static_cast<double>(j) / grid) / n);
            const std::size_t at = static_cast<std::size_t>(j * (grid + 1) + i) * 3;
            // Eye-relative in double, so single-precision vertices keep their place close in.
            for (int c = 0; c < 3; ++c) {
                positions_[at + c] = static_cast<float>(p[c] - eye[c]);
                normals_[at + c] = static_cast<float>(p[c]);
            }
        }
    }
    // The patch's fractions (a, b) of its square into the shown tile's texture coordinates: an
    // affine map, read off the tiling at the square's corner and one step along each side.
    const double u0 = key.x / n;
    const double v0 = key.y / n;
    const TexCoord origin = texCoordOf(shown, u0, v0);
    const double scale = texCoordOf(shown, u0 + 1 / n, v0).s - origin.s;
    const double s0 = origin.s;
    const double t0 = origin.t;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslated(s0, t0, 0);
    glScaled(scale, scale, 1);
    glMatrixMode(GL_MODELVIEW);
    Resident& texture = resident_[shown];
    texture.lastUsed = frame_;
    glBindTexture(GL_TEXTURE_2D, texture.texture);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    glNormalPointer(GL_FLOAT, 0, normals_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords_.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT,
                   indices_.data());
}

void TiledGlobe::draw(double yawDegrees, double pitchDegrees, int width, int height) {
    ++frame_;
    uploadArrived();
    const double aspect = static_cast<double>(std::max(width, 1)) / std::max(height, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(TileCamera::fieldOfViewDegrees, aspect, camera.nearPlane(), camera.farPlane());
    glMatrixMode(GL_MODELVIEW);

    const Rotation rotation = viewRotation(yawDegrees, pitchDegrees);
    const Vec3 eye = eyePosition(rotation, 1 + camera.altitude);
    std::vector<Chosen> chosen;
    for (int d = 0; d < diamondCount; ++d) {
        choose({0, d, 0, 0}, eye, rotation, TileCamera::focalPixels(height), aspect, chosen);
    }

    // The rotation alone: vertices come eye-relative.
    const GLdouble matrix[16] = {
        rotation[0], rotation[3], rotation[6], 0, rotation[1], rotation[4], rotation[7], 0,
        rotation[2], rotation[5], rotation[8], 0, 0,           0,           0,           1};
    glPushMatrix();
    glLoadMatrixd(matrix);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    counts_.deepestLevel = 0;
    std::vector<TileId> wanted;
    for (const Chosen& c : chosen) {
        drawPatch(c, eye);
        if (sameTile(c.texture, c.key)) {
            counts_.deepestLevel = std::max(counts_.deepestLevel, c.key.level);
            continue;
        }
        // The missing tiles from just below the shown ancestor down to the patch, coarse first.
        for (int level = c.texture.level + 1; level <= c.key.level; ++level) {
            const int shift = c.key.level - level;
            wanted.push_back({level, c.key.diamond, c.key.x >> shift, c.key.y >> shift});
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);

    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const TileId& a, const TileId& b) { return a.level < b.level; });
    std::set<TileId, TileOrder> seen;
    std::vector<TileId> once;
    for (const TileId& key : wanted) {
        if (seen.insert(key).second) {
            once.push_back(key);
        }
    }
    loader_->want(once);

    counts_.resident = static_cast<int>(resident_.size());
    counts_.budget = static_cast<int>(budget_);
    counts_.missing = static_cast<int>(once.size());
    // The test hook: what the overlay shows, and what is still missing, three times a second or so.
    if (statsWanted() && frame_ % 10 == 0) {
        std::fprintf(stderr,
                     "polyorb: tiles at frame %llu: %d resident of %d, level %d, %d missing, "
                     "altitude %.6g\n",
                     static_cast<unsigned long long>(frame_), counts_.resident, counts_.budget,
                     counts_.deepestLevel, counts_.missing, camera.altitude);
    }
}

}  // namespace polyorb
