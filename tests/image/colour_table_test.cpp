// The colour table of 8-bit files: where it is read from, how a short one is filled, and the
// picture an 8-bit file gives through it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bmp_test_util.h"

using polyorb::BmpHeader;
using polyorb::encodeBmp;

namespace {

// Entry i of a test table: blue, green, red, 0 as stored; never the grey ramp.
std::vector<uint8_t> storedEntries(size_t count) {
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < count; ++i) {
        stored.insert(stored.end(), {static_cast<uint8_t>(i * 3 + 1), static_cast<uint8_t>(i * 5),
                                     static_cast<uint8_t>(255 - i), 0});
    }
    return stored;
}

// The same entries red first, then black ones up to total entries.
std::vector<uint8_t> redFirst(size_t count, size_t total) {
    std::vector<uint8_t> table(total * 3, 0);
    const std::vector<uint8_t> stored = storedEntries(count);
    for (size_t i = 0; i < count; ++i) {
        table[3 * i] = stored[4 * i + 2];
        table[3 * i + 1] = stored[4 * i + 1];
        table[3 * i + 2] = stored[4 * i];
    }
    return table;
}

struct TableCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    std::vector<uint8_t> colourTable;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class ColourTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ColourTable, KeepsTheEntriesTheFileHolds) {
    const TableCase& c = GetParam();
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, c.file())) << image.errorText;
    EXPECT_EQ(image.colourTable, c.colourTable);
}

// A 4 x 2 picture of the given depth and compression with count table entries; the header
// declares as many colours as it holds.
std::vector<uint8_t> fileWithTable(int16_t bitCount, uint32_t compression, size_t count,
                                   uint32_t infoSize = 40) {
    BmpHeader header;
    header.width = 4;
    header.height = 2;
    header.bitCount = bitCount;
    header.compression = compression;
    header.infoSize = infoSize;
    header.colourTable = storedEntries(count);
    const std::vector<uint8_t> stored =
        compression == 1 ? std::vector<uint8_t>{4, 1, 4, 2, 0, 1} : storedPattern(header);
    return encodeBmp(header, stored);
}

// The colour count at offset 46 set to colours, the rest of the file as it was.
std::vector<uint8_t> declaring(std::vector<uint8_t> file, uint32_t colours) {
    put32(file, 46, colours);
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ColourTable,
    ::testing::Values(
        TableCase{"full", [] { return fileWithTable(8, 0, 256); }, redFirst(256, 256)},
        TableCase{"threeDeclared", [] { return fileWithTable(8, 0, 3); }, redFirst(3, 3)},
        TableCase{"zeroDeclaredMeans256", [] { return declaring(fileWithTable(8, 0, 256), 0); },
                  redFirst(256, 256)},
        TableCase{"moreThan256DeclaredMeans256",
                  [] { return declaring(fileWithTable(8, 0, 256), 1000); }, redFirst(256, 256)},
        // The pixel data begins after 5 entries: the other 251 are black.
        TableCase{"cutShortByTheDataOffset", [] { return declaring(fileWithTable(8, 0, 5), 256); },
                  redFirst(5, 256)},
        TableCase{"afterTheMasksOfALongerHeader", [] { return fileWithTable(8, 0, 7, 56); },
                  redFirst(7, 7)},
        TableCase{"rle8", [] { return fileWithTable(8, 1, 2); }, redFirst(2, 2)},
        TableCase{"none", [] { return fileWithTable(8, 0, 0); }, {}},
        TableCase{"notKeptAt24Bits", [] { return fileWithTable(24, 0, 16); }, {}}),
    caseName<TableCase>);

// A table that the end of the file cuts: an RLE8 file whose data offset is its length, so the
// table runs to the last byte; a later entry that the file lacks stays black.
TEST(ColourTable, CutShortByTheEndOfTheFile) {
    std::vector<uint8_t> file = fileWithTable(8, 1, 3);
    file.resize(file.size() - 6 - 2);  // no stream, and the last entry cut in half
    put32(file, 10, static_cast<uint32_t>(file.size()));
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, file)) << image.errorText;
    EXPECT_EQ(image.colourTable, redFirst(2, 3));
}

TEST(ColourTable, GoesWithAFailedRead) {
    std::vector<uint8_t> file = fileWithTable(8, 0, 4);
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, file));
    ASSERT_FALSE(image.colourTable.empty());
    file[0] = 'X';
    EXPECT_FALSE(decodeExact(image, file));
    expectEmpty(image, "Magic ID is invalid.");
}

struct GreyCase {
    const char* name;
    std::vector<uint8_t> colourTable;
    bool grey;
};

void PrintTo(const GreyCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<uint8_t> greyRamp(size_t count) {
    std::vector<uint8_t> table;
    for (size_t i = 0; i < count; ++i) {
        table.insert(table.end(), 3, static_cast<uint8_t>(i));
    }
    return table;
}

std::vector<uint8_t> changed(std::vector<uint8_t> table, size_t byte) {
    table[byte] ^= 1;
    return table;
}

// Entry i is (i + 1, i + 1, i + 1).
std::vector<uint8_t> shiftedRamp() {
    const std::vector<uint8_t> ramp = greyRamp(257);
    return std::vector<uint8_t>(ramp.begin() + 3, ramp.end());
}

class GreyLevels : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyLevels, OnlyWithoutATableOrWithTheGreyRamp) {
    BmpImage image;
    image.colourTable = GetParam().colourTable;
    EXPECT_EQ(polyorb::indicesAreGreyLevels(image), GetParam().grey);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GreyLevels,
    ::testing::Values(GreyCase{"none", {}, true}, GreyCase{"ramp", greyRamp(256), true},
                      GreyCase{"shortRamp", greyRamp(16), true},
                      GreyCase{"lastRedOff", changed(greyRamp(256), 765), false},
                      GreyCase{"firstBlueOff", changed(greyRamp(256), 2), false},
                      GreyCase{"middleGreenOff", changed(greyRamp(256), 3 * 128 + 1), false},
                      GreyCase{"rampFromOne", shiftedRamp(), false}),
    caseName<GreyCase>);

TEST(ExpandColourTable, GivesEachIndexItsColourAndIndicesPastTheTableBlack) {
    std::vector<uint8_t> file = fileWithTable(8, 0, 3);
    BmpImage image;
    ASSERT_TRUE(decodeExact(image, file));
    // Indices 0, 1, 2, then 200 and 255, beyond the table.
    image.pixelsRgb = {0, 1, 2, 200, 255, 2, 1, 0};
    const std::vector<uint8_t> colours = redFirst(3, 3);
    std::vector<uint8_t> expected;
    for (uint8_t index : image.pixelsRgb) {
        for (size_t k = 0; k < 3; ++k) {
            expected.push_back(index < 3 ? colours[3 * index + k] : 0);
        }
    }
    EXPECT_EQ(polyorb::expandColourTable(image), expected);
}

}  // namespace
