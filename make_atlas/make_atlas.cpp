// make_atlas: draws the viewer's atlas picture, or resamples an equirectangular picture into it,
// and writes it as a 24-bit BMP, a PNG or a JPEG file, as the output's name says.
//
// With --from, an atlas texel inside face f, at barycentric coordinates b in the face's atlas
// triangle, stands for the sphere point normalize(b0 V0 + b1 V1 + b2 V2), V the face's corners
// from the mesh's own icosahedron (north pole +Z). Its longitude is atan2(y, x) (+X is longitude
// 0, +Y is 90 degrees east) and its latitude asin(z); it is read from the picture at column
// (longitude + 180) / 360 * width and row (90 - latitude) / 180 * height, north at the top. That
// is the point the mesh puts at the texel's texture coordinate, so the picture lands on the
// sphere without a zipper or pinched poles. Texels outside the faces carry the nearest face's
// mapping on past its edges, so mipmaps show no seam at the cuts of the net.
#include <cstdio>
#include <string>
#include <vector>

#include <polyorb/version.h>

#include "atlas_mark.h"
#include "atlas_options.h"
#include "draw_atlas.h"
#include "file_kind.h"
#include "jpeg_encoder.h"
#include "load_picture.h"
#include "option_table.h"
#include "output_files.h"
#include "output_platform.h"
#include "picture_atlas.h"
#include "png_encoder.h"
#include "polyorb/bmp_writer.h"
#include "program_answers.h"
#include "progress.h"
#include "tile_pyramid.h"

