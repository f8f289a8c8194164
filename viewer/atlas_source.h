// Where the viewer's atlas comes from at start-up, and the texture made of it.
#pragma once

#include <string>

#include "viewer_options.h"

namespace polyorb {

struct AtlasSource {
    std::string path;
    bool resample = false;  // --from: an equirectangular picture, resampled into the atlas
    bool given = false;     // --atlas or --from: the user's file, under the pictures' limits
    std::string lookedAt;   // the folders searched, when the template is in none of them
};

// --atlas or --from as given. Without them "icosahedron_template3b.bmp" in the working directory,
// named so; else beside the executable (folder of executablePath); else in the data folder
// installed beside the executable's bin (share/polyorb). The first that is there is taken; when
// none is, the last one tried, with lookedAt naming every folder tried.
AtlasSource chooseAtlasSource(const ViewerOptions& options, const std::string& executablePath);

// The texture from the source: the template as a BMP through the viewer's own reader and
// loadTexture, as it has always been read; a file the user gave, and a PNG or JPEG template,
// through readAtlasPicture, with the reasons every program gives. 0 with the reason in failure;
// warning says when the picture is not 2:1 (--from) or was scaled down to the GPU's largest
// texture. Needs a current OpenGL context.
unsigned int loadAtlasTexture(const AtlasSource& source, std::string& failure,
                              std::string& warning);

// The one line that says why there is no texture, without the program's name.
std::string noTextureReason(const AtlasSource& source, const std::string& failure);

}  // namespace polyorb
