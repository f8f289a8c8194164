#include "side_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "output_files.h"

namespace polyorb {

namespace {

// Far more than the JSON of any export (its buffer is a file of its own), far less than memory.
constexpr std::streamsize largestGltf = 1 << 20;
constexpr std::streamsize largestHead = 1 << 12;
const char generatorName[] = "polyorb-export";

// The path's folder with its slash, "" for none.
std::string folderPrefixOf(const std::string& path) {
    return path.substr(0, path.size() - fileNameOf(path).size());
}

// At most limit bytes from the start of the file; empty when it cannot be read.
std::string startOf(const std::string& path, std::streamsize limit) {
    std::ifstream file(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(limit), '\0');
    file.read(text.data(), limit);
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A relative URI that names a file beside the document, as that file's name; "" for any other.
std::string fileNameOfUri(const std::string& uri) {
    std::string name;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hexValue(uri[i + 1]) >= 0 &&
            hexValue(uri[i + 2]) >= 0) {
            name += static_cast<char>(hexValue(uri[i + 1]) * 16 + hexValue(uri[i + 2]));
            i += 2;
        } else if (uri[i] == '/' || uri[i] == ':' || uri[i] == '%' || uri[i] == '?' ||
                   uri[i] == '#') {
            return "";
        } else {
            name += uri[i];
        }
    }
    return name == "." || name == ".." || name.find('/') != std::string::npos ? "" : name;
}

std::vector<std::string> namedByGltf(const std::string& path) {
    const nlohmann::json document =
        nlohmann::json::parse(startOf(path, largestGltf), nullptr, false);
    if (!document.is_object() || !document.contains("asset") || !document["asset"].is_object() ||
        !document["asset"].contains("generator") || !document["asset"]["generator"].is_string() ||
        document["asset"]["generator"].get<std::string>().rfind(generatorName, 0) != 0) {
        return {};
    }
    std::vector<std::string> names;
    for (const char* list : {"buffers", "images"}) {
        if (!document.contains(list) || !document[list].is_array()) {
            continue;
        }
        for (const nlohmann::json& entry : document[list]) {
            if (entry.is_object() && entry.contains("uri") && entry["uri"].is_string()) {
                const std::string name = fileNameOfUri(entry["uri"].get<std::string>());
                if (!name.empty()) {
                    names.push_back(folderPrefixOf(path) + name);
                }
            }
        }
    }
    return names;
}

// The word after key on a line of text that starts with key and a blank, up to the line's end.
std::string valueAfter(const std::string& text, const std::string& key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (line.rfind(key + " ", 0) == 0) {
            std::string value = line.substr(key.size() + 1);
            value.erase(std::find_if(value.begin(), value.end(),
                                     [](char c) { return c == '\r' || c == '#'; }),
                        value.end());
            return value.find('/') == std::string::npos ? value : "";
        }
        start = end + 1;
    }
    return "";
}

bool startsWithComment(const std::string& text) {
    return text.rfind(std::string("# ") + generatorName, 0) == 0;
}

std::vector<std::string> namedByObj(const std::string& path) {
    const std::string head = startOf(path, largestHead);
    const std::string material = valueAfter(head, "mtllib");
    if (!startsWithComment(head) || material.empty()) {
        return {};
    }
    std::vector<std::string> names{folderPrefixOf(path) + material};
    const std::string materialText = startOf(names[0], largestHead);
    const std::string picture = valueAfter(materialText, "map_Kd");
    if (startsWithComment(materialText) && !picture.empty()) {
        names.push_back(folderPrefixOf(path) + picture);
    }
    return names;
}

// The extensions of a format's side files, in the writer's order: the .bin or .mtl, the picture.
std::vector<std::string> extensionsFor(ExportFormat format, bool jpegAtlas) {
    switch (format) {
        case ExportFormat::gltf:
            return {".bin", jpegAtlas ? ".jpg" : ".png"};
        case ExportFormat::obj:
            return {".mtl", ".png"};
        default:
            return {};
    }
}

constexpr int largestNumber = 99;

// The main file's own name number (1 the base name, 2 to largestNumber "-N") with extension.
std::string ownName(const std::string& stem, int number, const std::string& extension) {
    return stem + (number == 1 ? "" : "-" + std::to_string(number)) + extension;
}

// True when side is one of the names an export to the main file at path gives its side files.
bool isOwnSideName(const std::string& path, ExportFormat format, const std::string& side) {
    const std::string stem = withExtension(path, "");
    std::vector<std::string> extensions = extensionsFor(format, false);
    if (format == ExportFormat::gltf) {
        extensions.push_back(".jpg");
    }
    for (const std::string& extension : extensions) {
        for (int number = 1; number <= largestNumber; ++number) {
            if (side == ownName(stem, number, extension)) {
                return true;
            }
        }
    }
    return false;
}

// The side files that the file at path names, when it is an earlier .gltf or .obj of this
// program: the .gltf's buffer and image URIs, the .obj's mtllib and that file's map_Kd, those
// that name files in the same folder. Empty for any other file; the file is read only as far as
// those names go.
std::vector<std::string> sideFilesNamedBy(const std::string& path, ExportFormat format) {
    switch (format) {
        case ExportFormat::gltf:
            return namedByGltf(path);
        case ExportFormat::obj:
            return namedByObj(path);
        default:
            return {};
    }
}

// The side files the main file at path names that are its own: those an export may remove.
std::vector<std::string> ownSideFilesNamedBy(const std::string& path, ExportFormat format) {
    std::vector<std::string> own;
    for (const std::string& named : sideFilesNamedBy(path, format)) {
        if (isOwnSideName(path, format, named) &&
            std::find(own.begin(), own.end(), named) == own.end()) {
            own.push_back(named);
        }
    }
    return own;
}

}  // namespace

SideFiles sideFilesFor(const std::string& path, ExportFormat format, bool jpegAtlas) {
    SideFiles sides;
    sides.earlier = ownSideFilesNamedBy(path, format);
    // The set of the other format under the same name (s.obj beside s.gltf) has the same own
    // names: the ones it uses are passed over, so that both sets stay whole.
    std::vector<std::string> taken = sides.earlier;
    if (format == ExportFormat::gltf || format == ExportFormat::obj) {
        const ExportFormat other =
            format == ExportFormat::gltf ? ExportFormat::obj : ExportFormat::gltf;
        // In either case, as the extension chooses the format in any case.
        for (const char* extension : format == ExportFormat::gltf
                                         ? std::vector<const char*>{".obj", ".OBJ"}
                                         : std::vector<const char*>{".gltf", ".GLTF"}) {
            for (const std::string& name :
                 ownSideFilesNamedBy(withExtension(path, extension), other)) {
                taken.push_back(name);
            }
        }
    }
    const std::string stem = withExtension(path, "");
    for (const std::string& extension : extensionsFor(format, jpegAtlas)) {
        int number = 1;
        while (number < largestNumber &&
               std::find(taken.begin(), taken.end(), ownName(stem, number, extension)) !=
                   taken.end()) {
            ++number;
        }
        sides.paths.push_back(ownName(stem, number, extension));
    }
    return sides;
}

}  // namespace polyorb
