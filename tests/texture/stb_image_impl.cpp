// stb_image decodes the atlas files for the expected colours, independently of the viewer.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
