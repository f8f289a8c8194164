/*
 * Takes the atlas from fromPath, then atlasPath, then the drawn template; the flag given to
 * readAtlasPicture tells the two files apart. warning is cleared first, so the template leaves no
 * old note in it.
 */
#include "atlas_input.h"

#include "draw_atlas.h"
#include "polyorb/atlas_layout.h"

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
    // The template at its default size, a pixel an atlas unit.
    const int width = AtlasLayout::unitsAcross;
    const int height = AtlasLayout::unitsDown;
    pixels = {width, height, 3, drawAtlas(width, height)};
    return true;
}

}  // namespace polyorb
