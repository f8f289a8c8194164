// Which pictures go to GDAL, told by their first bytes, and the reader module opened for them the
// first time one is read (never closed: GDAL keeps its drivers for the process).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <polyorb/version.h>

#include "executable_path.h"
#include "gdal_picture.h"

namespace polyorb {

bool isGdalPicture(const std::string& path) {
    // A pipe's first bytes are not read here: they belong to its decoder.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        return false;
    }
    char start[12] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    const bool tiff =
        got >= 4 && (std::memcmp(start, "II*\0", 4) == 0 || std::memcmp(start, "MM\0*", 4) == 0);
    return tiff || (got >= 11 && std::memcmp(start, "<VRTDataset", 11) == 0);
}

std::string gdalModulePath() {
#ifdef POLYORB_GDAL_MODULE_FROM_BIN
    const std::string program = executablePath();
    if (!program.empty()) {
        return (std::filesystem::path(program).parent_path() / POLYORB_GDAL_MODULE_FROM_BIN)
            .lexically_normal()
            .string();
    }
#endif
    return std::string();
}

namespace {

// The reader in the module at modulePath, opened the first time it is asked for; null with the
// reason in error.
const GdalReader* openReader(const std::string& modulePath, std::string& error) {
    if (modulePath.empty()) {
#ifdef POLYORB_GDAL_MODULE_FROM_BIN
        error =
            "a GeoTIFF or GDAL mosaic, whose reader cannot be found: the program's own file "
            "is unknown";
#else
        error =
            "a GeoTIFF or GDAL mosaic, which this build cannot read (built without GDAL: "
            "install libgdal-dev and configure again)";
#endif
        return nullptr;
    }
    // The readers opened so far, by module path: a program opens one, a test several.
    static std::mutex opening;
    static std::map<std::string, const GdalReader*> opened;
    const std::lock_guard<std::mutex> lock(opening);
    const GdalReader*& reader = opened[modulePath];
    if (reader == nullptr) {
        void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            error = std::string("a GeoTIFF or GDAL mosaic, whose reader cannot be loaded: ") +
                    (why != nullptr ? why : modulePath.c_str());
            return nullptr;
        }
        using ReaderOf = const GdalReader* (*)();
        const auto readerOf = reinterpret_cast<ReaderOf>(dlsym(module, gdalReaderSymbol));
        const GdalReader* found = readerOf != nullptr ? readerOf() : nullptr;
        if (found == nullptr || std::strcmp(found->version, version) != 0) {
            error = "a GeoTIFF or GDAL mosaic, and " + modulePath +
                    " is no GDAL reader of Polyorb " + version;
            dlclose(module);
            return nullptr;
        }
        reader = found;
    }
    return reader;
}

}  // namespace

bool readGdalRows(const std::string& modulePath, const std::string& path,
                  const PictureRowStart& start, const PictureRowSink& sink, std::string& error) {
    const GdalReader* reader = openReader(modulePath, error);
    return reader != nullptr && reader->readRows(path, start, sink, error);
}

bool readGdalSize(const std::string& modulePath, const std::string& path, int64_t& width,
                  int64_t& height, std::string& error) {
    const GdalReader* reader = openReader(modulePath, error);
    return reader != nullptr && reader->readSize(path, width, height, error);
}

}  // namespace polyorb
