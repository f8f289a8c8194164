// stb_image, the independent decoder the tests compare against; BMP is all they need of it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
