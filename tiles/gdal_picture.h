// Pictures GDAL reads (GeoTIFF, and the virtual mosaics of a .vrt that name many of them), for
// the pyramid: read in windows of rows, in row order, into disk_picture.h's rows. GDAL's
// libraries take much address space once loaded, so only the reader module (polyorb_gdal, linked
// against libgdal) has them, and a program opens it only when such a picture is given; without
// the module such a picture is refused in one line and everything else reads as before.
#pragma once

#include <cstdint>
#include <string>

#include "load_picture.h"

namespace polyorb {

// True for a regular file GDAL is to read: a TIFF by its first bytes, or a GDAL virtual mosaic (a
// .vrt that starts with <VRTDataset).
bool isGdalPicture(const std::string& path);

// The most pixels a GeoTIFF or mosaic may declare: twice the 86400 x 43200 Blue Marble mosaics
// (22 GB of pixels on disk), since a few bytes of .vrt can declare any size; sides are also at
// most maxRowPixels.
constexpr int64_t maxGdalPixels = int64_t{2} * 86400 * 43200;

// Where the reader module is looked for: its place relative to the running program, as the
// build tree and an install both lay it out.
std::string gdalModulePath();

// The picture at path through the module at modulePath, 8-bit grey, red-green-blue or with alpha
// (dropped), row by row as decodePictureRows gives a PNG's. False with a one-line reason: the
// module's absence, GDAL's own, a size past the bounds, a sample type other than bytes.
bool readGdalRows(const std::string& modulePath, const std::string& path,
                  const PictureRowStart& start, const PictureRowSink& sink, std::string& error);

// The size of the picture at path through the module at modulePath, checked as readGdalRows
// checks it, before any row is read. False with the same reasons.
bool readGdalSize(const std::string& modulePath, const std::string& path, int64_t& width,
                  int64_t& height, std::string& error);

// What the module gives under the name gdalReaderSymbol: built with the same compiler and
// library as the program, from the same version, which version names.
struct GdalReader {
    const char* version;
    bool (*readRows)(const std::string& path, const PictureRowStart& start,
                     const PictureRowSink& sink, std::string& error);
    bool (*readSize)(const std::string& path, int64_t& width, int64_t& height, std::string& error);
};
constexpr const char* gdalReaderSymbol = "polyorbGdalReader";

}  // namespace polyorb
