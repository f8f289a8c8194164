// The atlas picture of an export, as pixels: the one place that says where the texture comes
// from, whatever file format it then goes out in.
#pragma once

#include <string>

#include "export_options.h"
#include "picture_atlas.h"

namespace polyorb {

// The template atlas at its default size, as the build draws it for the viewer; with --atlas or
// --from the user's atlas as readAtlasPicture gives it; with --tiles the atlas of that size read
// from the pyramid's levels (atlasFromPyramid). False with a one-line reason in error;
// warning is set to a note when the picture is usable but not what was expected.
bool atlasPixelsFor(const ExportOptions& options, AtlasPixels& pixels, std::string& error,
                    std::string& warning);

}  // namespace polyorb
