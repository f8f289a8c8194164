#include "load_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <new>
#include <vector>

#include "polyorb/bmp_image.h"

namespace {

struct PixelFormat {
    GLenum format;
    GLint components;
};

// At 8 bits the index bytes load as grey levels; a picture whose colour table is not the grey
// ramp is expanded to RGB first.
bool pixelFormatFor(int32_t bitCount, PixelFormat& out) {
    switch (bitCount) {
        case 8:
            out = {GL_LUMINANCE, 1};
            return true;
        case 24:
            out = {GL_RGB, 3};
            return true;
        case 32:
            out = {GL_RGBA, 4};
            return true;
        default:
            return false;
    }
}

unsigned int fail(std::string* failure, const std::string& text) {
    if (failure != nullptr) {
        *failure = text;
    }
    return 0;
}

GLuint makeTexture(const PixelFormat& pixelFormat, int width, int height, const uint8_t* texels) {
    const GLenum format = pixelFormat.format;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));

    // Rows are packed: a width * bytes-per-pixel that is not a multiple of 4 would otherwise be
    // read with the wrong stride and past the end of the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, texels);
    gluBuild2DMipmaps(GL_TEXTURE_2D, pixelFormat.components, width, height, format,
                      GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return name;
}

}  // namespace

unsigned int loadTexture(std::string* failure, const std::string& path) {
    BmpImage image;
    if (!image.read(path)) {
        return fail(failure, image.errorText);
    }
    PixelFormat pixelFormat{};
    if (!pixelFormatFor(image.bitCount, pixelFormat)) {
        return fail(failure, "unsupported bits per pixel: " + std::to_string(image.bitCount));
    }
    // Indices through a colour table that is not the grey ramp: its colours, not the indices.
    std::vector<uint8_t> expanded;
    if (image.bitCount == 8 && !polyorb::indicesAreGreyLevels(image)) {
        // Three bytes a pixel beside the reader's two buffers: a picture that was read may still
        // not fit this way, and that is no texture like any other failed load.
        try {
            expanded = polyorb::expandColourTable(image);
        } catch (const std::bad_alloc&) {
            return fail(failure, "Not enough memory for the image.");
        }
        pixelFormat = {GL_RGB, 3};
    }
    const uint8_t* texels = expanded.empty() ? image.pixelsRgb.data() : expanded.data();
    return makeTexture(pixelFormat, image.width, image.height, texels);
}

unsigned int loadRgbTexture(int width, int height, const uint8_t* rgb) {
    return makeTexture({GL_RGB, 3}, width, height, rgb);
}
