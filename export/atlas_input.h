// The atlas picture of an export, as pixels: the one place that says where the texture comes
// from, whatever file format it then goes out in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export_options.h"

namespace polyorb {

struct AtlasPixels {
    int width = 0;
    int height = 0;
    int channels = 0;                 // 1 grey levels or 3 red, green, blue
    std::vector<std::uint8_t> bytes;  // rows packed, top row first
};

// The template atlas at its default size, as the build draws it for the viewer; with --atlas the
// user's atlas as the viewer shows it (a BMP through the viewer's reader: 8-bit pictures as grey
// levels, or through their colour table when it is not the grey ramp, 32-bit without the fourth
// byte since the viewer draws the sphere opaque; a PNG or JPEG decoded as colour); with --from an
// equirectangular picture resampled into the default atlas. False with a one-line reason in
// error; warning is set to a note when the picture is usable but not what was expected.
bool atlasPixelsFor(const ExportOptions& options, AtlasPixels& pixels, std::string& error,
                    std::string& warning);

}  // namespace polyorb
