// The viewer's --from with a picture too large for one atlas: the picture's tile pyramid, made
// once into the user's cache folder and shown as --tiles shows a pyramid.
#pragma once

#include <cstdint>
#include <string>

namespace polyorb {

// The largest atlas make_atlas writes; a picture with more pixels across or down than it keeps
// goes through a pyramid.
constexpr int64_t largestAtlasWidth = 8192;
constexpr int64_t largestAtlasHeight = 4096;

// True when picture is a regular file whose header declares it wider than largestAtlasWidth or
// taller than largestAtlasHeight, with that size in width and height. Anything else (a smaller
// picture, a pipe, a file with no readable header) goes through the atlas as before.
bool tooLargeForOneAtlas(const std::string& picture, int64_t& width, int64_t& height);

// A GeoTIFF or GDAL .vrt mosaic, of which no atlas is made: shown through its pyramid whatever its
// size, which is read through GDAL's reader module (tiles/gdal_picture.h) into width and height.
// False with the one-line reason, "cannot read PICTURE: ...", when the module cannot read it.
bool gdalPictureSize(const std::string& picture, int64_t& width, int64_t& height,
                     std::string& failure);

// $XDG_CACHE_HOME/polyorb when XDG_CACHE_HOME is an absolute path, else $HOME/.cache/polyorb,
// each folder made 0700 when missing. "" with the reason in failure.
std::string pyramidCacheFolder(std::string& failure);

// The cache's name for the picture's pyramid: 16 hex digits of a hash of the tiling, the
// picture's absolute path (links resolved), its size in bytes and its modification time, then
// ".orbtiles"; attempt n > 0 inserts "-n" before the extension. "" when the picture cannot be
// looked at.
std::string pyramidCacheName(const std::string& picture, int attempt);

// The attempts the cache takes before it gives up: names taken by files that are not this
// picture's pyramid are passed over, never replaced.
constexpr int pyramidCacheAttempts = 10;

// The picture's pyramid in the cache folder, width x height as its header declares. The first of
// its names (pyramidCacheName) that holds a pyramid of this tiling whose metadata names that
// file, this picture's file name and size and the viewer as its maker is reused; one that holds
// anything else is left as it is and the next name taken. At the first name where nothing is,
// the pyramid is built, under a hidden temporary renamed into place when whole, after one line
// on standard error naming the picture and the file. "" with the one-line reason in failure.
std::string cachedPyramidOf(const std::string& picture, int64_t width, int64_t height,
                            std::string& failure);

}  // namespace polyorb
