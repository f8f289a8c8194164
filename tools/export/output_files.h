// The files of one export, written all or none: each goes to a temporary file beside its target,
// and only when every one is complete are they renamed into place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

struct OutputFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The name of a path without its folder, and the path with its extension replaced.
std::string fileNameOf(const std::string& path);
std::string withExtension(const std::string& path, const std::string& extension);

// Writes every file. On failure no temporary file is left behind, no target is touched (unless
// the system refuses a rename after an earlier one went through), and failure says which file could
// not be written and why: "cannot write PATH: REASON".
bool writeAllOrNone(const std::vector<OutputFile>& files, std::string& failure);

}  // namespace polyorb
