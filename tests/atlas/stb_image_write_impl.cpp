// stb_image_write, which writes the tests' input pictures in the formats users have. Its JPEG
// encoder shifts negative numbers left, which C++17 leaves undefined and the sanitizer build
// stops on; CMakeLists.txt exempts this file from that one check.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
