// Writing the programs' files without ever leaving a user's file half-written: each regular file
// goes to a temporary file beside its target and is renamed into place only when it is complete.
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
// the system refuses a rename after an earlier one went through), and failure says which file
// could not be written, at which step and why: "cannot open PATH: REASON" (or write, flush,
// close, rename). A target that is there but is no regular file is refused.
bool writeAllOrNone(const std::vector<OutputFile>& files, std::string& failure);

// One file as writeAllOrNone writes it, except that a target that is there and is no regular file
// (a device such as /dev/null or /dev/full, a pipe) is written to directly, since it cannot be
// replaced and holds nothing to keep.
bool writeOutputFile(const OutputFile& file, std::string& failure);

}  // namespace polyorb
