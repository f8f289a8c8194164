// A picture larger than memory, for the pyramid: a PNG, a JPEG, a BMP or what GDAL reads, decoded
// row by row, in row order, into an unnamed file in a folder (nothing is left, whatever ends the
// program), mapped read-only; beside it the picture reduced 4 x 4 (box means) in memory, for the
// coarse levels. The resampler reads the map where it needs; after each part of the work its pages
// are given back, so that what stays resident is what one band of the pyramid reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "load_picture.h"
#include "tile_pyramid.h"

namespace polyorb {

class DiskPicture {
  public:
    DiskPicture() = default;
    DiskPicture(const DiskPicture&) = delete;
    DiskPicture& operator=(const DiskPicture&) = delete;
    ~DiskPicture();

    // True for a PNG, JPEG or BMP whose header declares more pixels than picture/ decodes into
    // memory.
    static bool isLarge(const std::string& path);

    // The PNG, JPEG or BMP at path into an unnamed file in folder. False with a one-line reason:
    // the picture's, the folder's (no room on its disk), or memory.
    bool load(const std::string& path, const std::string& folder, std::string& error);
    // The same for the rows that rows gives (decodePictureRows' calls); a picture of at most
    // inMemoryPixels is held in memory instead, as picture/ would hold it.
    using Rows = std::function<bool(const PictureRowStart& start, const PictureRowSink& sink,
                                    std::string& error)>;
    bool load(const Rows& rows, const std::string& folder, int64_t inMemoryPixels,
              std::string& error);
    // The picture as the builder reads it, with its reduced copy and its release.
    PyramidPicture view() const;

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_ = 0;
    int height_ = 0;
    int fd_ = -1;
    uint8_t* map_ = nullptr;
    size_t bytes_ = 0;
    int reduction_ = 1;
    std::vector<uint8_t> reduced_;
    std::vector<uint8_t> held_;  // the picture held in memory, when small enough
};

}  // namespace polyorb
