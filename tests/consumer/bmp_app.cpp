// Writes a 3 x 2 picture as a BMP file in memory, reads it back and says whether it survived.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <polyorb/bmp_image.h>
#include <polyorb/bmp_writer.h>

int main() {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const std::vector<uint8_t> file = polyorb::encodeBmp24(3, 2, rgb);
    BmpImage image;
    if (!image.decode(file.data(), file.size())) {
        std::printf("bmp: %s\n", image.errorText.c_str());
        return 1;
    }
    std::printf("bmp: %d x %d, %d bits, %s\n", image.width, image.height, image.bitCount,
                image.pixelsRgb == rgb ? "pixels read back" : "pixels differ");
    return 0;
}
