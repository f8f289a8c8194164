// The files a .gltf or .obj goes with (its .bin, .mtl and picture), named so that an export never
// takes a user's file, a kill never leaves a main file beside side files of another export, and
// several formats of one globe live in one folder.
//
// The rule for what an export may remove, written here once: a side file of the earlier export
// goes only when its name is the main file's own (the main file's base name with a side file's
// extension, or that name numbered "-2" to "-99") and the main file being replaced names it.
// A copied, renamed or hand-made main file names files that are not its own, which stay.
//
// Each new side file takes the first of its own names that the earlier export does not use, so
// that the earlier set stays whole until the new main file, placed last, replaces it: s.gltf with
// s.bin and s.png, then s-2.bin and s-2.png, then back. The names that the set of the other format
// under the same name uses are passed over too (s.obj beside s.gltf, s.bin and s.png gets s.mtl
// and s-2.png), so one globe can be had in both formats. A user's file at the name taken is not
// replaced unless forced.
#pragma once

#include <string>
#include <vector>

#include "export_options.h"

namespace polyorb {

struct SideFiles {
    // The new side files, as the writer takes them: the .bin or .mtl, then the picture.
    std::vector<std::string> paths;
    // The earlier export's side files that the rule lets go once the new set is in place.
    std::vector<std::string> earlier;
};

// The side files of an export to path in format; none for .glb, .ply and .html. jpegAtlas: the
// picture of a .gltf is a .jpg.
SideFiles sideFilesFor(const std::string& path, ExportFormat format, bool jpegAtlas);

}  // namespace polyorb
