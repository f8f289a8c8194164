// A stand-in for the OpenGL and GLU calls loadTexture makes: each call is recorded, with the
// pixels it was handed, so the texture code can be checked without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GlCall {
    std::string function;
    std::vector<long long> arguments;  // the pixel pointer left out
    std::vector<uint8_t> pixels;       // width * height packed pixels handed to a load
    long long unpackAlignment = 0;     // in force during the call
};

// Every call since the last reset, in order.
extern std::vector<GlCall> recordedGlCalls;
// What glGetIntegerv answers for GL_MAX_TEXTURE_SIZE; 16384, Mesa's, after each reset.
extern int recordedMaxTextureSize;
// The name glGenTextures hands out.
constexpr unsigned int recordedTextureName = 7;

void resetRecordedGl();
