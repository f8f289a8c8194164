// GeoTIFF and .vrt mosaics through GDAL's C interface, a window of rows at a time.
#include "gdal_picture.h"

#include <gdal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "picture_limits.h"

namespace polyorb {

namespace {

// GDAL's drivers registered once, its messages kept off standard error: each refusal says its
// own.
void startGdal() {
    static std::once_flag started;
    std::call_once(started, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

std::string gdalReason(const char* fallback) {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && message[0] != '\0' ? std::string("GDAL: ") + message : fallback;
}

// Rows read at a time: a window of a mosaic's tiles, not the whole of it.
constexpr int windowRows = 256;

}  // namespace

bool loadGdalPicture(const std::string& path, LoadedPicture& picture, std::string& error) {
    startGdal();
    CPLErrorReset();
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        error = gdalReason("not a picture GDAL can read");
        return false;
    }
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    const int bands = GDALGetRasterCount(dataset);
    bool read = false;
    if (bands != 1 && bands != 3 && bands != 4) {
        error = std::to_string(bands) + " bands, not 1 (grey), 3 (red, green, blue) or 4";
    } else if (GDALGetRasterDataType(GDALGetRasterBand(dataset, 1)) != GDT_Byte) {
        error = std::string("samples of type ") +
                GDALGetDataTypeName(GDALGetRasterDataType(GDALGetRasterBand(dataset, 1))) +
                ", not bytes";
    } else if (checkDeclaredSize(width, height, int64_t{width} * height, error) &&
               allocatePicture(width, height, picture, error)) {
        int bandMap[3] = {1, 2, 3};
        if (bands == 1) {
            bandMap[1] = bandMap[2] = 1;
        }
        read = true;
        for (int top = 0; top < height && read; top += windowRows) {
            const int rows = std::min(windowRows, height - top);
            uint8_t* out = picture.rgb.data() + static_cast<size_t>(top) * width * 3;
            if (GDALDatasetRasterIO(dataset, GF_Read, 0, top, width, rows, out, width, rows,
                                    GDT_Byte, 3, bandMap, 3, static_cast<GSpacing>(width) * 3,
                                    1) != CE_None) {
                error = gdalReason("a read failed");
                read = false;
            }
        }
    }
    GDALClose(dataset);
    if (!read) {
        picture = LoadedPicture();
    }
    return read;
}

}  // namespace polyorb
