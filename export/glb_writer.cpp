// glTF 2.0 binary: a 12-byte header, the JSON chunk padded with spaces, the binary chunk padded
// with zeros, each chunk a multiple of 4 bytes.
#include "gltf_document.h"
#include "polyorb/little_endian.h"

namespace polyorb {

namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t chunkJson = 0x4E4F534A;    // "JSON"
constexpr std::uint32_t chunkBinary = 0x004E4942;  // "BIN\0"

void appendChunk(std::vector<std::uint8_t>& out, std::uint32_t type,
                 const std::vector<std::uint8_t>& data, std::uint8_t pad) {
    const std::size_t padded = (data.size() + 3) / 4 * 4;
    appendUint32(out, static_cast<std::uint32_t>(padded));
    appendUint32(out, type);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + padded - data.size(), pad);
}

}  // namespace

std::vector<std::uint8_t> glbBytes(const ExportInput& input) {
    const GltfDocument document = buildGltfDocument(input, "", "");
    const std::vector<std::uint8_t> json(document.json.begin(), document.json.end());
    std::vector<std::uint8_t> file;
    appendUint32(file, glbMagic);
    appendUint32(file, 2);
    appendUint32(file, 0);  // the total length, set below
    appendChunk(file, chunkJson, json, ' ');
    appendChunk(file, chunkBinary, document.buffer, 0);
    const auto length = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) {
        file[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return file;
}

std::vector<OutputFile> writeGlb(const ExportInput& input, const OutputNames& names) {
    return {{names.path, glbBytes(input)}};
}

}  // namespace polyorb
