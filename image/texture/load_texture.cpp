/*
 * Turns a picture file or an RGB array in memory into a mipmapped OpenGL texture. The file route
 * reads the picture, takes its pixels as they are shown and picks a format by channel count, while
 * the memory route starts at GL_RGB. Both end in the same upload, which a failed read never
 * reaches.
 */
#include "load_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <vector>

#include "polyorb/bmp_image.h"

namespace {

struct PixelFormat {
    GLenum format;
    GLint components;
};

// Grey levels, colours, or colours with a fourth byte, as the picture is shown.
PixelFormat pixelFormatFor(int channels) {
    switch (channels) {
        case 1:
            return {GL_LUMINANCE, 1};
        case 3:
            return {GL_RGB, 3};
        default:
            return {GL_RGBA, 4};
    }
}

// Gives the failing paths one result: glGenTextures does not hand out 0 as a name, so callers can
// tell it from a texture.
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
    // The minifying filter reads the smaller levels, and without them the texture would be
    // incomplete. A 2048 x 1024 picture gets 12 levels, 0 to 11.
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
    const int32_t width = image.width;
    const int32_t height = image.height;
    polyorb::ShownPixels shown;
    std::string error;
    if (!polyorb::takeShownPixels(image, false, shown, error)) {
        return fail(failure, error);
    }
    // OpenGL copies the texels during the upload, so shown may be freed on return.
    return makeTexture(pixelFormatFor(shown.channels), width, height, shown.bytes.data());
}

// rgb must hold width * height * 3 bytes, which is 6291456 for 2048 x 1024.
unsigned int loadRgbTexture(int width, int height, const uint8_t* rgb) {
    return makeTexture({GL_RGB, 3}, width, height, rgb);
}
