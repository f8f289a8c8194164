/*
 * Runs the atlas program and other commands through the shell and turns the image files they write
 * into pictures that tests can sample, with helpers for files, colours and mesh texture
 * coordinates. The main path starts in atlasPicture, which runs the program, decodes its BMP with
 * stb_image and keeps the result for later calls. Commands share one pair of output files, so they
 * must run one after another.
 */
#include "atlas_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "scratch_folder.h"

using polyorb::Rgb;

std::ostream& polyorb::operator<<(std::ostream& out, const Rgb& colour) {
    // Without int() the stream would print each uint8_t as a character: 65 as "A".
    return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

namespace atlastest {

Rgb Picture::at(double x, double y) const {
    // Clamping lets samples on or past the border read the nearest pixel: at width 2048, x =
    // 2048.0 reads column 2047. The picture must hold a pixel, as std::clamp needs its lower bound
    // not above its upper.
    const int column = std::clamp(static_cast<int>(std::floor(x)), 0, width - 1);
    const int row = std::clamp(static_cast<int>(std::floor(y)), 0, height - 1);
    const uint8_t* pixel =
        &rgb[(static_cast<size_t>(row) * static_cast<size_t>(width) + column) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

std::string scratchPath(const std::string& name) {
    return polyorbtest::processScratch().file(name);
}

bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// A file that cannot be opened gives an empty vector, as an empty file does.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string freshFolder(const std::string& name) {
    const std::string folder = scratchPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

// The file's text, and the file removed.
std::string takeText(const std::string& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    std::remove(path.c_str());
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

RunResult runMakeAtlas(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), MAKE_ATLAS_PATH);
    return runCommand(arguments);
}

RunResult runCommand(const std::vector<std::string>& words) {
    const std::string outputPath = scratchPath("stdout.txt");
    const std::string errorPath = scratchPath("stderr.txt");
    std::string command;
    for (const std::string& word : words) {
        command += " '" + word + "'";
    }
    command += " >'" + outputPath + "' 2>'" + errorPath + "'";
    RunResult result;
    const int status = std::system(command.c_str());
    // system returns an encoded wait status, not the exit code; -1 marks an abnormal end, since
    // real codes run from 0 to 255.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.standardOutput = takeText(outputPath);
    result.standardError = takeText(errorPath);
    return result;
}

Picture decodeWithStb(const std::string& path) {
    Picture picture;
    int channels = 0;
    // The final 3 makes stb_image convert to RGB whatever the file holds; channels only receives
    // the file's own count.
    stbi_uc* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels == nullptr) {
        picture.width = 0;
        picture.height = 0;
        return picture;
    }
    picture.rgb.assign(pixels, pixels + static_cast<size_t>(picture.width) *
                                            static_cast<size_t>(picture.height) * 3);
    stbi_image_free(pixels);
    return picture;
}

Picture decodeWithPillow(const std::string& path) {
    const std::string rgbPath = scratchPath("pillow.rgb");
    const RunResult run = runCommand({SYSTEM_PYTHON, PILLOW_RGB_SCRIPT, path, rgbPath});
    Picture picture;
    // The script's standard output carries the size, such as 2048x1024, while the pixels come
    // through rgbPath.
    if (run.exitStatus == 0 &&
        std::sscanf(run.standardOutput.c_str(), "%dx%d", &picture.width, &picture.height) == 2) {
        picture.rgb = readBytes(rgbPath);
    }
    std::remove(rgbPath.c_str());
    return picture;
}

const Picture& atlasPicture(const std::string& size) {
    // Keyed by the size text. References into a std::map survive later insertions, so a test can
    // hold pictures of two sizes at once.
    static std::map<std::string, Picture> drawn;
    auto found = drawn.find(size);
    if (found != drawn.end()) {
        return found->second;
    }
    const std::string path = scratchPath("picture" + size + ".bmp");
    std::vector<std::string> arguments;
    if (!size.empty()) {
        arguments = {"--size", size};
    }
    arguments.push_back(path);
    const RunResult run = runMakeAtlas(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    Picture picture = decodeWithStb(path);
    EXPECT_GT(picture.width, 0) << "stb_image refused " << path;
    std::remove(path.c_str());
    return drawn.emplace(size, std::move(picture)).first->second;
}

double luma(const Rgb& colour) {
    return 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
}

int colourDistance(const Rgb& a, const Rgb& b) {
    // The channels promote to int, so differences may be negative before abs. The sum runs from 0
    // to 765.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

std::vector<TexTriangle> texTriangles(const Polyorb& mesh) {
    std::vector<TexTriangle> triangles(mesh.triangleCount());
    for (size_t i = 0; i < triangles.size(); ++i) {
        for (size_t corner = 0; corner < 3; ++corner) {
            // Three indices per triangle, two coordinates per vertex: corner 1 of triangle 4 reads
            // index 13, and vertex 7 has its pair at 14 and 15.
            const uint32_t vertex = mesh.triangleIndices[i * 3 + corner];
            triangles[i][corner] = {mesh.texCoords[vertex * 2], mesh.texCoords[vertex * 2 + 1]};
        }
    }
    return triangles;
}

// Weights summing to 1 with none negative stay within the triangle: thirds give the centroid, and
// 4/6, 1/6, 1/6 the point half-way from there to corner 0.
std::array<double, 2> blend(const TexTriangle& triangle, double wa, double wb, double wc) {
    return {wa * triangle[0][0] + wb * triangle[1][0] + wc * triangle[2][0],
            wa * triangle[0][1] + wb * triangle[1][1] + wc * triangle[2][1]};
}

}  // namespace atlastest
