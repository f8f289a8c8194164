#include "atlas_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "load_picture.h"
#include "load_texture.h"
#include "option_table.h"
#include "picture_atlas.h"

namespace polyorb {

namespace {

constexpr char atlasName[] = "icosahedron_template3b.bmp";

bool isThere(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// False with the system's reason when a regular file cannot be opened, truer than the reader's
// text. Anything else is the reader's to refuse: opening a pipe would wait for a writer.
bool opens(const std::string& path, std::string& failure) {
    std::error_code notRegular;
    if (!std::filesystem::is_regular_file(path, notRegular)) {
        return true;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        failure = std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

bool isPngOrJpeg(const std::string& path) {
    const PictureFormat format = pictureFormatOfFile(path);
    return format == PictureFormat::png || format == PictureFormat::jpeg;
}

}  // namespace

AtlasSource chooseAtlasSource(const ViewerOptions& options, const std::string& executablePath) {
    if (!options.from.empty()) {
        return {options.from, true, true, ""};
    }
    if (!options.atlas.empty()) {
        return {options.atlas, false, true, ""};
    }
    if (isThere(atlasName)) {
        return {atlasName, false, false, ""};
    }
    if (executablePath.empty()) {
        return {atlasName, false, false, "the working folder"};
    }
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    const std::string beside = (folder / atlasName).string();
    if (isThere(beside)) {
        return {beside, false, false, ""};
    }
    // The prefix's bin and share/polyorb, as the install lays them out relative to each other.
    const std::filesystem::path data = (folder / POLYORB_DATA_FROM_BIN).lexically_normal();
    return {(data / atlasName).string(), false, false,
            "the working folder, " + folder.string() + " and " + data.string()};
}

unsigned int loadAtlasTexture(const AtlasSource& source, std::string& failure,
                              std::string& warning) {
    warning.clear();
    std::string scaled;
    // The viewer's own template keeps the reader's rules and texts; what the user gives is read
    // as every program reads it.
    if (!source.given && !isPngOrJpeg(source.path)) {
        if (!opens(source.path, failure)) {
            return 0;
        }
        const unsigned int name = loadTexture(&failure, source.path, &scaled);
        warning = scaled;
        return name;
    }
    // A picture too large for memory is no texture like any other failed load.
    try {
        AtlasPixels pixels;
        if (!readAtlasPicture(source.path, source.resample, pixels, failure, warning)) {
            return 0;
        }
        const unsigned int name = loadPixelsTexture(pixels.width, pixels.height, pixels.channels,
                                                    pixels.bytes.data(), &scaled);
        warning += (warning.empty() || scaled.empty() ? "" : "; ") + scaled;
        return name;
    } catch (const std::bad_alloc&) {
        failure = memoryShortReason("the texture's picture");
        return 0;
    }
}

std::string noTextureReason(const AtlasSource& source, const std::string& failure) {
    if (!source.lookedAt.empty()) {
        return std::string("no texture: ") + atlasName + " is in none of " + source.lookedAt +
               " (--atlas FILE gives another)";
    }
    return "no texture from " + printableText(source.path) + ": " + failure;
}

}  // namespace polyorb
