// The GDAL reader module: GeoTIFF and .vrt mosaics through GDAL's C interface, a window of rows
// at a time, each row handed on before the next window is read.
#include "gdal_picture.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_frmts.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <polyorb/version.h>

namespace polyorb {

namespace {

// Rows read at a time: a window across a mosaic's tiles, not the whole of it.
constexpr int windowRows = 256;
// GDAL's block cache, which it would otherwise let grow to a twentieth of the machine's memory.
constexpr int64_t cacheBytes = int64_t{64} << 20;

// Only the two drivers these pictures need, so that a mosaic can name no other kind of file; no
// code a .vrt carries is run; GDAL's messages kept off standard error (each refusal says its
// own).
void startGdal() {
    static std::once_flag started;
    std::call_once(started, [] {
        GDALRegister_GTiff();
        GDALRegister_VRT();
        CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
        GDALSetCacheMax64(cacheBytes);
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

std::string gdalReason(const char* fallback) {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && message[0] != '\0' ? std::string("GDAL: ") + message : fallback;
}

// The picture's sizes and samples as the pyramid takes them; the reason otherwise.
bool checkDataset(GDALDatasetH dataset, std::string& error) {
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    const int bands = GDALGetRasterCount(dataset);
    if (bands != 1 && bands != 3 && bands != 4) {
        error = std::to_string(bands) + " bands, not 1 (grey), 3 (red, green, blue) or 4";
        return false;
    }
    for (int b = 1; b <= bands; ++b) {
        const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(dataset, b));
        if (type != GDT_Byte) {
            error = std::string("samples of type ") + GDALGetDataTypeName(type) + ", not bytes";
            return false;
        }
    }
    if (GDALGetRasterColorInterpretation(GDALGetRasterBand(dataset, 1)) == GCI_PaletteIndex) {
        error = "a picture of colour-table indices, not of colours";
        return false;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0 || width > maxRowPixels || height > maxRowPixels) {
        error = "declares " + size + " pixels, more than " + std::to_string(maxRowPixels) +
                " a side or none";
        return false;
    }
    if (int64_t{width} * height > maxGdalPixels) {
        error = "declares " + size + " pixels, more than the " + std::to_string(maxGdalPixels) +
                " a GeoTIFF or mosaic may have";
        return false;
    }
    return true;
}

GDALDatasetH openDataset(const std::string& path, std::string& error) {
    startGdal();
    CPLErrorReset();
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        error = gdalReason("not a picture GDAL can read");
    }
    return dataset;
}

bool readSize(const std::string& path, int64_t& width, int64_t& height, std::string& error) {
    GDALDatasetH dataset = openDataset(path, error);
    if (dataset == nullptr) {
        return false;
    }
    const bool known = checkDataset(dataset, error);
    width = GDALGetRasterXSize(dataset);
    height = GDALGetRasterYSize(dataset);
    GDALClose(dataset);
    return known;
}

bool readRows(const std::string& path, const PictureRowStart& start, const PictureRowSink& sink,
              std::string& error) {
    GDALDatasetH dataset = openDataset(path, error);
    if (dataset == nullptr) {
        return false;
    }
    bool read = checkDataset(dataset, error);
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    std::vector<uint8_t> window;
    if (read) {
        try {
            window.resize(static_cast<size_t>(width) * 3 * windowRows);
        } catch (const std::bad_alloc&) {
            error = "not enough memory for a window of its rows";
            read = false;
        }
    }
    read = read && start(width, height, error);
    int bandMap[3] = {1, 2, 3};
    if (GDALGetRasterCount(dataset) == 1) {
        bandMap[1] = bandMap[2] = 1;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int top = 0; top < height && read; top += windowRows) {
        const int rows = std::min(windowRows, height - top);
        if (GDALDatasetRasterIO(dataset, GF_Read, 0, top, width, rows, window.data(), width, rows,
                                GDT_Byte, 3, bandMap, 3, static_cast<int>(rowBytes),
                                1) != CE_None) {
            error = gdalReason("a read failed");
            read = false;
        }
        for (int r = 0; r < rows && read; ++r) {
            read = sink(top + r, &window[static_cast<size_t>(r) * rowBytes], error);
        }
    }
    GDALClose(dataset);
    return read;
}

const GdalReader reader = {version, readRows, readSize};

}  // namespace

}  // namespace polyorb

// The one name the programs look up (dlsym).
extern "C" __attribute__((visibility("default"))) const polyorb::GdalReader* polyorbGdalReader() {
    return &polyorb::reader;
}
