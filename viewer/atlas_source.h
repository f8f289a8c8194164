// Where the viewer's atlas comes from at start-up, and the texture made of it.
#pragma once

#include <string>

#include "viewer_options.h"

namespace polyorb {

struct AtlasSource {
    std::string path;
    bool resample = false;  // --from: an equirectangular picture, resampled into the atlas
};

// --atlas or --from as given. Without them "icosahedron_template3b.bmp" in the working directory,
// named so; else beside the executable (folder of executablePath); else in the data folder
// installed beside the executable's bin (share/polyorb). The first that is there is taken; when
// none is, the last one tried, so that the failure names it.
AtlasSource chooseAtlasSource(const ViewerOptions& options, const std::string& executablePath);

// The texture from the source: a BMP through the viewer's own reader and loadTexture, as it has
// always been read; PNG, JPEG and --from through readAtlasPicture. 0 with the reason in failure.
// Needs a current OpenGL context.
unsigned int loadAtlasTexture(const AtlasSource& source, std::string& failure,
                              std::string& warning);

}  // namespace polyorb
