#include "atlas_input.h"

#include "draw_atlas.h"
#include "polyorb/atlas_layout.h"
#include "tile_pyramid.h"

namespace polyorb {

bool atlasPixelsFor(const ExportOptions& options, AtlasPixels& pixels, std::string& error,
                    std::string& warning) {
    warning.clear();
    if (!options.fromPath.empty()) {
        return readAtlasPicture(options.fromPath, true, pixels, error, warning);
    }
    if (!options.atlasPath.empty()) {
        return readAtlasPicture(options.atlasPath, false, pixels, error, warning);
    }
    if (!options.tilesPath.empty()) {
        // The atlas at the size --from makes, from the pyramid's levels.
        TilePyramidFile file;
        pixels = {AtlasLayout::unitsAcross, AtlasLayout::unitsDown, 3, {}};
        return file.open(options.tilesPath, error) &&
               atlasFromPyramid(file, pixels.width, pixels.height, 0, pixels.bytes, error);
    }
    // The template at its default size, a pixel an atlas unit.
    const int width = AtlasLayout::unitsAcross;
    const int height = AtlasLayout::unitsDown;
    pixels = {width, height, 3, drawAtlas(width, height)};
    return true;
}

}  // namespace polyorb
