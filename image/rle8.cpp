#include <algorithm>
#include <cstring>
#include <vector>

#include "bmp_internal.h"

namespace polyorb {

namespace {

// The decoded bytes go out in stream order, at = 0 .. size - 1; with rows from the bottom, byte
// at lands in row rows - 1 - at / rowBytes, so the picture comes out top row first.
class Rle8Output {
  public:
    Rle8Output(uint8_t* out, size_t size, size_t rowBytes, bool fromBottom)
        : out_(out), size_(size), rowBytes_(rowBytes), fromBottom_(fromBottom) {}

    size_t room() const { return size_ - at_; }
    // Writes count bytes (at most room()): value each, or the bytes from copy when given.
    void write(size_t count, uint8_t value, const uint8_t* copy) {
        while (count > 0) {
            const size_t row = at_ / rowBytes_;
            const size_t column = at_ % rowBytes_;
            const size_t piece = std::min(count, rowBytes_ - column);
            const size_t rows = size_ / rowBytes_;
            uint8_t* target = out_ + (fromBottom_ ? rows - 1 - row : row) * rowBytes_ + column;
            if (copy != nullptr) {
                std::memcpy(target, copy, piece);
                copy += piece;
            } else {
                std::memset(target, value, piece);
            }
            at_ += piece;
            count -= piece;
        }
    }

    bool done = false;  // end of picture seen, or every byte written

  private:
    uint8_t* out_;
    size_t size_;
    size_t rowBytes_;
    bool fromBottom_;
    size_t at_ = 0;
};

// Bytes the code starting at stream takes, pair included.
size_t codeLength(const uint8_t* stream) {
    if (stream[0] != 0) {
        return 2;
    }
    if (stream[1] == 2) {
        return 4;
    }
    return stream[1] >= 3 ? 2 + stream[1] + (stream[1] & 1u) : 2;
}

// Decodes the codes of one piece of the stream and returns the bytes it used. Unless the piece
// is the last, a code cut short by its end is left for the next piece; in the last piece it is
// decoded as far as it goes.
size_t decodePiece(const uint8_t* stream, size_t size, bool last, Rle8Output& o) {
    size_t in = 0;
    while (!o.done && size - in >= 2 && (last || size - in >= codeLength(stream + in))) {
        const size_t first = stream[in];
        const size_t second = stream[in + 1];
        in += 2;
        if (first > 0) {  // encoded run
            o.write(std::min(first, o.room()), static_cast<uint8_t>(second), nullptr);
        } else if (second == 1) {  // end of picture
            o.done = true;
        } else if (second == 2) {  // delta: offsets consumed, position unchanged
            in += std::min<size_t>(2, size - in);
        } else if (second >= 3) {  // absolute run, padded to an even length
            o.write(std::min({second, size - in, o.room()}), 0, stream + in);
            in += std::min(second + (second & 1), size - in);
        }
        // 0, 0 (end of line) only consumes its pair: rows are coded in full.
        o.done = o.done || o.room() == 0;
    }
    return in;
}

}  // namespace

bool decodeRle8(const ByteSource& source, uint64_t offset, uint8_t* out, size_t rowBytes,
                size_t rows, bool fromBottom) {
    // Longer than the longest code (258 bytes), so every piece but the last holds whole codes.
    constexpr size_t pieceBytes = 64 * 1024;
    std::vector<uint8_t> piece(pieceBytes);
    Rle8Output output(out, rowBytes * rows, rowBytes, fromBottom);
    size_t held = 0;  // the start of a code cut short by the last piece's end
    while (!output.done) {
        const size_t fetch =
            static_cast<size_t>(std::min<uint64_t>(pieceBytes - held, source.size() - offset));
        if (!source.copy(offset, piece.data() + held, fetch)) {
            return false;
        }
        offset += fetch;
        const bool last = offset == source.size();
        const size_t size = held + fetch;
        const size_t used = decodePiece(piece.data(), size, last, output);
        if (last) {
            break;
        }
        held = size - used;
        std::memmove(piece.data(), piece.data() + used, held);
    }
    return true;
}

}  // namespace polyorb
