// loadTexture in a real OpenGL context (a hidden GLUT window on a private X server): the texels
// read back are the picture, top row first, also for rows whose length is not a multiple of 4.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bmp_test_util.h"
#include "glut_window.h"
#include "load_texture.h"
#include "polyorb/bmp_writer.h"
#include "scratch_directory.h"

using polyorb::writeFile;

namespace {

// One window for the whole process: GLUT can be initialised only once.
class GlutWindow : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(
            gui::openHiddenGlutWindow("texture test", GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH, 64, 64));
    }
};

const auto* const glutWindow = ::testing::AddGlobalTestEnvironment(new GlutWindow);

struct TextureCase {
    const char* name;
    int16_t bitCount;
    int32_t width;   // powers of two, so GLU keeps level 0 as given
    int32_t height;  // negative: stored top row first
    GLenum format;
};

void PrintTo(const TextureCase& c, std::ostream* out) {
    *out << c.name;
}

class RealTexture : public InScratchDirectory, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(RealTexture, HoldsThePictureTopRowFirst) {
    const TextureCase& c = GetParam();
    ASSERT_TRUE(
        writeFile("icosahedron_template3b.bmp", patternFile(c.bitCount, c.width, c.height)));
    BmpImage image;
    ASSERT_TRUE(image.read("icosahedron_template3b.bmp"));

    std::string failure;
    const GLuint name = loadTexture(&failure);
    ASSERT_NE(name, 0u) << failure;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);

    std::vector<uint8_t> texels(image.pixelsRgb.size() + 16, 0xAB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, c.format, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    texels.resize(image.pixelsRgb.size());
    EXPECT_EQ(texels, image.pixelsRgb);

    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    // The mipmap chain reaches 1 by 1.
    int last = 0;
    for (int side = std::max(c.width, std::abs(c.height)); side > 1; side /= 2) {
        ++last;
    }
    GLint lastWidth = 0;
    GLint lastHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, last, GL_TEXTURE_WIDTH, &lastWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, last, GL_TEXTURE_HEIGHT, &lastHeight);
    EXPECT_EQ(lastWidth, 1);
    EXPECT_EQ(lastHeight, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &name);
}

// Rows of 2, 6 and 12 bytes: only the last is a multiple of 4.
INSTANTIATE_TEST_SUITE_P(Depths, RealTexture,
                         ::testing::Values(TextureCase{"grey8", 8, 2, 4, GL_LUMINANCE},
                                           TextureCase{"rgb24BottomUp", 24, 2, 2, GL_RGB},
                                           TextureCase{"rgb24TopDown", 24, 2, -4, GL_RGB},
                                           TextureCase{"rgba32", 32, 4, 2, GL_RGBA}),
                         caseName<TextureCase>);

}  // namespace
