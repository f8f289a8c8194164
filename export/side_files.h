// The files a .gltf or .obj goes with (its .bin, .mtl and picture), named so that an export never
// takes a user's file and a kill never leaves a main file beside side files of another export.
//
// A first export names them after the main file: s.gltf with s.bin and s.png. The earlier export
// at the same path names its side files in its own text; a new export then takes the other of
// two names, s-2.bin and s-2.png (or back to s.bin and s.png), so that the earlier set stays
// whole until the new main file replaces the old one, placed last. The earlier side files are
// removed after. A file at one of the new names is the user's and is not replaced unless forced.
#pragma once

#include <string>
#include <vector>

#include "export_options.h"

namespace polyorb {

struct SideFiles {
    std::string stem;                  // the new side files' path without the extension
    std::vector<std::string> paths;    // the new side files, as the writer lists them
    std::vector<std::string> earlier;  // the side files of the earlier export at the main path
};

// The side files of an export to path in format; none for .glb and .ply. jpegAtlas: the picture
// of a .gltf is a .jpg.
SideFiles sideFilesFor(const std::string& path, ExportFormat format, bool jpegAtlas);

}  // namespace polyorb
