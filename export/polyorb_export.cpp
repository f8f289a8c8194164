// polyorb-export: writes the sphere the viewer draws as glTF, OBJ, PLY or one web page.
#include <algorithm>
#include <cstdio>
#include <new>
#include <sstream>
#include <string>

#include <polyorb/version.h>

#include "atlas_input.h"
#include "export_options.h"
#include "export_writers.h"
#include "file_kind.h"
#include "geo_layers.h"
#include "jpeg_encoder.h"
#include "load_picture.h"
#include "option_table.h"
#include "output_files.h"
#include "output_platform.h"
#include "page_tiles.h"
#include "png_encoder.h"
#include "polyorb/polyorb.h"
#include "program_answers.h"
#include "progress.h"
#include "side_files.h"

namespace {

// The status that refuse returns and that planOutput, exportSphere and parseAndExport pass up to
// main; 0 means the export was made.
constexpr int refused = 2;

int refuse(const std::string& reason) {
    std::fprintf(stderr, "polyorb-export: %s\n", reason.c_str());
    return refused;
}

// One line such as "level 5, smooth, radius 2". It must stay free of line breaks, because writePly
// puts it in a header comment that ends at the first one.
std::string settingsOf(const polyorb::ExportOptions& options) {
    std::ostringstream text;
    text << "level " << options.level << ", " << (options.smooth ? "smooth" : "flat") << ", radius "
         << options.radius;
    return text.str();
}

// The targets of the export, looked at before any work: the folder, a user's file in the way.
int planOutput(const polyorb::ExportOptions& options, const polyorb::SideFiles& sides,
               polyorb::OutputPlan& plan) {
    using namespace polyorb;
    std::vector<std::string> paths{options.outputPath};
    paths.insert(paths.end(), sides.paths.begin(), sides.paths.end());
    // A .gltf or .obj names its picture after itself, which may be the very picture the atlas
    // comes from.
    for (const std::string& path : paths) {
        // This check comes before options.force is looked at, so --force does not let an export
        // overwrite its own source picture. isSameFile is asked instead of comparing strings,
        // since two spellings can name one file.
        for (const std::string& picture : {options.atlasPath, options.fromPath}) {
            if (!picture.empty() && isSameFile(path, picture)) {
                return refuse(printableText(path) +
                              " is the picture the atlas comes from; not replaced (give -o "
                              "another name)");
            }
        }
    }
    // Plain string comparison is enough here, because sideFilesFor builds the earlier names and
    // the new ones from the same output path.
    const auto isEarlier = [&](const std::string& path) {
        return std::find(sides.earlier.begin(), sides.earlier.end(), path) != sides.earlier.end();
    };
    const std::string mainName = fileNameOf(options.outputPath);
    // The main file is the one -o names, replaced as asked.
    const ReplaceRule asked = [](const std::string&) { return std::string(); };
    // A rule answers with an empty string to allow the replacement, or with the reason against it.
    // Side files get this stricter rule because the user never typed their names.
    const ReplaceRule earlierOnly = [&](const std::string& path) {
        return isEarlier(path)
                   ? std::string()
                   : printableText(path) + " is there and no earlier export to " +
                         printableText(mainName) + " wrote it; not replaced (--force replaces it)";
    };
    std::string error;
    for (const std::string& path : paths) {
        // The main file is recognised by its string, so paths has to hold options.outputPath
        // unchanged. The first target that is not ready ends the plan with its reason.
        if (plan.add(path, path == options.outputPath ? asked : earlierOnly, options.force,
                     error) != TargetCheck::ready) {
            return refuse(error);
        }
    }
    for (const std::string& path : sides.earlier) {
        const bool picture =
            isSameFile(path, options.atlasPath) || isSameFile(path, options.fromPath);
        // If the earlier s.gltf names s.bin and s.png, the new set is s-2.bin and s-2.png, and the
        // two old files go afterwards. A name also in the new set stays, which can happen when the
        // numbering stops at 99, and so does a picture the atlas was made from.
        if (std::find(paths.begin(), paths.end(), path) == paths.end() && !picture) {
            plan.removeAfter(path);
        }
    }
    return 0;
}

int exportSphere(const polyorb::ExportOptions& options) {
    using namespace polyorb;
    // A quality of 0 stands for PNG. The same flag picks the side file's extension, the encoder
    // and what the writers are told, so the three agree.
    const bool jpeg = options.jpegQuality != 0;
    const SideFiles sides = sideFilesFor(options.outputPath, options.format, jpeg);
    OutputPlan plan("polyorb-export");
    if (const int status = planOutput(options, sides, plan); status != 0) {
        return status;
    }
    Progress progress("polyorb-export");
    // Every message after this point takes the progress line's place.
    const auto fail = [&](const std::string& reason) {
        progress.finish();
        return refuse(reason);
    };
    std::string error;
    // The layers first: a bad file is refused before the mesh and the atlas are made.
    GeoLayer layer;
    if (!options.geojsonPath.empty()) {
        progress.show("reading " + printableText(options.geojsonPath));
        if (!readGeoJson(options.geojsonPath, layer, error)) {
            return fail(error);
        }
    }
    progress.show("building the level " + std::to_string(options.level) + " mesh");
    const Polyorb mesh(options.radius, options.level, options.smooth);
    // PLY carries no picture: neither drawn nor encoded.
    std::vector<std::uint8_t> atlas;
    if (options.format != ExportFormat::ply) {
        // The order of preference is fromPath, tilesPath, atlasPath, then the template. This
        // choice serves the messages; atlasPixelsFor is given the options themselves, so both must
        // keep the same order for a message to name the right source.
        const std::string& path = !options.fromPath.empty()    ? options.fromPath
                                  : !options.tilesPath.empty() ? options.tilesPath
                                                               : options.atlasPath;
        const std::string name =
            path.empty() ? "the template atlas" : "the atlas " + printableText(path);
        AtlasPixels pixels;
        std::string warning;
        const std::string encoding =
            std::string("encoding ") + name + " as " + (jpeg ? "JPEG" : "PNG");
        const EncodeProgress encoded = [&](double done) { progress.show(encoding, done); };
        // Memory that runs out while the pixels are read or encoded is reported here under the
        // atlas's name. Elsewhere in exportSphere the exception travels on to parseAndExport,
        // which names the output file.
        try {
            progress.show((options.fromPath.empty() ? "reading " : "resampling ") + name);
            if (!atlasPixelsFor(options, pixels, error, warning)) {
                return fail("cannot use " + name + ": " + error);
            }
            progress.show(encoding);
            atlas = jpeg ? encodeJpeg(pixels.width, pixels.height, pixels.channels, pixels.bytes,
                                      options.jpegQuality, error, encoded)
                         : encodePng(pixels.width, pixels.height, pixels.channels, pixels.bytes,
                                     error, encoded);
        } catch (const std::bad_alloc&) {
            return fail("cannot use " + name + ": " + memoryShortReason("its pixels"));
        }
        // Printed before the encoder's result is checked, so the warning appears even when
        // encoding then fails. The progress line is cleared first to keep the two texts apart.
        if (!warning.empty()) {
            progress.clearLine();
            std::fprintf(stderr, "polyorb-export: warning: %s is %s\n",
                         printableText(options.fromPath).c_str(), warning.c_str());
        }
        // An empty result is how the encoders report failure, with the reason in error. The check
        // sits inside the branch for formats with a picture, as PLY leaves atlas empty on purpose.
        if (atlas.empty()) {
            return fail("cannot encode " + name + " as " + (jpeg ? "JPEG" : "PNG") + ": " + error);
        }
    }

    // OBJ importers take l lines into the faces' own mesh: there the wire is only written on
    // request.
    const bool wire =
        options.format == ExportFormat::obj ? options.wire && options.objWire : options.wire;
    // The layer is passed even when no GeoJSON was given; it then has no lines and no points.
    const ExportInput input{
        mesh, wire,  atlas, std::string("polyorb-export ") + version, settingsOf(options),
        jpeg, &layer};
    const OutputNames names{options.outputPath, sides.paths};
    std::vector<OutputFile> files;
    // The writers return their files as bytes in memory, so a failure up to this point leaves the
    // earlier export as it was.
    switch (options.format) {
        case ExportFormat::glb:
            files = writeGlb(input, names);
            break;
        case ExportFormat::gltf:
            files = writeGltf(input, names);
            break;
        case ExportFormat::obj:
            files = writeObj(input, names);
            break;
        case ExportFormat::ply:
            files = writePly(input, names);
            break;
        case ExportFormat::html: {
            PageSettings page;
            // Without a title the page takes the output's base name: globe.html gives "globe".
            page.title = options.title.empty() ? withExtension(fileNameOf(options.outputPath), "")
                                               : options.title;
            page.latitude = options.viewLatitude;
            page.longitude = options.viewLongitude;
            // A view the user gave keeps its altitude as it is. Otherwise the altitude counts in
            // radii and is scaled: 3 with radius 2 becomes 6.
            page.altitude =
                options.hasView ? options.viewAltitude : options.viewAltitude * options.radius;
            page.turn = options.turn;
            if (options.tilesPath.empty()) {
                files = writeHtml(input, page, names);
                break;
            }
            // The levels that fit beside everything else the page holds: the page with no tile
            // but with the tiles' script.
            progress.show("reading the levels of " + printableText(options.tilesPath));
            PageTiles tiles;
            // The page is written twice. This first pass, with an empty PageTiles, measures what
            // the page weighs without tiles; passing the pointer at all is what brings in the
            // tiles' script. For a bare page of 1,000,000 bytes and a budget of 5,000,000,
            // readPageTiles sets aside 4096 more and has 3,995,904 left for tiles.
            const std::size_t bare = writeHtml(input, page, names, &tiles)[0].bytes.size();
            if (!readPageTiles(options.tilesPath, static_cast<std::uint64_t>(options.maxBytes),
                               bare, tiles, error)) {
                return fail(error);
            }
            // The second pass uses the same input, page settings and names, so the measured size
            // still holds for everything but the tiles.
            files = writeHtml(input, page, names, &tiles);
            break;
        }
    }
    const std::string writing = "writing " + printableText(options.outputPath);
    // The files are handed over together, so the plan can put the whole set in place and then
    // remove what planOutput marked with removeAfter.
    if (!plan.write(files, error, [&](double done) { progress.show(writing, done); })) {
        return fail(error);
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
    // Help and version are answered before exportSphere runs, so neither looks at an output path.
    // Help wins when both are given.
    if (options.help) {
        return printAnswer("polyorb-export", exportUsage);
    }
    if (options.version) {
        return printAnswer("polyorb-export", std::string("polyorb-export ") + version + "\n");
    }
    // Memory that runs out past the atlas is named with the file it was for.
    try {
        // This also covers the GeoJSON layer and the mesh, which are made before the atlas.
        return exportSphere(options);
    } catch (const std::bad_alloc&) {
        return refuse("cannot write " + printableText(options.outputPath) + ": " +
                      memoryShortReason("the file's bytes"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace polyorb;
    // Installed before any output can be started, so that a signal during the export finds the
    // handling in place.
    installOutputSignalHandling();
    return runGuarded("polyorb-export", [&] { return parseAndExport(argc, argv); });
}
