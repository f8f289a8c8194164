#include "load_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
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

// The old pixels under each of outputs new ones along a side of inputs pixels: from first on,
// each weighed by the part of it that the new pixel covers, the weights adding up to 1.
struct Cover {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Cover> coversOf(int inputs, int outputs) {
    std::vector<Cover> covers(static_cast<size_t>(outputs));
    const double step = static_cast<double>(inputs) / outputs;
    for (int i = 0; i < outputs; ++i) {
        const double begin = i * step;
        const double end = std::min<double>(inputs, (i + 1) * step);
        Cover& cover = covers[static_cast<size_t>(i)];
        cover.first = static_cast<int>(begin);
        for (int k = cover.first; k < end; ++k) {
            const double part = std::min<double>(end, k + 1) - std::max<double>(begin, k);
            cover.weights.push_back(static_cast<float>(part / step));
        }
    }
    return covers;
}

GLuint makeTexture(const PixelFormat& pixelFormat, int width, int height, const uint8_t* texels,
                   std::string* scaled) {
    if (scaled != nullptr) {
        scaled->clear();
    }
    // A texture past the GPU's largest side is not made at all, and the sphere would be black.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    std::vector<uint8_t> fitted;
    if (largest > 0 && (width > largest || height > largest)) {
        int newWidth = 0;
        int newHeight = 0;
        fitted = scaledTexels(width, height, pixelFormat.components, texels, largest, newWidth,
                              newHeight);
        if (scaled != nullptr) {
            *scaled = std::to_string(width) + "x" + std::to_string(height) +
                      ", more than the largest texture this GPU takes (" + std::to_string(largest) +
                      " a side); shown at " + std::to_string(newWidth) + "x" +
                      std::to_string(newHeight);
        }
        width = newWidth;
        height = newHeight;
        texels = fitted.data();
    }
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

std::vector<uint8_t> scaledTexels(int width, int height, int channels, const uint8_t* bytes,
                                  int largest, int& newWidth, int& newHeight) {
    const double factor = std::max(width, height) / static_cast<double>(largest);
    newWidth = std::clamp(static_cast<int>(std::lround(width / factor)), 1, largest);
    newHeight = std::clamp(static_cast<int>(std::lround(height / factor)), 1, largest);
    const size_t pixelBytes = static_cast<size_t>(channels);
    const std::vector<Cover> across = coversOf(width, newWidth);
    const std::vector<Cover> down = coversOf(height, newHeight);
    const size_t newRow = static_cast<size_t>(newWidth) * pixelBytes;
    std::vector<uint8_t> scaled(static_cast<size_t>(newHeight) * newRow);
    // Each new row: the old rows under it narrowed one at a time (an old row serves at most two
    // new ones), weighed and summed, so that no more than two rows of sums are held.
    std::vector<float> narrowed(newRow);
    std::vector<float> sums(newRow);
    for (size_t y = 0; y < down.size(); ++y) {
        const Cover& rows = down[y];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (size_t r = 0; r < rows.weights.size(); ++r) {
            const uint8_t* row = bytes + (static_cast<size_t>(rows.first) + r) *
                                             static_cast<size_t>(width) * pixelBytes;
            std::fill(narrowed.begin(), narrowed.end(), 0.0f);
            for (size_t x = 0; x < across.size(); ++x) {
                const Cover& columns = across[x];
                for (size_t k = 0; k < columns.weights.size(); ++k) {
                    const uint8_t* pixel =
                        row + (static_cast<size_t>(columns.first) + k) * pixelBytes;
                    for (size_t c = 0; c < pixelBytes; ++c) {
                        narrowed[x * pixelBytes + c] += columns.weights[k] * pixel[c];
                    }
                }
            }
            for (size_t i = 0; i < newRow; ++i) {
                sums[i] += rows.weights[r] * narrowed[i];
            }
        }
        for (size_t i = 0; i < newRow; ++i) {
            scaled[y * newRow + i] =
                static_cast<uint8_t>(std::clamp(std::lround(sums[i]), 0L, 255L));
        }
    }
    return scaled;
}

unsigned int loadTexture(std::string* failure, const std::string& path, std::string* scaled) {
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
    return makeTexture(pixelFormatFor(shown.channels), width, height, shown.bytes.data(), scaled);
}

unsigned int loadPixelsTexture(int width, int height, int channels, const uint8_t* bytes,
                               std::string* scaled) {
    return makeTexture(pixelFormatFor(channels), width, height, bytes, scaled);
}
