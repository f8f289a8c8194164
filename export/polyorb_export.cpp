// polyorb-export: writes the sphere the viewer draws as glTF, OBJ or PLY.
#include <cstdio>
#include <new>
#include <sstream>
#include <string>

#include <polyorb/version.h>

#include "atlas_input.h"
#include "export_normals.h"
#include "export_options.h"
#include "export_writers.h"
#include "file_kind.h"
#include "jpeg_encoder.h"
#include "load_picture.h"
#include "option_table.h"
#include "output_files.h"
#include "png_encoder.h"
#include "polyorb/polyorb.h"
#include "program_answers.h"

namespace {

constexpr int refused = 2;

int refuse(const std::string& reason) {
    std::fprintf(stderr, "polyorb-export: %s\n", reason.c_str());
    return refused;
}

std::string settingsOf(const polyorb::ExportOptions& options) {
    std::ostringstream text;
    text << "level " << options.level << ", " << (options.smooth ? "smooth" : "flat") << ", radius "
         << options.radius;
    return text.str();
}

int exportSphere(const polyorb::ExportOptions& options) {
    using namespace polyorb;
    std::string error;
    const Polyorb mesh(options.radius, options.level, options.smooth);
    std::vector<float> normals;
    if (!unitNormalsOf(mesh, normals, error)) {
        std::ostringstream reason;
        reason << "--radius " << options.radius << " is too small for --level " << options.level
               << ": " << error << "; give a larger radius or a lower level";
        return refuseCall("polyorb-export", reason.str(), exportUsage);
    }
    // PLY carries no picture: neither drawn nor encoded.
    std::vector<std::uint8_t> atlas;
    if (options.format != ExportFormat::ply) {
        const std::string& path = options.fromPath.empty() ? options.atlasPath : options.fromPath;
        const std::string name =
            path.empty() ? "the template atlas" : "the atlas " + printableText(path);
        AtlasPixels pixels;
        std::string warning;
        try {
            if (!atlasPixelsFor(options, pixels, error, warning)) {
                return refuse("cannot use " + name + ": " + error);
            }
            atlas = options.jpegQuality != 0
                        ? encodeJpeg(pixels.width, pixels.height, pixels.channels, pixels.bytes,
                                     options.jpegQuality)
                        : encodePng(pixels.width, pixels.height, pixels.channels, pixels.bytes);
        } catch (const std::bad_alloc&) {
            return refuse("cannot use " + name + ": " + memoryShortReason("its pixels"));
        }
        if (!warning.empty()) {
            std::fprintf(stderr, "polyorb-export: warning: %s is %s\n",
                         printableText(options.fromPath).c_str(), warning.c_str());
        }
        if (atlas.empty()) {
            // The pixels are a valid picture by now: only memory can fail the encoder.
            return refuse("cannot use " + name + ": " +
                          memoryShortReason(options.jpegQuality != 0 ? "its JPEG" : "its PNG",
                                            pixels.bytes.size()));
        }
    }

    // OBJ importers take l lines into the faces' own mesh: there the wire is only written on
    // request.
    const bool wire =
        options.format == ExportFormat::obj ? options.wire && options.objWire : options.wire;
    const ExportInput input{mesh,
                            normals,
                            wire,
                            atlas,
                            std::string("polyorb-export ") + version,
                            settingsOf(options),
                            options.jpegQuality != 0};
    std::vector<OutputFile> files;
    switch (options.format) {
        case ExportFormat::glb:
            files = writeGlb(input, options.outputPath);
            break;
        case ExportFormat::gltf:
            files = writeGltf(input, options.outputPath);
            break;
        case ExportFormat::obj:
            files = writeObj(input, options.outputPath);
            break;
        case ExportFormat::ply:
            files = writePly(input, options.outputPath);
            break;
    }
    // A .gltf or .obj names its picture after itself, which may be the very picture the atlas
    // comes from.
    for (const OutputFile& file : files) {
        for (const std::string& picture : {options.atlasPath, options.fromPath}) {
            if (!picture.empty() && isSameFile(file.path, picture)) {
                return refuse(file.path +
                              " is the picture the atlas comes from; not replaced (give -o "
                              "another name)");
            }
        }
    }
    if (!writeAllOrNone(files, error)) {
        return refuse(error);
    }
    return 0;
}

int parseAndExport(int argc, char** argv) {
    using namespace polyorb;
    ExportOptions options;
    std::string error;
    if (!parseExportOptions(argc, argv, options, error)) {
        return refuseCall("polyorb-export", error, exportUsage);
    }
    if (options.help) {
        return printAnswer("polyorb-export", exportUsage);
    }
    if (options.version) {
        return printAnswer("polyorb-export", std::string("polyorb-export ") + version + "\n");
    }
    // Memory that runs out past the atlas is named with the file it was for.
    try {
        return exportSphere(options);
    } catch (const std::bad_alloc&) {
        return refuse("cannot write " + printableText(options.outputPath) + ": " +
                      memoryShortReason("the file's bytes"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace polyorb;
    return runGuarded("polyorb-export", [&] { return parseAndExport(argc, argv); });
}
