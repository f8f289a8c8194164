// make_atlas: draws the viewer's atlas picture and writes it as a 24-bit BMP file.
#include <cstdio>
#include <cstring>

#include "bmp_writer.h"
#include "draw_atlas.h"

namespace {

const char usageText[] =
    "usage: make_atlas [--size WIDTHxHEIGHT] OUTPUT.bmp\n"
    "Draws the atlas of the unfolded icosahedron (20 numbered faces) as a 24-bit BMP file,\n"
    "2048x1024 pixels unless --size gives another size (each side 1 to 8192).\n";

constexpr int maxSide = 8192;

// Reads decimal digits up to stop; false when there are none or the value is out of range.
bool parseSide(const char*& text, char stop, int& side) {
    side = 0;
    const char* start = text;
    for (; *text != stop; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        side = side * 10 + (*text - '0');
        if (side > maxSide) {
            return false;
        }
    }
    return text != start && side >= 1;
}

// "WIDTHxHEIGHT", both sides in range.
bool parseSize(const char* text, int& width, int& height) {
    if (!parseSide(text, 'x', width)) {
        return false;
    }
    ++text;
    return parseSide(text, '\0', height);
}

bool isOutputPath(const char* text) {
    return text[0] != '\0' && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
    int width = 2048;
    int height = 1024;
    const char* output = nullptr;
    if (argc == 2 && isOutputPath(argv[1])) {
        output = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--size") == 0 &&
               parseSize(argv[2], width, height) && isOutputPath(argv[3])) {
        output = argv[3];
    }
    if (output == nullptr) {
        std::fputs(usageText, stderr);
        return 2;
    }
    if (!writeFile(output, encodeBmp24(width, height, drawAtlas(width, height)))) {
        std::fprintf(stderr, "make_atlas: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
