// The glTF 2.0 document shared by the .glb and the .gltf writer: the JSON and its one buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export_writers.h"

namespace polyorb {

struct GltfDocument {
    std::string json;
    std::vector<std::uint8_t> buffer;  // a multiple of 4 bytes
};

// With an empty bufferUri the buffer is the GLB binary chunk and holds the atlas too; otherwise
// the buffer is the file bufferUri names and the atlas is the file imageUri names.
GltfDocument buildGltfDocument(const ExportInput& input, const std::string& bufferUri,
                               const std::string& imageUri);

// The whole .glb file, the atlas inside: also what the HTML page embeds.
std::vector<std::uint8_t> glbBytes(const ExportInput& input);

// A file name as a relative URI reference: bytes other than unreserved ones percent-encoded.
std::string uriOf(const std::string& fileName);

}  // namespace polyorb
