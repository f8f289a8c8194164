// glTF 2.0 as JSON: NAME.gltf, its buffer (.bin) and its texture (.png or .jpg) side by side, the
// first referring to the other two by relative URIs, so the three move together.
#include "gltf_document.h"

namespace polyorb {

std::vector<OutputFile> writeGltf(const ExportInput& input, const OutputNames& names) {
    const std::string& bufferPath = names.sidePaths.at(0);
    const std::string& imagePath = names.sidePaths.at(1);
    GltfDocument document =
        buildGltfDocument(input, uriOf(fileNameOf(bufferPath)), uriOf(fileNameOf(imagePath)));
    document.json += '\n';
    return {{names.path, std::vector<std::uint8_t>(document.json.begin(), document.json.end())},
            {bufferPath, std::move(document.buffer)},
            {imagePath, input.atlasPng}};
}

}  // namespace polyorb
