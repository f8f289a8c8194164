#include "export_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "option_table.h"
#include "output_files.h"

namespace polyorb {

const char exportUsage[] =
    "usage: polyorb-export [--level N] [--smooth] [--radius R] [--atlas FILE | --from PICTURE] "
    "[--no-wire] [--obj-wire] [--jpeg QUALITY | --png] [--title TEXT] -o OUT\n"
    "Writes the sphere the viewer draws to OUT; its extension chooses the format:\n"
    "  .glb   glTF 2.0 binary, the atlas embedded as PNG\n"
    "  .gltf  glTF 2.0 with OUT's .bin and .png beside it\n"
    "  .obj   Wavefront OBJ with OUT's .mtl and .png beside it\n"
    "  .ply   binary little-endian PLY: x y z nx ny nz s t u v per vertex, the triangles\n"
    "  .html  one web page that shows the sphere as the viewer does, everything inside\n"
    "Options:\n"
    "  --level N       subdivision level, 1 to 20 (default 3)\n"
    "  --smooth        shared vertices with normals from the centre (default flat)\n"
    "  --radius R      sphere radius, above 0 and at most 1e6 (default 1)\n"
    "  --atlas FILE    the atlas picture, BMP, PNG or JPEG (default the template atlas)\n"
    "  --from PICTURE  an equirectangular picture (PNG, JPEG or BMP) resampled into the atlas\n"
    "  --no-wire       leave out the wireframe lines of glTF\n"
    "  --obj-wire      write the wireframe into OBJ too, as l lines\n"
    "  --jpeg QUALITY  the atlas as JPEG at QUALITY, 1 to 100 (glTF: instead of PNG; HTML: 90)\n"
    "  --png           the HTML page's atlas as PNG instead of JPEG\n"
    "  --title TEXT    the HTML page's title (default the file's name)\n"
    "  --help, -h      this text\n"
    "  --version       the version\n";

namespace {

constexpr float maxRadius = 1e6f;

bool applyLevel(const char* text, ExportOptions& options) {
    return parseWholeNumber(text, 1, 20, options.level);
}

bool applyJpeg(const char* text, ExportOptions& options) {
    return parseWholeNumber(text, 1, 100, options.jpegQuality);
}

bool applyRadius(const char* text, ExportOptions& options) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0f ||
        value > maxRadius) {
        return false;
    }
    options.radius = value;
    return true;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return text.size() > length && text.compare(text.size() - length, length, suffix) == 0;
}

