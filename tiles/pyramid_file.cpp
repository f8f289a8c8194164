// A picture file's whole pyramid into one file: the picture read (through GDAL's reader module for
// a GeoTIFF or a .vrt mosaic, else picture/), its metadata named, every level built and committed.
// make_atlas and the viewer's cache both make their pyramids so.
#include "disk_picture.h"
#include "gdal_picture.h"
#include "load_picture.h"
#include "option_table.h"
#include "output_files.h"
#include "picture_limits.h"
#include "tile_pyramid.h"

namespace polyorb {

bool makePyramidFile(const std::string& picturePath, const std::string& path,
                     const std::string& name, const PyramidOptions& options, std::string& error,
                     const PyramidSteps& steps) {
    const auto show = [&](const std::string& step, double done) {
        if (steps) {
            steps(step, done);
        }
    };
    show("reading " + printableText(picturePath), -1.0);
    // A PNG, JPEG or BMP larger than memory is read row by row into an unnamed file beside the
    // output; so is what GDAL reads, unless it is small enough to hold.
    LoadedPicture picture;
    DiskPicture rows;
    PyramidPicture view;
    bool read = false;
    if (isGdalPicture(picturePath)) {
        const std::string module = gdalModulePath();
        read = rows.load(
            [&](const PictureRowStart& start, const PictureRowSink& sink, std::string& reason) {
                return readGdalRows(module, picturePath, start, sink, reason);
            },
            folderOf(path), maxPicturePixels, error);
        view = rows.view();
    } else if (DiskPicture::isLarge(picturePath)) {
        read = rows.load(picturePath, folderOf(path), error);
        view = rows.view();
    } else {
        read = loadPicture(picturePath, picture, error);
        view = PyramidPicture(picture.width, picture.height, picture.rgb.data());
    }
    if (!read) {
        error = "cannot read " + printableText(picturePath) + ": " + error;
        return false;
    }
    PyramidInfo info;
    info.name = name;
    info.format = options.png ? "png" : "jpg";
    info.maxZoom = options.deepest >= 0 ? options.deepest : deepestLevelFor(view.width);
    info.sourceWidth = view.width;
    info.sourceHeight = view.height;
    info.source = options.source.empty() ? fileNameOf(picturePath) : options.source;
    info.generator = options.generator;
    const std::string making = "making the tile pyramid of " + printableText(picturePath) +
                               " (levels 0 to " + std::to_string(info.maxZoom) + ")";
    show(making, -1.0);
    TilePyramidWriter writer;
    return writer.create(path, info, error) &&
           buildPyramid(view, options, writer, error, [&](double done) { show(making, done); }) &&
           writer.finish(error);
}

}  // namespace polyorb
