#include "jpeg_encoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, whose types it takes.
#include <jerror.h>

namespace polyorb {

namespace {

constexpr int largestSide = 65500;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg is C: its failures come back to encodeJpeg's setjmp, with libjpeg's own text, rather
// than ending the process.
void onError(j_common_ptr codec) {
    auto* errors = reinterpret_cast<ErrorManager*>(codec->err);
    codec->err->format_message(codec, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces the default handler, which prints to stderr.
void onMessage(j_common_ptr) {}

// The JPEG goes straight into the file's bytes. libjpeg's own memory destination frees the
// buffer it grows out of before it hands the new one over, so a failure part way would leave
// the caller a freed buffer to free again.
struct FileDestination {
    jpeg_destination_mgr base;
    std::vector<std::uint8_t>* file;
    bool outOfMemory;
};

constexpr std::size_t firstBytes = 1 << 16;

FileDestination& destinationOf(j_compress_ptr codec) {
    return *reinterpret_cast<FileDestination*>(codec->dest);
}

// Room for more after the bytes written so far; out of memory is one of libjpeg's own errors.
void makeRoom(j_compress_ptr codec, std::size_t written) {
    std::vector<std::uint8_t>& file = *destinationOf(codec).file;
    bool grown = true;
    try {
        file.resize(std::max(firstBytes, written * 2));
    } catch (...) {
        grown = false;
    }
    if (!grown) {
        destinationOf(codec).outOfMemory = true;
        ERREXIT1(codec, JERR_OUT_OF_MEMORY, 0);
    }
    destinationOf(codec).base.next_output_byte = file.data() + written;
    destinationOf(codec).base.free_in_buffer = file.size() - written;
}

void startFile(j_compress_ptr codec) {
    makeRoom(codec, 0);
}

// Called with the whole room used.
boolean fileFull(j_compress_ptr codec) {
    makeRoom(codec, destinationOf(codec).file->size());
    return TRUE;
}

void endFile(j_compress_ptr codec) {
    std::vector<std::uint8_t>& file = *destinationOf(codec).file;
    file.resize(file.size() - destinationOf(codec).base.free_in_buffer);
}

}  // namespace

std::vector<std::uint8_t> encodeJpeg(int width, int height, int channels,
                                     const std::vector<std::uint8_t>& pixels, int quality,
                                     std::string& error, const EncodeProgress& progress,
                                     const std::string& comment) {
    const std::string dimensions = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0 || width > largestSide || height > largestSide) {
        error = "a JPEG takes sides from 1 to 65500, not " + dimensions;
        return {};
    }
    if ((channels != 1 && channels != 3) || quality < 1 || quality > 100) {
        error = "a JPEG takes 1 or 3 channels at quality 1 to 100, not " +
                std::to_string(channels) + " at " + std::to_string(quality);
        return {};
    }
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        error = std::to_string(pixels.size()) + " bytes of pixels are not " + dimensions +
                " pixels of " + std::to_string(channels) + " channels";
        return {};
    }
    jpeg_compress_struct codec{};
    ErrorManager errors{};
    codec.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    std::vector<std::uint8_t> file;
    FileDestination destination{};
    destination.base.init_destination = startFile;
    destination.base.empty_output_buffer = fileFull;
    destination.base.term_destination = endFile;
    destination.file = &file;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&codec);
        error = destination.outOfMemory
                    ? "not enough memory for the JPEG file of " + dimensions + " pixels"
                    : std::string("JPEG: ") + errors.message;
        return {};
    }
    jpeg_create_compress(&codec);
    codec.dest = &destination.base;
    codec.image_width = static_cast<JDIMENSION>(width);
    codec.image_height = static_cast<JDIMENSION>(height);
    codec.input_components = channels;
    codec.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, quality, TRUE);
    // Exact DCT and optimised Huffman tables: smaller files for the same quality, once.
    codec.dct_method = JDCT_ISLOW;
    codec.optimize_coding = TRUE;
    jpeg_start_compress(&codec, TRUE);
    if (!comment.empty()) {
        jpeg_write_marker(&codec, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          static_cast<unsigned int>(std::min<std::size_t>(comment.size(), 65533)));
    }
    while (codec.next_scanline < codec.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + codec.next_scanline * rowBytes);
        jpeg_write_scanlines(&codec, &row, 1);
        if (progress &&
            (codec.next_scanline % 64 == 0 || codec.next_scanline == codec.image_height)) {
            progress(static_cast<double>(codec.next_scanline) / height);
        }
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    return file;
}

}  // namespace polyorb
