// Creates the viewer's mipmapped atlas texture from "icosahedron_template3b.bmp" in the current
// directory, or from the file given. Needs a current OpenGL context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns the new texture's name, still bound to GL_TEXTURE_2D, or 0 when none was made. Prints
// nothing; on failure stores the reason in *failure when given: the reader's errorText,
// "unsupported bits per pixel: N" for a depth other than 8, 24 or 32, or "Not enough memory for
// the image." when an 8-bit picture's colours do not fit (then no OpenGL call is made). An 8-bit
// picture loads as grey levels (GL_LUMINANCE) when it has no colour table or the grey ramp, and
// otherwise as the RGB colours its indices select (GL_RGB). Both loads unpack with an alignment of
// 1, since the rows are packed without pad bytes; GL_UNPACK_ALIGNMENT is 4 on return. A picture
// with a side longer than GL_MAX_TEXTURE_SIZE is scaled down to fit, as scaledTexels does, and
// *scaled (when given) says so in a few words ("16385x2, more than ...; shown at 16384x2"); it is
// left empty otherwise.
unsigned int loadTexture(std::string* failure = nullptr,
                         const std::string& path = "icosahedron_template3b.bmp",
                         std::string* scaled = nullptr);

// The same texture from pixels of channels bytes each (1 grey levels, 3 red, green, blue), rows
// packed, top row first (a picture decoded from PNG or JPEG, or resampled into the atlas).
unsigned int loadPixelsTexture(int width, int height, int channels, const uint8_t* bytes,
                               std::string* scaled = nullptr);

// A picture of width x height pixels of channels bytes scaled down so that neither side passes
// largest, the aspect kept (each side rounded, at least 1): every new pixel the mean of the old
// pixels under it, each weighed by the part of it covered. newWidth and newHeight give the size.
std::vector<uint8_t> scaledTexels(int width, int height, int channels, const uint8_t* bytes,
                                  int largest, int& newWidth, int& newHeight);
