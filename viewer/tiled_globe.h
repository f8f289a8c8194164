// The globe of the tiles mode: each frame, the tiles whose texels cover about one screen pixel,
// found by a quadtree walk of every diamond from level 0; each drawn as a patch of the sphere
// with its own texture, or, until that is loaded, with the nearest loaded ancestor's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tile_camera.h"
#include "tile_loader.h"

namespace polyorb {

// What the overlay shows. With POLYORB_TILE_STATS set (a test hook, read once) the same goes to
// standard error every 10 frames, with the tiles still missing and the altitude.
struct TileFrameCounts {
    int deepestLevel = 0;  // the deepest level drawn with its own texture
    int resident = 0;      // textures on the GPU
    int budget = 0;        // textures the budget allows
    int missing = 0;       // tiles wanted by the last frame and not yet loaded
};

class TiledGlobe {
  public:
    // Opens path and loads level 0 (10 tiles) before returning, so the first frame is whole.
    // False with the one-line reason in failure. Needs a current OpenGL context.
    bool open(const std::string& path, int textureMegabytes, std::string& failure);
    ~TiledGlobe();

    TileCamera camera;

    // Draws the globe for the orbit angles in a window of that size; leaves the projection
    // matrix set for the camera and GL_MODELVIEW current with the identity.
    void draw(double yawDegrees, double pitchDegrees, int width, int height);
    const TileFrameCounts& counts() const { return counts_; }
    int deepestLevel() const { return maxLevel_; }

  private:
    struct Resident {
        unsigned int texture = 0;
        std::uint64_t lastUsed = 0;
    };
    struct Chosen {
        TileId key;      // the patch drawn
        TileId texture;  // the tile whose texture it shows: key itself or a loaded ancestor
    };

    void uploadArrived();
    bool makeRoom();
    void choose(const TileId& key, const Vec3& eye, const Rotation& rotation, double focal,
                double aspect, std::vector<Chosen>& chosen);
    TileId residentAncestor(const TileId& key) const;
    void drawPatch(const Chosen& chosen, const Vec3& eye);
    void upload(const DecodedTile& tile);

    int maxLevel_ = 0;
    std::size_t budget_ = 0;
    std::uint64_t frame_ = 0;
    std::map<TileId, Resident, TileOrder> resident_;
    std::unique_ptr<TileLoader> loader_;
    TileFrameCounts counts_;
    std::vector<float> positions_;  // one patch's, eye-relative, reused
    std::vector<float> normals_;
    std::vector<float> texCoords_;
    std::vector<unsigned int> indices_;
};

}  // namespace polyorb