// By the file's name, which needs more than the extension.
bool formatOf(const std::string& path, ExportFormat& format) {
    const std::string name = fileNameOf(path);
    static const struct {
        const char* extension;
        ExportFormat format;
    } formats[] = {{".glb", ExportFormat::glb},
                   {".gltf", ExportFormat::gltf},
                   {".obj", ExportFormat::obj},
                   {".ply", ExportFormat::ply},
                   {".html", ExportFormat::html}};
    for (const auto& entry : formats) {
        if (endsWith(name, entry.extension)) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

bool applySmooth(const char*, ExportOptions& options) {
    options.smooth = true;
    return true;
}

bool applyNoWire(const char*, ExportOptions& options) {
    options.wire = false;
    return true;
}

bool applyObjWire(const char*, ExportOptions& options) {
    options.objWire = true;
    return true;
}

bool applyPng(const char*, ExportOptions& options) {
    options.png = true;
    return true;
}

bool applyTitle(const char* text, ExportOptions& options) {
    options.title = text;
    return true;
}

bool applyAtlas(const char* path, ExportOptions& options) {
    options.atlasPath = path;
    return isPathValue(path);
}

bool applyFrom(const char* path, ExportOptions& options) {
    options.fromPath = path;
    return isPathValue(path);
}

bool applyOutput(const char* path, ExportOptions& options) {
    options.outputPath = path;
    return isPathValue(path);
}

bool applyHelp(const char*, ExportOptions& options) {
    options.help = true;
    return true;
}

bool applyVersion(const char*, ExportOptions& options) {
    options.version = true;
    return true;
}

const OptionRule<ExportOptions> rules[] = {
    {"--level", nullptr, "a whole number from 1 to 20", applyLevel},
    {"--smooth", nullptr, nullptr, applySmooth},
    {"--radius", nullptr, "a number above 0 and at most 1e6", applyRadius},
    {"--atlas", nullptr, pathAccepted, applyAtlas},
    {"--from", nullptr, pathAccepted, applyFrom},
    {"--no-wire", nullptr, nullptr, applyNoWire},
    {"--obj-wire", nullptr, nullptr, applyObjWire},
    {"--jpeg", nullptr, "a whole number from 1 to 100 (the JPEG quality)", applyJpeg},
    {"--png", nullptr, nullptr, applyPng},
    {"--title", nullptr, "a line of text without control characters", applyTitle},
    {"-o", nullptr, "a file name ending in .glb, .gltf, .obj, .ply or .html", applyOutput},
    {"--help", "-h", nullptr, applyHelp},
    {"--version", nullptr, nullptr, applyVersion},
};

}  // namespace

bool parseExportOptions(int argc, const char* const* argv, ExportOptions& options,
                        std::string& error) {
    for (int i = 1; i < argc && !options.help && !options.version; ++i) {
        if (!applyOptionRule(rules, argc, argv, i, options, error)) {
            return false;
        }
    }
    if (options.help || options.version) {
        return true;
    }
    if (!options.atlasPath.empty() && !options.fromPath.empty()) {
        error = "--atlas " + options.atlasPath + " and --from " + options.fromPath +
                " both give the atlas; give one of them";
        return false;
    }
    if (options.outputPath.empty()) {
        error = "no output file: give -o OUT, OUT ending in .glb, .gltf, .obj, .ply or .html";
        return false;
    }
    if (!formatOf(options.outputPath, options.format)) {
        error = badValueReason("-o", options.outputPath.c_str(),
                               "a file name ending in .glb, .gltf, .obj, .ply or .html (unknown "
                               "extension)");
        return false;
    }
    if (options.jpegQuality != 0 && options.format != ExportFormat::glb &&
        options.format != ExportFormat::gltf && options.format != ExportFormat::html) {
        error = "--jpeg is for glTF (.glb, .gltf) and HTML: OBJ's and PLY's readers take the PNG";
        return false;
    }
    if (options.format != ExportFormat::html && (options.png || !options.title.empty())) {
        error = std::string(options.png ? "--png" : "--title") +
                " is for the HTML page (.html): the other formats have no such choice";
        return false;
    }
    // A line break would break the refusal's one line too, so the title is not repeated.
    for (const char c : options.title) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            error = "--title takes a line of text without control characters";
            return false;
        }
    }
    if (options.png && options.jpegQuality != 0) {
        error = "--png and --jpeg both choose the page's picture format; give one of them";
        return false;
    }
    // A photographic atlas keeps a page small as JPEG; 90 shows no blocks on the globe.
    if (options.format == ExportFormat::html && !options.png && options.jpegQuality == 0) {
        options.jpegQuality = 90;
    }
    if (options.format == ExportFormat::ply &&
        (!options.atlasPath.empty() || !options.fromPath.empty())) {
        error = "a PLY file holds no picture: leave out --atlas and --from";
        return false;
    }
    // OBJ names its .mtl and the .mtl its picture in lines that end at a blank or a '#'.
    if (options.format == ExportFormat::obj &&
        fileNameOf(options.outputPath).find_first_of(" \t#") != std::string::npos) {
        error = badValueReason("-o", options.outputPath.c_str(),
                               "an OBJ file name without a blank or '#'");
        return false;
    }
    return true;
}

}  // namespace polyorb
