// Pictures GDAL reads (GeoTIFF, and the virtual mosaics of a .vrt that name many of them), for
// the pyramid: read window by window of rows into memory, under picture/'s pixel cap. A build
// without GDAL (POLYORB_WITH_GDAL off) refuses them in one line and reads everything else as
// before.
#pragma once

#include <string>

#include "load_picture.h"

namespace polyorb {

// True for a file GDAL is to read: a TIFF by its first bytes, or a GDAL virtual mosaic (a .vrt
// that starts with <VRTDataset).
bool isGdalPicture(const std::string& path);

// The picture at path, 8-bit grey, red-green-blue or with alpha (dropped), as red-first pixels.
// False with a one-line reason: GDAL's own, a size past the cap, a sample type other than bytes,
// or a build without GDAL.
bool loadGdalPicture(const std::string& path, LoadedPicture& picture, std::string& error);

}  // namespace polyorb
