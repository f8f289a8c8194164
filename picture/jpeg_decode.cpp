// JPEG through libjpeg-turbo. Its errors and its warnings (corrupt data, a file that ends early)
// leave through longjmp with the library's message; the frames it jumps over hold no C++ object
// with a destructor, and the picture's buffer lives in the caller's frame.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "picture_limits.h"

namespace polyorb {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Level -1 is a warning: corrupt data or a premature end, which libjpeg would fill with grey.
void onMessage(j_common_ptr info, int level) {
    if (level < 0) {
        jumpOut(info);
    }
}

// Each scan reads every block of its components again, and an empty one (a run of end-of-band
// codes) costs a few bits: a few hundred kilobytes can ask for hundreds of passes over a large
// picture. Encoders write 10 scans for colour and 6 for grey, a tuned progression a few dozen;
// the limit keeps the work within a few times that of a common progressive file of the pixels.
constexpr int maxScans = 100;

// Called as libjpeg goes through the scans, at every row of blocks.
void onProgress(j_common_ptr info) {
    const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (scan > maxScans) {
        ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(manager->message, sizeof(manager->message),
                      "more than %d scans, more than any picture needs", maxScans);
        std::longjmp(manager->jump, 1);
    }
}

// What the decoder needs from the C++ side once the header is known: the checks and the buffer.
// Neither call lets an exception out.
struct Target {
    int64_t fileBytes;
    int neededWidth;
    int neededHeight;
    LoadedPicture* picture;
    std::string* error;
    std::vector<uint8_t>* inkRow;  // one row of a CMYK file as libjpeg gives it
    // Row by row: the rows go to sink, one at a time through row, instead of into picture.
    const PictureRowStart* start;
    const PictureRowSink* sink;
    std::vector<uint8_t>* row;
};

// The coefficients a progressive file keeps for the whole picture, 128 bytes a block.
int64_t coefficientBytes(const jpeg_decompress_struct& info) {
    int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        blocks += static_cast<int64_t>(component.width_in_blocks) * component.height_in_blocks;
    }
    return blocks * static_cast<int64_t>(sizeof(JBLOCK));
}

// After the header, before any pixel: the declared size and what the decoder can deliver. Calls
// nothing of libjpeg, so no jump leaves it with its strings alive.
bool checkHeader(const jpeg_decompress_struct& info, const Target& target) {
    std::string& error = *target.error;
    const int64_t mostPixels = target.fileBytes * jpegPixelsPerFileByte;
    if (target.sink != nullptr) {
        // Rows are not held, so no pixel cap; the file must still hold what it declares.
        const int64_t pixels = static_cast<int64_t>(info.image_width) * info.image_height;
        if (pixels > mostPixels) {
            error = "declares " + std::to_string(info.image_width) + "x" +
                    std::to_string(info.image_height) + " pixels, more than its bytes can hold";
            return false;
        }
    } else if (!checkDeclaredSize(info.image_width, info.image_height, mostPixels, error)) {
        return false;
    }
    if (info.arith_code) {
        // Arithmetic coding has no useful bound on pixels a byte, and almost no writer uses it.
        error = "arithmetic-coded JPEG is not supported";
        return false;
    }
    return true;
}

// Once the output size is known: the memory a progressive file needs, then the picture's buffer.
bool prepareOutput(const jpeg_decompress_struct& info, const Target& target) {
    std::string& error = *target.error;
    const int64_t pictureBytes =
        target.sink != nullptr ? 0
                               : static_cast<int64_t>(info.output_width) * info.output_height * 3;
    if (info.progressive_mode && coefficientBytes(info) + pictureBytes > maxDecodingBytes) {
        error = "progressive JPEG of " + std::to_string(info.image_width) + "x" +
                std::to_string(info.image_height) + " needs more than " +
                std::to_string(maxDecodingBytes >> 20) + " MiB to decode at this size";
        return false;
    }
    const bool ink = info.out_color_space == JCS_CMYK;
    if (info.out_color_components != (ink ? 4 : 3)) {
        error = "JPEG of " + std::to_string(info.num_components) + " components is not supported";
        return false;
    }
    if (ink) {
        try {
            target.inkRow->resize(static_cast<size_t>(info.output_width) * 4);
        } catch (const std::bad_alloc&) {
            error = memoryShortReason("a row of the CMYK picture",
                                      static_cast<uint64_t>(info.output_width) * 4);
            return false;
        }
    }
    if (target.sink == nullptr) {
        return allocatePicture(static_cast<int>(info.output_width),
                               static_cast<int>(info.output_height), *target.picture, error);
    }
    if (info.output_width > static_cast<JDIMENSION>(maxRowPixels)) {
        error = std::to_string(info.output_width) + " pixels wide, more than " +
                std::to_string(maxRowPixels);
        return false;
    }
    try {
        target.row->resize(static_cast<size_t>(info.output_width) * 3);
    } catch (const std::bad_alloc&) {
        error =
            memoryShortReason("a row of the picture", static_cast<uint64_t>(info.output_width) * 3);
        return false;
    }
    return (*target.start)(static_cast<int>(info.output_width),
                           static_cast<int>(info.output_height), error);
}

