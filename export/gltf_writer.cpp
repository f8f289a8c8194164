// glTF 2.0 as JSON: NAME.gltf, its buffer NAME.bin and its texture NAME.png (or NAME.jpg) side by
// side, the first referring to the other two by relative URIs, so the three move together.
#include "gltf_document.h"

namespace polyorb {

std::vector<OutputFile> writeGltf(const ExportInput& input, const std::string& path) {
    const std::string bufferPath = withExtension(path, ".bin");
    const std::string imagePath = withExtension(path, input.atlasIsJpeg ? ".jpg" : ".png");
    GltfDocument document =
        buildGltfDocument(input, uriOf(fileNameOf(bufferPath)), uriOf(fileNameOf(imagePath)));
    document.json += '\n';
    return {{path, std::vector<std::uint8_t>(document.json.begin(), document.json.end())},
            {bufferPath, std::move(document.buffer)},
            {imagePath, input.atlasPng}};
}

}  // namespace polyorb