namespace {

struct OutputFormat {
    polyorb::FileKind kind = polyorb::FileKind::bmp;
    const char* name = "BMP";
};

// By the output's extension, whatever its case. A name without one that is a terminal, a pipe or
// a descriptor takes BMP, or JPEG with --jpeg. False with the reason otherwise.
bool outputFormatOf(const polyorb::AtlasOptions& options, OutputFormat& format,
                    std::string& error) {
    const std::string extension = polyorb::lowerExtensionOf(options.output);
    const bool stream = polyorb::writesInPlace(options.output);
    if (extension == ".orbtiles") {
        format = {polyorb::FileKind::sqlite, "tile pyramid"};
        if (options.from.empty()) {
            error = "a tile pyramid (" + polyorb::printableText(options.output) +
                    ") is made from a picture; give --from PICTURE";
            return false;
        }
        if (options.sizeGiven) {
            error =
                "--size is for an atlas, not for a tile pyramid (.orbtiles), whose levels "
                "follow the picture's size";
            return false;
        }
        return true;
    }
    if (options.png) {
        error = "--png is for a tile pyramid's tiles (an OUTPUT ending in .orbtiles), not \"" +
                polyorb::printableText(options.output) + "\"";
        return false;
    }
    if (extension == ".png") {
        format = {polyorb::FileKind::png, "PNG"};
    } else if (extension == ".jpg" || extension == ".jpeg" ||
               (stream && extension.empty() && options.jpegQuality != 0)) {
        format = {polyorb::FileKind::jpeg, "JPEG"};
    } else if (extension == ".bmp" || (stream && extension.empty())) {
        format = {polyorb::FileKind::bmp, "BMP"};
    } else {
        error = "OUTPUT \"" + polyorb::printableText(options.output) +
                "\" has no extension of a picture format; it takes .bmp, .png, .jpg or .jpeg (or "
                ".orbtiles for a tile pyramid)";
        return false;
    }
    if (options.jpegQuality != 0 && format.kind != polyorb::FileKind::jpeg) {
        error = "--jpeg is for a JPEG OUTPUT (.jpg or .jpeg), not \"" +
                polyorb::printableText(options.output) + "\"";
        return false;
    }
    return true;
}

// A file already at the output path is replaced only when it holds nothing or its bytes carry
// make_atlas's mark (atlas_mark.h).
std::string refusalToReplace(const std::string& path) {
    const polyorb::FileKind kind = polyorb::fileKindOf(path);
    if (kind == polyorb::FileKind::empty || polyorb::carriesAtlasMark(path, kind)) {
        return "";
    }
    if (kind == polyorb::FileKind::unreadable) {
        return "cannot read " + polyorb::printableText(path) +
               " to tell whether it is an earlier atlas: " + polyorb::whyUnreadable(path) +
               "; not replaced (--force replaces it)";
    }
    const std::string shown = polyorb::printableText(path);
    return shown + " is there and is no atlas make_atlas wrote; not replaced (meant --from " +
           shown + "? --force replaces it)";
}

// The resampled atlas, or an empty vector after saying why on standard error.
std::vector<uint8_t> atlasFromPicture(const polyorb::AtlasOptions& options,
                                      polyorb::Progress& progress) {
    std::vector<uint8_t> rgb;
    std::string error;
    std::string warning;
    const bool read = polyorb::atlasFromPictureFile(options.from, options.width, options.height,
                                                    rgb, error, warning);
    progress.clearLine();
    if (!read) {
        std::fprintf(stderr, "make_atlas: cannot read %s: %s\n",
                     polyorb::printableText(options.from).c_str(), error.c_str());
        return {};
    }
    if (!warning.empty()) {
        std::fprintf(stderr, "make_atlas: warning: %s is %s\n",
                     polyorb::printableText(options.from).c_str(), warning.c_str());
    }
    return rgb;
}

// The tile pyramid of options.from, built into a named temporary beside the output and placed
// whole by plan.
int writePyramid(const polyorb::AtlasOptions& options, polyorb::OutputPlan& plan,
                 polyorb::Progress& progress) {
    using namespace polyorb;
    const auto fail = [&](const std::string& reason) {
        progress.finish();
        std::fprintf(stderr, "make_atlas: %s\n", reason.c_str());
        return 1;
    };
    std::string error;
    const std::string temporary = plan.namedTemporary(options.output, error);
    if (temporary.empty()) {
        return fail(error);
    }
    PyramidOptions pyramid;
    pyramid.png = options.png;
    pyramid.jpegQuality = options.jpegQuality != 0 ? options.jpegQuality : 85;
    pyramid.generator = polyorb::atlasMark();
    if (!makePyramidFile(
            options.from, temporary, fileNameOf(options.output), pyramid, error,
            [&](const std::string& step, double done) { progress.show(step, done); })) {
        return fail(error);
    }
    if (!plan.write({{options.output, {}, true}}, error)) {
        return fail(error);
    }
    progress.finish();
    return 0;
}

int drawAndWrite(int argc, char** argv) {
    using namespace polyorb;
    AtlasOptions options;
    std::string error;
    if (!parseAtlasOptions(argc, argv, options, error)) {
        return refuseCall("make_atlas", error, atlasUsage);
    }
    if (options.help) {
        return printAnswer("make_atlas", atlasUsage);
    }
    if (options.version) {
        return printAnswer("make_atlas", std::string("make_atlas ") + version + "\n");
    }
    OutputFormat format;
    if (!outputFormatOf(options, format, error)) {
        return refuseCall("make_atlas", error, atlasUsage);
    }
    installOutputSignalHandling();
    if (!options.from.empty() && isSameFile(options.output, options.from)) {
        std::fprintf(stderr,
                     "make_atlas: %s is the picture given to --from; not replaced (give another "
                     "OUTPUT)\n",
                     printableText(options.output).c_str());
        return 2;
    }
    // The folder and what is at the output are looked at before a pixel is drawn or read.
    OutputPlan plan("make_atlas");
    const TargetCheck check = plan.add(
        options.output, [](const std::string& path) { return refusalToReplace(path); },
        options.force, error);
    if (check != TargetCheck::ready) {
        std::fprintf(stderr, "make_atlas: %s\n", error.c_str());
        return check == TargetCheck::refused ? 2 : 1;
    }
    Progress progress("make_atlas");
    if (format.kind == FileKind::sqlite) {
        return writePyramid(options, plan, progress);
    }
    // Every message after this point takes the progress line's place.
    const auto fail = [&](const std::string& reason) {
        progress.finish();
        std::fprintf(stderr, "make_atlas: %s\n", reason.c_str());
        return 1;
    };
    // Each large block named with its size when memory runs out for it.
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const uint64_t pixelBytes =
        uint64_t{3} * static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height);
    std::string making = "the " + size + " atlas";
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> file;
    const std::string encoding = "encoding " + printableText(options.output) + " as " + format.name;
    const EncodeProgress encoded = [&](double done) { progress.show(encoding, done); };
    try {
        if (options.from.empty()) {
            progress.show("drawing the " + size + " atlas");
            pixels = drawAtlas(options.width, options.height);
        } else {
            progress.show("resampling " + printableText(options.from) + " into " + size);
            pixels = atlasFromPicture(options, progress);
            if (pixels.empty()) {
                return 1;
            }
        }
        making = "the " + size + " atlas's " + format.name + " bytes";
        progress.show(encoding);
        switch (format.kind) {
            case FileKind::png:
                file = encodePng(options.width, options.height, 3, pixels, error, encoded,
                                 atlasMark());
                break;
            case FileKind::jpeg:
                file =
                    encodeJpeg(options.width, options.height, 3, pixels,
                               options.jpegQuality != 0 ? options.jpegQuality : defaultJpegQuality,
                               error, encoded, atlasMark());
                break;
            default:
                file = encodeBmp24(options.width, options.height, pixels);
                markAtlasBmp(file);
                break;
        }
    } catch (const std::bad_alloc&) {
        return fail("cannot write " + printableText(options.output) + ": " +
                    memoryShortReason(making, pixelBytes));
    }
    if (file.empty()) {
        return fail("cannot encode " + printableText(options.output) + ": " + error);
    }
    std::vector<uint8_t>().swap(pixels);
    const std::string writing = "writing " + printableText(options.output);
    if (!plan.write({{options.output, std::move(file)}}, error,
                    [&](double done) { progress.show(writing, done); })) {
        return fail(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return polyorb::runGuarded("make_atlas", [&] { return drawAndWrite(argc, argv); });
}
