#include <algorithm>
#include <cstring>
#include <vector>

#include "bmp_internal.h"

namespace polyorb {

namespace {

// The write position, rows counted in storage order: with rows from the bottom, stored row r is
// picture row rows - 1 - r, so the picture comes out top row first.
class Rle8Output {
  public:
    Rle8Output(uint8_t* out, size_t rowBytes, size_t rows, bool fromBottom)
        : out_(out), rowBytes_(rowBytes), rows_(rows), fromBottom_(fromBottom) {
        goToRow(0);
    }

    // Writes count bytes from the position, value each or the bytes from copy when given. Bytes
    // past the row's end are dropped: Windows drops them from both kinds of run and Pillow from
    // encoded runs, which is how ImageMagick's rows, coded padded to 4 pixels, come out right.
    // (Pillow carries an absolute run over into the next row, where Windows does not.)
    void write(size_t count, uint8_t value, const uint8_t* copy) {
        const size_t piece = std::min(count, rowBytes_ - column_);
        if (copy != nullptr) {
            std::memcpy(row_ + column_, copy, piece);
        } else {
            std::memset(row_ + column_, value, piece);
        }
        column_ += piece;
        checkFull();
    }
    void endLine() {
        column_ = 0;
        goToRow(rowIndex_ + 1);
    }
    // Moves right, stopping at the row's end, and on by rows in storage order (up the picture
    // when the rows are stored from the bottom).
    void delta(size_t right, size_t rows) {
        column_ = std::min(column_ + right, rowBytes_);
        goToRow(rowIndex_ + rows);
        checkFull();
    }

    bool done = false;  // end of picture seen, past the last row, or the last row full

  private:
    void goToRow(size_t index) {
        rowIndex_ = index;
        if (index >= rows_) {
            done = true;
            return;
        }
        row_ = out_ + (fromBottom_ ? rows_ - 1 - index : index) * rowBytes_;
    }
    // Once the last row is full no later code can write.
    void checkFull() { done = done || (rowIndex_ + 1 == rows_ && column_ == rowBytes_); }

    uint8_t* out_;
    size_t rowBytes_;
    size_t rows_;
    bool fromBottom_;
    size_t rowIndex_ = 0;
    uint8_t* row_ = nullptr;
    size_t column_ = 0;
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
            o.write(first, static_cast<uint8_t>(second), nullptr);
        } else if (second == 0) {  // end of line
            o.endLine();
        } else if (second == 1) {  // end of picture
            o.done = true;
        } else if (second == 2) {  // delta, ignored when cut short
            if (size - in >= 2) {
                o.delta(stream[in], stream[in + 1]);
            }
            in += std::min<size_t>(2, size - in);
        } else {  // absolute run, padded to an even length
            o.write(std::min(second, size - in), 0, stream + in);
            in += std::min(second + (second & 1), size - in);
        }
    }
    return in;
}

}  // namespace

bool decodeRle8(const ByteSource& source, uint64_t offset, uint8_t* out, size_t rowBytes,
                size_t rows, bool fromBottom, bool& cutShort) {
    // Longer than the longest code (258 bytes), so every piece but the last holds whole codes.
    constexpr size_t pieceBytes = 64 * 1024;
    std::vector<uint8_t> piece(pieceBytes);
    Rle8Output output(out, rowBytes, rows, fromBottom);
    size_t held = 0;  // the start of a code cut short by the last piece's end
    cutShort = false;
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
            cutShort = !output.done;
            break;
        }
        held = size - used;
        std::memmove(piece.data(), piece.data() + used, held);
    }
    return true;
}

}  // namespace polyorb
