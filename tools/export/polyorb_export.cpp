// polyorb-export: writes the sphere the viewer draws as glTF, OBJ or PLY.
#include <cstdio>
#include <sstream>
#include <string>

#include <polyorb/version.h>

#include "atlas_input.h"
#include "export_options.h"
#include "export_writers.h"
#include "output_files.h"
#include "png_encoder.h"
#include "polyorb/polyorb.h"
#include "program_answers.h"

namespace {

constexpr int refused = 2;

// Returns the exit status, so a caller can report and leave in one statement.
int refuse(const std::string& reason) {
    std::fprintf(stderr, "polyorb-export: %s\n", reason.c_str());
    return refused;
}

// A flat triangle too small for faceNormal gets the normal (0, 0, 0), which no format takes as a
// normal.
bool hasZeroNormal(const Polyorb& mesh) {
    for (std::size_t i = 0; i + 2 < mesh.normals.size(); i += 3) {
        if (mesh.normals[i] == 0.0f && mesh.normals[i + 1] == 0.0f && mesh.normals[i + 2] == 0.0f) {
            return true;
        }
    }
    return false;
}

// Gives for example "level 3, smooth, radius 1"; the stream drops the trailing zeros that
// std::to_string would print. The text must stay on one line, because writePly puts it into a
// comment line of its header.
std::string settingsOf(const polyorb::ExportOptions& options) {
    std::ostringstream text;
    text << "level " << options.level << ", " << (options.smooth ? "smooth" : "flat") << ", radius "
         << options.radius;
    return text.str();
}

// Runs from options to mesh to atlas to files, leaving at the first failure. The writers hand back
// their files as values, and writeAllOrNone puts them in place only after every earlier step has
// succeeded.
int exportSphere(int argc, char** argv) {
    using namespace polyorb;
    ExportOptions options;
    std::string error;
    if (!parseExportOptions(argc, argv, options, error)) {
        return refuseCall("polyorb-export", error, exportUsage);
    }
    // Both answers come before any work on the sphere; if both are asked for, help wins.
    if (options.help) {
        return printAnswer("polyorb-export", exportUsage);
    }
    if (options.version) {
        return printAnswer("polyorb-export", std::string("polyorb-export ") + version + "\n");
    }

    const Polyorb mesh(options.radius, options.level, options.smooth);
    // Checked before the atlas is touched, so an unusable radius is reported without first loading
    // a picture.
    if (hasZeroNormal(mesh)) {
        std::ostringstream reason;
        reason << "--radius " << options.radius << " is too small for --level " << options.level
               << ": some triangles would get no normal; give a larger radius or a lower level";
        return refuseCall("polyorb-export", reason.str(), exportUsage);
    }
    AtlasPixels pixels;
    std::string warning;
    if (!atlasPixelsFor(options, pixels, error, warning)) {
        // Names the file the user gave: the --from picture if there is one, otherwise the atlas
        // path.
        const std::string& path = options.fromPath.empty() ? options.atlasPath : options.fromPath;
        return refuse("cannot use the atlas " + path + ": " + error);
    }
    if (!warning.empty()) {
        // The warning has to complete the sentence "PATH is ...", as the text from
        // atlasFromPictureFile does: "1000x600, not twice as wide as high; used as it is".
        std::fprintf(stderr, "polyorb-export: warning: %s is %s\n", options.fromPath.c_str(),
                     warning.c_str());
    }
    // Done for every format, so a picture that cannot be encoded also refuses a PLY export,
    // although writePly does not read the atlas.
    const std::vector<std::uint8_t> atlas =
        encodePng(pixels.width, pixels.height, pixels.channels, pixels.bytes);
    if (atlas.empty()) {
        return refuse("cannot use the atlas: the picture is too large to encode");
    }

    const ExportInput input{mesh, options.wire, atlas, std::string("polyorb-export ") + version,
                            settingsOf(options)};
    std::vector<OutputFile> files;
    // A new format needs its case here: without one files stays empty, writeAllOrNone succeeds
    // with nothing to do, and the program ends with status 0 and no output.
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
    if (!writeAllOrNone(files, error)) {
        return refuse(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return polyorb::runGuarded("polyorb-export", [&] { return exportSphere(argc, argv); });
}