// Cyan, magenta, yellow and black turned into red, green, blue as printers' files mean them:
// Adobe's files (those with its marker) store the inks inverted, 255 for none.
void inksToRgb(const uint8_t* inks, size_t pixels, bool inverted, uint8_t* rgb) {
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned black = inverted ? inks[4 * i + 3] : 255u - inks[4 * i + 3];
        for (size_t c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? inks[4 * i + c] : 255u - inks[4 * i + c];
            rgb[3 * i + c] = static_cast<uint8_t>((ink * black + 127u) / 255u);
        }
    }
}

// 0 when decoded, 1 when prepare refused (the reason in target.error), 2 when libjpeg failed (its
// message in manager.message).
int decode(std::FILE* file, jpeg_decompress_struct& info, ErrorManager& manager,
           jpeg_progress_mgr& progress, const Target& target) {
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = jumpOut;
    manager.base.emit_message = onMessage;
    if (setjmp(manager.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = onProgress;
    info.progress = &progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!checkHeader(info, target)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    const int reduction =
        pictureReduction(static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                         target.neededWidth, target.neededHeight);
    // libjpeg turns YCCK into CMYK but CMYK into nothing else.
    const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = ink ? JCS_CMYK : JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(reduction);
    jpeg_calc_output_dimensions(&info);
    if (!prepareOutput(info, target)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    target.picture->reduction = reduction;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 3;
    uint8_t* pixels = target.sink != nullptr ? nullptr : target.picture->rgb.data();
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        uint8_t* out = pixels != nullptr ? pixels + stride * y : target.row->data();
        JSAMPROW row = ink ? target.inkRow->data() : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (ink) {
            inksToRgb(row, info.output_width, info.saw_Adobe_marker != 0, out);
        }
        // The sink's own objects are gone when it returns, before libjpeg runs again.
        if (pixels == nullptr && !(*target.sink)(static_cast<int>(y), out, *target.error)) {
            jpeg_destroy_decompress(&info);
            return 1;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

}  // namespace

bool decodeJpeg(std::FILE* file, int64_t fileBytes, int neededWidth, int neededHeight,
                LoadedPicture& picture, std::string& error) {
    jpeg_decompress_struct info;
    ErrorManager manager;
    jpeg_progress_mgr progress;
    std::memset(&info, 0, sizeof(info));
    std::memset(&manager, 0, sizeof(manager));
    std::memset(&progress, 0, sizeof(progress));
    std::vector<uint8_t> inkRow;
    const Target target = {fileBytes, neededWidth, neededHeight, &picture, &error,
                           &inkRow,   nullptr,     nullptr,      nullptr};
    const int outcome = decode(file, info, manager, progress, target);
    if (outcome == 2) {
        error = std::string("JPEG: ") + manager.message;
    }
    if (outcome != 0) {
        picture = LoadedPicture();
        return false;
    }
    return true;
}

bool decodeJpegRows(std::FILE* file, int64_t fileBytes, const PictureRowStart& start,
                    const PictureRowSink& sink, std::string& error) {
    jpeg_decompress_struct info;
    ErrorManager manager;
    jpeg_progress_mgr progress;
    std::memset(&info, 0, sizeof(info));
    std::memset(&manager, 0, sizeof(manager));
    std::memset(&progress, 0, sizeof(progress));
    std::vector<uint8_t> inkRow;
    std::vector<uint8_t> row;
    LoadedPicture unused;
    // At its own size: no reduction leaves the whole width.
    constexpr int whole = std::numeric_limits<int>::max();
    const Target target = {fileBytes, whole, whole, &unused, &error, &inkRow, &start, &sink, &row};
    const int outcome = decode(file, info, manager, progress, target);
    if (outcome == 2) {
        error = std::string("JPEG: ") + manager.message;
    }
    return outcome == 0;
}

}  // namespace polyorb
