// A build without GDAL: GeoTIFF and .vrt pictures are told apart and refused.
#include "gdal_picture.h"

namespace polyorb {

bool loadGdalPicture(const std::string&, LoadedPicture&, std::string& error) {
    error =
        "a GeoTIFF or GDAL mosaic, which this build cannot read (built without GDAL: "
        "-DPOLYORB_WITH_GDAL=ON)";
    return false;
}

}  // namespace polyorb
