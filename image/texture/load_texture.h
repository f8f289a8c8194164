// Creates the viewer's mipmapped atlas texture from "icosahedron_template3b.bmp" in the current
// directory, or from the file given. Needs a current OpenGL context.
#pragma once

#include <cstdint>
#include <string>

// Returns the new texture's name, still bound to GL_TEXTURE_2D, or 0 when none was made. Prints
// nothing; on failure stores the reason in *failure when given: the reader's errorText,
// "unsupported bits per pixel: N" for a depth other than 8, 24 or 32, or "Not enough memory for
// the image." when an 8-bit picture's colours do not fit (then no OpenGL call is made). An 8-bit
// picture loads as grey levels (GL_LUMINANCE) when it has no colour table or the grey ramp, and
// otherwise as the RGB colours its indices select (GL_RGB). Both loads unpack with an alignment of
// 1, since the rows are packed without pad bytes; GL_UNPACK_ALIGNMENT is 4 on return.
unsigned int loadTexture(std::string* failure = nullptr,
                         const std::string& path = "icosahedron_template3b.bmp");

// The same texture from red-first pixels, 3 bytes each, rows packed, top row first (a picture
// decoded from PNG or JPEG, or resampled into the atlas): always GL_RGB.
unsigned int loadRgbTexture(int width, int height, const uint8_t* rgb);
