/*
 * Appends calls to the GL and GLU functions defined here to one global list, apart from the
 * glGetIntegerv query. An entry takes the unpack alignment last set through glPixelStorei, and the
 * two image loads then attach a copy of their pixels to the entry just added. This state lasts
 * until resetRecordedGl, so tests sharing a process must call it between them.
 */
#include "recorded_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

std::vector<GlCall> recordedGlCalls;
int recordedMaxTextureSize = 16384;

namespace {

GLint unpackAlignment = 4;

void record(const char* function, std::vector<long long> arguments) {
    recordedGlCalls.push_back({function, std::move(arguments), {}, unpackAlignment});
}

size_t bytesPerPixel(GLenum format) {
    switch (format) {
        case GL_LUMINANCE:
            return 1;
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        default:
            // An unlisted format makes loadedBytes return no pixels.
            return 0;
    }
}

// The packed rows; the test checks separately that the alignment says they are packed.
std::vector<uint8_t> loadedBytes(GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 const void* data) {
    if (type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0 || data == nullptr) {
        return {};
    }
    // Widened before multiplying, so the product is not computed in int; 2 by 2 at GL_RGB gives 2
    // * 2 * 3 = 12 bytes.
    const size_t size =
        static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel(format);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

void resetRecordedGl() {
    recordedGlCalls.clear();
    unpackAlignment = 4;
    recordedMaxTextureSize = 16384;
}

// A query, not a change of state: answered, not recorded.
void glGetIntegerv(GLenum name, GLint* value) {
    *value = name == GL_MAX_TEXTURE_SIZE ? recordedMaxTextureSize : 0;
}

void glGenTextures(GLsizei n, GLuint* textures) {
    record("glGenTextures", {n});
    for (GLsizei i = 0; i < n; ++i) {
        // With n = 3 the names are 7, 8 and 9; another call starts at 7 again.
        textures[i] = recordedTextureName + static_cast<GLuint>(i);
    }
}

void glBindTexture(GLenum target, GLuint texture) {
    record("glBindTexture", {target, texture});
}

void glTexEnvf(GLenum target, GLenum name, GLfloat value) {
    // The cast drops a fraction, but enum values such as GL_MODULATE are whole and survive.
    record("glTexEnvf", {target, name, static_cast<long long>(value)});
}

void glTexParameterf(GLenum target, GLenum name, GLfloat value) {
    record("glTexParameterf", {target, name, static_cast<long long>(value)});
}

void glPixelStorei(GLenum name, GLint value) {
    // Recorded before the update, so this entry still carries the old alignment.
    record("glPixelStorei", {name, value});
    if (name == GL_UNPACK_ALIGNMENT) {
        unpackAlignment = value;
    }
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* data) {
    record("glTexImage2D", {target, level, internalFormat, width, height, border, format, type});
    recordedGlCalls.back().pixels = loadedBytes(width, height, format, type, data);
}

GLint gluBuild2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data) {
    record("gluBuild2DMipmaps", {target, components, width, height, format, type});
    recordedGlCalls.back().pixels = loadedBytes(width, height, format, type, data);
    // Zero is GLU's success code.
    return 0;
}
