// make_atlas: draws the viewer's atlas picture, or resamples an equirectangular picture into it,
// and writes it as a 24-bit BMP file.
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

#include "atlas_options.h"
#include "draw_atlas.h"
#include "file_kind.h"
#include "load_picture.h"
#include "option_table.h"
#include "output_files.h"
#include "picture_atlas.h"
#include "polyorb/bmp_writer.h"
#include "program_answers.h"

namespace {

// The resampled atlas, or an empty vector after saying why on standard error.
std::vector<uint8_t> atlasFromPicture(const polyorb::AtlasOptions& options) {
    std::vector<uint8_t> rgb;
    std::string error;
    std::string warning;
    if (!polyorb::atlasFromPictureFile(options.from, options.width, options.height, rgb, error,
                                       warning)) {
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

// A file already at the output path is replaced only when it is an atlas, a BMP, or holds
// nothing: "make_atlas photo.jpg" is --from forgotten, not a wish to lose the photo.
bool mayReplace(const std::string& path) {
    const polyorb::FileKind kind = polyorb::fileKindOf(path);
    return kind == polyorb::FileKind::missing || kind == polyorb::FileKind::notRegular ||
           kind == polyorb::FileKind::empty || kind == polyorb::FileKind::bmp;
}

using polyorb::drawAtlas;
using polyorb::encodeBmp24;
using polyorb::writeOutputFile;

int drawAndWrite(int argc, char** argv) {
    polyorb::AtlasOptions options;
    std::string error;
    if (!polyorb::parseAtlasOptions(argc, argv, options, error)) {
        return polyorb::refuseCall("make_atlas", error, polyorb::atlasUsage);
    }
    if (options.help) {
        return polyorb::printAnswer("make_atlas", polyorb::atlasUsage);
    }
    if (options.version) {
        return polyorb::printAnswer("make_atlas",
                                    std::string("make_atlas ") + polyorb::version + "\n");
    }
    if (!mayReplace(options.output)) {
        std::fprintf(stderr,
                     "make_atlas: %s is there and is not a BMP file; not replaced (meant --from "
                     "%s?)\n",
                     options.output.c_str(), options.output.c_str());
        return 2;
    }
    if (!options.from.empty() && polyorb::isSameFile(options.output, options.from)) {
        std::fprintf(stderr,
                     "make_atlas: %s is the picture given to --from; not replaced (give another "
                     "OUTPUT.bmp)\n",
                     options.output.c_str());
        return 2;
    }
    // Each large block named with its size when memory runs out for it.
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const uint64_t pixelBytes =
        uint64_t{3} * static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height);
    std::string making = "the " + size + " atlas";
    std::vector<uint8_t> pixels;
    polyorb::OutputFile file{options.output, {}};
    try {
        if (options.from.empty()) {
            pixels = drawAtlas(options.width, options.height);
        } else {
            pixels = atlasFromPicture(options);
            if (pixels.empty()) {
                return 1;
            }
        }
        making = "the " + size + " atlas's BMP bytes";
        file.bytes = encodeBmp24(options.width, options.height, pixels);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "make_atlas: cannot write %s: %s\n",
                     polyorb::printableText(options.output).c_str(),
                     polyorb::memoryShortReason(making, pixelBytes).c_str());
        return 1;
    }
    std::string failure;
    if (!writeOutputFile(file, failure)) {
        std::fprintf(stderr, "make_atlas: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return polyorb::runGuarded("make_atlas", [&] { return drawAndWrite(argc, argv); });
}
