// PNG through libpng, transformed to 8-bit red, green, blue (palette expanded, grey spread to
// three channels, 16 bits cut to 8, alpha dropped). libpng's errors leave through its longjmp
// with the library's message; the frames it jumps over hold no C++ object with a destructor, and
// the picture's buffer lives in the caller's frame.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "picture_limits.h"

namespace polyorb {

namespace {

struct ReadState {
    std::FILE* file;
    char message[200];
};

ReadState& stateOf(png_structp png) {
    return *static_cast<ReadState*>(png_get_error_ptr(png));
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    std::snprintf(stateOf(png).message, sizeof(stateOf(png).message), "%s", message);
    png_longjmp(png, 1);
}

// Warnings are about ancillary chunks the picture does not need.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep data, size_t length) {
    if (std::fread(data, 1, length, stateOf(png).file) != length) {
        png_error(png, "the file ends before the picture does");
    }
}

struct Target {
    int64_t fileBytes;
    LoadedPicture* picture;
    std::vector<png_bytep>* rows;
    std::string* error;
};

// The bytes the filtered rows take before compression, interlaced passes not counted.
int64_t filteredBytes(png_uint_32 width, png_uint_32 height, int bitDepth, int colourType) {
    const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    const int64_t rowBits = static_cast<int64_t>(width) * channels * bitDepth;
    return static_cast<int64_t>(height) * (1 + (rowBits + 7) / 8);
}

// After the header, before any pixel: the declared size. Calls nothing of libpng, so no jump
// leaves it with its strings alive.
bool checkHeader(png_uint_32 width, png_uint_32 height, int bitDepth, int colourType,
                 const Target& target) {
    // The filtered rows must fit in what the file's deflate streams can hold.
    const int64_t filtered = filteredBytes(width, height, bitDepth, colourType);
    const int64_t most = filtered <= target.fileBytes * pngBytesPerFileByte
                             ? static_cast<int64_t>(width) * height
                             : 0;
    return checkDeclaredSize(width, height, most, *target.error);
}

// The picture's buffer and a pointer to each of its rows.
bool prepareOutput(png_uint_32 width, png_uint_32 height, const Target& target) {
    std::string& error = *target.error;
    if (!allocatePicture(static_cast<int>(width), static_cast<int>(height), *target.picture,
                         error)) {
        return false;
    }
    try {
        target.rows->resize(height);
    } catch (const std::bad_alloc&) {
        error = memoryShortReason("the row pointers of the picture", height * sizeof(png_bytep));
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * 3;
    for (size_t y = 0; y < height; ++y) {
        (*target.rows)[y] = target.picture->rgb.data() + y * stride;
    }
    return true;
}

// libpng's reader and its info, or false when either cannot be had.
bool createReader(ReadState& state, png_structp& png, png_infop& info) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (png == nullptr) {
        return false;
    }
    info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    return true;
}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};

// Reads up to the first pixel. Call only under the caller's setjmp.
Header readHeader(ReadState& state, png_structp png, png_infop info) {
    png_set_read_fn(png, &state, readBytes);
    // The cap is checked with the reason; libpng's own limits only must not come first.
    png_set_user_limits(png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
    // The pixels need no ancillary chunk: every one but tRNS is skipped unread but for its CRC,
    // so that text and colour profiles (zTXt, iTXt, iCCP), which inflate up to 8 MB each, cost
    // no more than their bytes.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    Header header;
    png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colourType,
                 &header.interlace, nullptr, nullptr);
    return header;
}

// The pixels from here on as 8-bit red, green, blue. Call only under the caller's setjmp.
void readAsRgb(png_structp png, png_infop info) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) {
        png_error(png, "cannot be turned into 8-bit red, green, blue");
    }
}

// 0 when decoded, 1 when prepare refused (the reason in target.error), 2 when libpng failed (its
// message in state.message), 3 when libpng could not start.
int decode(ReadState& state, const Target& target) {
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!createReader(state, png, info)) {
        return 3;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 2;
    }
    const Header header = readHeader(state, png, info);
    if (!checkHeader(header.width, header.height, header.bitDepth, header.colourType, target)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    readAsRgb(png, info);
    if (!prepareOutput(header.width, header.height, target)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    png_read_image(png, target.rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

// Row by row: 0 when every row went to sink, 1 when start or sink refused (the reason in error),
// 2 when libpng failed, 3 when it could not start. row holds one row of the widest picture
// allowed, the caller's, so that no object of this frame outlives a jump.
int decodeRows(ReadState& state, int64_t fileBytes, const PictureRowStart& start,
               const PictureRowSink& sink, std::vector<uint8_t>& row, std::string& error) {
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!createReader(state, png, info)) {
        return 3;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 2;
    }
    const Header header = readHeader(state, png, info);
    const png_uint_32 width = header.width;
    const png_uint_32 height = header.height;
    // The filtered rows must fit in what the file's deflate streams can hold.
    const bool plausible = filteredBytes(width, height, header.bitDepth, header.colourType) <=
                           fileBytes * pngBytesPerFileByte;
    const bool interlaced = header.interlace != PNG_INTERLACE_NONE;
    if (!plausible || interlaced || width > maxRowPixels ||
        !start(static_cast<int>(width), static_cast<int>(height), error)) {
        if (!plausible) {
            error = "declares " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels, more than its bytes can hold";
        } else if (interlaced) {
            error = "an interlaced PNG, which cannot be read row by row";
        } else if (width > maxRowPixels) {
            error =
                std::to_string(width) + " pixels wide, more than " + std::to_string(maxRowPixels);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    readAsRgb(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        if (!sink(static_cast<int>(y), row.data(), error)) {
            png_destroy_read_struct(&png, &info, nullptr);
            return 1;
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

}  // namespace

bool decodePngRows(std::FILE* file, int64_t fileBytes, const PictureRowStart& start,
                   const PictureRowSink& sink, std::string& error) {
    ReadState state;
    state.file = file;
    state.message[0] = '\0';
    int outcome = 3;
    try {
        std::vector<uint8_t> row(static_cast<size_t>(maxRowPixels) * 3);
        outcome = decodeRows(state, fileBytes, start, sink, row, error);
    } catch (const std::bad_alloc&) {
    }
    if (outcome == 2) {
        error = std::string("PNG: ") + state.message;
    } else if (outcome == 3) {
        error = memoryShortReason("the PNG decoder");
    }
    return outcome == 0;
}

bool decodePng(std::FILE* file, int64_t fileBytes, LoadedPicture& picture, std::string& error) {
    ReadState state;
    state.file = file;
    state.message[0] = '\0';
    std::vector<png_bytep> rows;
    const Target target = {fileBytes, &picture, &rows, &error};
    const int outcome = decode(state, target);
    if (outcome == 2) {
        error = std::string("PNG: ") + state.message;
    } else if (outcome == 3) {
        error = memoryShortReason("the PNG decoder");
    }
    if (outcome != 0) {
        picture = LoadedPicture();
        return false;
    }
    return true;
}

}  // namespace polyorb
